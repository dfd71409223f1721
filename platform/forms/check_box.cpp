#include "platform/forms/check_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/errors.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace forms {
namespace {

QWidget* MakeWidget(Integer style) {
  if (style == kGraphicalStyle) {
    auto* button = new QToolButton;
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
  }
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
    static_cast<QAbstractButton*>(Widget())->setChecked(value_ != 0);
  }
}

std::function<void()> CheckBox::DesignRestorer() {
  return [widgetValues = Control::DesignRestorer(), this, value = value_] {
    widgetValues();
    value_ = value;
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
