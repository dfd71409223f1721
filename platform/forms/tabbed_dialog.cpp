/*
 * Puts a QTabBar along the top of a frame and turns its page changes into Click events. Clicks on
 * a caption and SetTab both go through the bar's currentChanged signal, and the connection made in
 * the constructor compares the new index with current_, the page last announced.
 */
#include "platform/forms/tabbed_dialog.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"

#include <QFrame>
#include <QTabBar>

namespace forms {

TabbedDialog::TabbedDialog(Container& parent, const QString& name, Integer tabs)
    : Control(parent, new QFrame, name), bar_(new QTabBar(Widget())), backColor_(parent.BackColor()) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  frame->setAutoFillBackground(true);
  bar_->setFocusPolicy(Qt::StrongFocus);
  bar_->setExpanding(true);
  bar_->setDrawBase(false);
  frame->setFocusProxy(bar_);
  bar_->show();  // made on a shown frame (a control made at run time), a child would stay hidden
  WatchAlso(bar_);
  SetClickOnMouseRelease(false);
  SetTabs(tabs);
  SetBackColor(backColor_);
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0 || index == current_) return;
    Integer previous = current_;
    // Updated before Click is raised, so a handler that reads Tab() sees the new page while its
    // argument names the old one.
    current_ = static_cast<Integer>(index);
    FromWindowSystem([&] { Click(previous); });
  });
  SizeChanged();
}

Integer TabbedDialog::Tabs() const { return static_cast<Integer>(bar_->count()); }

// Pages are added and removed at the end, so the remaining captions keep their indexes. Removing
// the current page makes the bar select another, which raises Click.
void TabbedDialog::SetTabs(Integer count) {
  if (count < 1) RaiseInvalidPropertyValue();
  while (bar_->count() < count) bar_->addTab(QStringLiteral("Tab %1").arg(bar_->count()));
  while (bar_->count() > count) bar_->removeTab(bar_->count() - 1);
}

void TabbedDialog::CheckIndex(Integer index) const {
  if (index < 0 || index >= bar_->count()) RaiseInvalidPropertyValue();
}

QString TabbedDialog::TabCaption(Integer index) const {
  CheckIndex(index);
  return bar_->tabText(index);
}

void TabbedDialog::SetTabCaption(Integer index, const QString& caption) {
  CheckIndex(index);
  bar_->setTabText(index, caption);
}

Integer TabbedDialog::Tab() const { return current_; }

void TabbedDialog::SetTab(Integer index) {
  CheckIndex(index);
  // The signal is emitted inside this call, so Click has run when SetTab returns; setting the
  // current page again raises nothing.
  bar_->setCurrentIndex(index);
}

void TabbedDialog::SetBackColor(Long color) {
  backColor_ = color;
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  Widget()->setPalette(palette);
}

void TabbedDialog::SizeChanged() { bar_->setGeometry(0, 0, Widget()->width(), bar_->sizeHint().height()); }

}  // namespace forms
