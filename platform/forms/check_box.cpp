#include "platform/forms/check_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/errors.h"
#include "platform/forms/focus_cue.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace forms {
namespace {

// A graphical check box: a button that stays pressed in while it is checked, as VB draws one. Over
// the style's pressed panel a checked button shows the inner shadow of a pressed-in button along
// its top and left edges and its picture one pixel down and to the right, so that a checked switch
// (a paused view) is told from an unchecked one at a glance.
class LatchingButton final : public QToolButton {
 public:
  LatchingButton() {
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const bool pressedIn = isChecked() || isDown();
    if (pressedIn) option.state |= QStyle::State_Sunken | QStyle::State_On;
    option.state &= ~QStyle::State_MouseOver;  // no hover light over a pressed-in face
    painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);
    const QRect inner = rect().adjusted(1, 1, -2, -2);
    if (pressedIn) {
      QColor shadow = palette().color(QPalette::Shadow);
      shadow.setAlpha(150);
      painter.setPen(shadow);
      painter.drawLine(inner.left() + 1, inner.top(), inner.right() - 1, inner.top());
      painter.drawLine(inner.left(), inner.top() + 1, inner.left(), inner.bottom() - 1);
      shadow.setAlpha(70);
      painter.setPen(shadow);
      painter.drawLine(inner.left() + 1, inner.top() + 1, inner.right() - 1, inner.top() + 1);
      painter.drawLine(inner.left() + 1, inner.top() + 1, inner.left() + 1, inner.bottom() - 1);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    if (!picture.isNull()) {
      const QSize size = picture.deviceIndependentSize().toSize();
      QPoint corner((width() - size.width()) / 2, (height() - size.height()) / 2);
      if (pressedIn) corner += QPoint(1, 1);
      painter.drawPixmap(corner, picture);
    } else if (!text().isEmpty()) {
      painter.drawItemText(rect().translated(pressedIn ? QPoint(1, 1) : QPoint()), Qt::AlignCenter | Qt::TextShowMnemonic,
                           palette(), isEnabled(), text(), QPalette::ButtonText);
    }
    if (ShowsFocusCue(*this)) DrawFocusCue(painter, rect().adjusted(3, 3, -3, -3), palette().color(QPalette::ButtonText));
  }
};

QWidget* MakeWidget(Integer style) {
  if (style == kGraphicalStyle) return new LatchingButton;
  return new QCheckBox;
}

}  // namespace

CheckBox::CheckBox(Container& parent, const QString& name, Integer style)
    : Control(parent, MakeWidget(style), name), style_(style) {
  auto* button = static_cast<QAbstractButton*>(Widget());
  button->setFocusPolicy(Qt::StrongFocus);
  SetClickOnMouseRelease(false);
  // Qt has already moved the box to its own next state; the box's value decides instead.
  QObject::connect(button, &QAbstractButton::clicked, this, [this] {
    FromWindowSystem([this] { SetValue(value_ == 1 ? 0 : 1); });
  });
}

void CheckBox::SetValue(Integer value) {
  if (value < 0 || value > 2) RaiseInvalidPropertyValue();
  const bool changed = value != value_;
  value_ = value;
  ShowValue();
  if (changed) Click();
}

void CheckBox::ShowValue() {
  if (auto* box = dynamic_cast<QCheckBox*>(Widget())) {
    box->setCheckState(value_ == 0 ? Qt::Unchecked : value_ == 1 ? Qt::Checked : Qt::PartiallyChecked);
  } else {
    // A tool button has two looks, so 1 and 2 both show as pressed.
    static_cast<QAbstractButton*>(Widget())->setChecked(value_ != 0);
  }
}

std::function<void()> CheckBox::DesignRestorer() {
  return [widgetValues = Control::DesignRestorer(), this, value = value_] {
    widgetValues();
    value_ = value;
    // The base restorer puts back only checked or unchecked, and its signal blockers end with its
    // call, so state 2 is shown again under a new one.
    const QSignalBlocker quiet(Widget());
    ShowValue();
  };
}

QString CheckBox::Caption() const { return static_cast<QAbstractButton*>(Widget())->text(); }
void CheckBox::SetCaption(const QString& caption) { static_cast<QAbstractButton*>(Widget())->setText(caption); }

void CheckBox::SetPicture(const StdPicture& picture) {
  picture_ = picture;
  auto* button = static_cast<QAbstractButton*>(Widget());
  if (style_ != kGraphicalStyle) return;
  button->setIcon(picture.Icon());
  const QPixmap pixmap = picture.Pixmap();
  if (!pixmap.isNull()) button->setIconSize(pixmap.size());
}

}  // namespace forms
