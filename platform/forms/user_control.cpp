#include "platform/forms/user_control.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/colors.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <optional>

namespace forms {

// The control's own widget. The overlay stays the topmost child: children made after it (the
// derived control's members) and resizes put it back on top over the whole surface.
class UserControl::Surface : public QWidget {
 public:
  Surface() {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  void SetOverlay(QWidget* overlay) { overlay_ = overlay; }

 protected:
  bool event(QEvent* event) override {
    if (overlay_ && event->type() == QEvent::ChildAdded) {
      QMetaObject::invokeMethod(overlay_, [o = overlay_] { o->raise(); }, Qt::QueuedConnection);
    }
    if (overlay_ && event->type() == QEvent::Resize) overlay_->setGeometry(rect());
    return QWidget::event(event);
  }

 private:
  QPointer<QWidget> overlay_;
};

// Lies over the whole surface, transparent to the mouse, so that it is painted whenever any part of
// the control is, however its children cover the surface: each of its paints runs the control's
// Paint handler, then draws the run-time drawing over the children. It keeps what it shows apart
// from what was asked for and repaints (queued) only when the two differ.
class UserControl::Overlay : public QWidget {
 public:
  Overlay(UserControl* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    show();  // a child made on a shown surface would otherwise stay hidden
  }
  void Detach() { owner_ = nullptr; }
  void Request(std::optional<QRect> rect) {
    requested_ = rect;
    if (commitPending_) return;
    commitPending_ = true;
    QMetaObject::invokeMethod(this, [this] { Commit(); }, Qt::QueuedConnection);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_) FromWindowSystem([this] { owner_->OnPaint(); });
    if (!shown_) return;
    QPainter painter(this);
    // The system focus rectangle: a dotted one-pixel frame drawn by inverting the pixels beneath.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(shown_->adjusted(0, 0, -1, -1));
  }

 private:
  void Commit() {
    commitPending_ = false;
    if (requested_ == shown_) return;
    shown_ = requested_;
    raise();
    update();
  }
  UserControl* owner_;
  std::optional<QRect> requested_;
  std::optional<QRect> shown_;
  bool commitPending_ = false;
};

UserControl::UserControl(Container& parent, const QString& name)
    : Control(parent, new Surface, name),
      surface_(static_cast<Surface*>(Widget())),
      overlay_(new Overlay(this, surface_)),
      backColor_(kSystemButtonFace) {
  surface_->SetOverlay(overlay_);
  SetBackColor(parent.BackColor());
  focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, this,
                                      [this](QWidget* from, QWidget* to) {
                                        FromWindowSystem([&] { FocusMoved(from, to); });
                                      });
}

UserControl::~UserControl() {
  QObject::disconnect(focusConnection_);
  overlay_->Detach();
}

void UserControl::Load(const PropertyBag* stored) {
  if (stored) ReadProperties(*stored);
  else InitProperties();
  OnResize();
}

void UserControl::Save(PropertyBag& bag) const { WriteProperties(bag); }

QFont UserControl::AmbientFont() const { return Parent().Font(); }
Long UserControl::AmbientBackColor() const { return Parent().BackColor(); }

void UserControl::SetFocusChild(Control& child) {
  surface_->setFocusPolicy(Qt::NoFocus);
  surface_->setFocusProxy(child.Widget());
}

void UserControl::SetCanGetFocus(Boolean can) { surface_->setFocusPolicy(can ? Qt::StrongFocus : Qt::NoFocus); }

void UserControl::DrawFocusRect(const QRect& pixels) { overlay_->Request(pixels); }
void UserControl::Cls() { overlay_->Request(std::nullopt); }

QWidget* UserControl::ClientArea() const { return surface_; }

void UserControl::SetBackColor(Long color) {
  backColor_ = color;
  QPalette palette = surface_->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  surface_->setPalette(palette);
}

void UserControl::PropertyChanged(const QString& name) {
  QString property = name;
  PropertyChangedNotify(property);
}

bool UserControl::Contains(QWidget* widget) const {
  return widget && (widget == surface_ || surface_->isAncestorOf(widget));
}

void UserControl::FocusMoved(QWidget* from, QWidget* to) {
  const bool wasInside = Contains(from);
  const bool isInside = Contains(to);
  if (!wasInside && isInside) GotFocus();
  else if (wasInside && !isInside) LostFocus();
}

}  // namespace forms
