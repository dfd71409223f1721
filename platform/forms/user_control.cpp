#include "platform/forms/user_control.h"

#include "platform/forms/colors.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <optional>

namespace forms {

// The control's own widget: its paint and the host's layout reach the derived class's handlers.
class UserControl::Surface : public QWidget {
 public:
  explicit Surface(UserControl* owner) : owner_(owner) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_) owner_->OnPaint();
  }

 private:
  UserControl* owner_;
};

// Run-time drawing above the children; transparent to the mouse. It keeps what it shows apart from
// what was asked for and repaints (queued) only when the two differ.
class UserControl::Overlay : public QWidget {
 public:
  explicit Overlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  void Request(std::optional<QRect> rect) {
    requested_ = rect;
    if (commitPending_) return;
    commitPending_ = true;
    QMetaObject::invokeMethod(this, [this] { Commit(); }, Qt::QueuedConnection);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!shown_) return;
    QPainter painter(this);
    // The system focus rectangle: a dotted one-pixel frame drawn by inverting the pixels beneath.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(shown_->adjusted(0, 0, -1, -1));
  }

 private:
  void Commit() {
    commitPending_ = false;
    if (requested_ == shown_) return;
    shown_ = requested_;
    setGeometry(parentWidget()->rect());
    raise();
    setVisible(shown_.has_value());
    update();
  }
  std::optional<QRect> requested_;
  std::optional<QRect> shown_;
  bool commitPending_ = false;
};

UserControl::UserControl(Container& parent, const QString& name)
    : Control(parent, new Surface(this), name),
      surface_(static_cast<Surface*>(Widget())),
      overlay_(new Overlay(surface_)),
      backColor_(kSystemButtonFace) {
  overlay_->hide();
  SetBackColor(parent.BackColor());
  focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, this,
                                      [this](QWidget* from, QWidget* to) { FocusMoved(from, to); });
}

UserControl::~UserControl() {
  QObject::disconnect(focusConnection_);
  surface_->Detach();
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
