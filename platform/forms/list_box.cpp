#include "platform/forms/list_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/errors.h"
#include "platform/forms/focus_cue.h"

#include <QListWidget>
#include <QPainter>

namespace forms {
namespace {

QListWidget* ListWidget(QWidget* w) { return static_cast<QListWidget*>(w); }

// Qt's item views make the first item current when the keyboard focus enters them while none is;
// a VB list keeps "no selection" (ListIndex -1) until the user or the code chooses an item. While it
// has the focus, the list shows the focus cue around the chosen item, or around the first row while
// none is chosen (the style shows none over a chosen item's highlight).
class SelectionKeepingList final : public QListWidget {
 protected:
  void focusInEvent(QFocusEvent* event) override {
    // An explicit "no current item" is one the view keeps.
    if (!currentIndex().isValid()) setCurrentIndex(QModelIndex());
    QListWidget::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QListWidget::focusOutEvent(event);
    viewport()->update();
  }
  void paintEvent(QPaintEvent* event) override {
    QListWidget::paintEvent(event);
    if (!ShowsFocusCue(*this)) return;
    const QModelIndex current = currentIndex();
    QRect row = current.isValid() ? visualRect(current) : count() > 0 ? visualItemRect(item(0)) : QRect();
    if (row.isEmpty()) row = QRect(0, 0, viewport()->width(), fontMetrics().height() + 2);
    row.setLeft(0);
    row.setRight(viewport()->width() - 1);
    const bool highlighted = current.isValid() && selectionModel()->isSelected(current);
    QPainter painter(viewport());
    DrawFocusCue(painter, row, palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text));
  }
};

}  // namespace

ListBox::ListBox(Container& parent, const QString& name, bool sorted)
    : Control(parent, new SelectionKeepingList, name), sorted_(sorted) {
  QListWidget* list = ListWidget(Widget());
  list->setFocusPolicy(Qt::StrongFocus);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  SetClickOnMouseRelease(false);
  QObject::connect(list, &QListWidget::currentRowChanged, this, [this] {
    if (!silent_) FromWindowSystem([this] { Click(); });
  });
  // Mouse events of a list arrive at its viewport; Control raises DblClick from them, once per
  // double click, wherever in the list it lands (Qt's own item signal would be a second one).
  WatchAlso(list->viewport());
}

void ListBox::AddItem(const QString& item, Integer index) {
  QListWidget* list = ListWidget(Widget());
  if (index < -1 || index > list->count()) RaiseInvalidProcedureCall();
  int row = index;
  if (row == -1) {
    row = list->count();
    if (sorted_) {
      row = 0;
      while (row < list->count() && QString::compare(list->item(row)->text(), item, Qt::CaseInsensitive) <= 0) ++row;
    }
  }
  silent_ = true;
  list->insertItem(row, item);
  silent_ = false;
  newIndex_ = static_cast<Integer>(row);
}

void ListBox::RemoveItem(Integer index) {
  QListWidget* list = ListWidget(Widget());
  if (index < 0 || index >= list->count()) RaiseInvalidProcedureCall();
  silent_ = true;
  const bool wasSelected = list->currentRow() == index;
  delete list->takeItem(index);
  if (wasSelected) list->setCurrentRow(-1);
  silent_ = false;
}

void ListBox::Clear() {
  silent_ = true;
  ListWidget(Widget())->clear();
  silent_ = false;
  newIndex_ = -1;
}

Integer ListBox::ListCount() const { return static_cast<Integer>(ListWidget(Widget())->count()); }

QString ListBox::List(Integer index) const {
  const QListWidgetItem* item = ListWidget(Widget())->item(index);
  return item ? item->text() : QString();
}

void ListBox::SetList(Integer index, const QString& text) {
  QListWidgetItem* item = ListWidget(Widget())->item(index);
  if (!item) throw RuntimeError(381, "Invalid property array index");
  item->setText(text);
}

Integer ListBox::ListIndex() const { return static_cast<Integer>(ListWidget(Widget())->currentRow()); }

void ListBox::SetListIndex(Integer index) {
  QListWidget* list = ListWidget(Widget());
  if (index < -1 || index >= list->count()) RaiseInvalidPropertyValue();
  list->setCurrentRow(index);
}

QString ListBox::Text() const { return List(ListIndex()); }

}  // namespace forms
