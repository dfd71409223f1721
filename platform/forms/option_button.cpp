/*
 * Wraps a QRadioButton and raises Click from its toggled signal, so a user's choice and one made
 * by code take the same path.
 */
#include "platform/forms/option_button.h"
#include "platform/forms/unexpected_errors.h"

#include <QRadioButton>

namespace forms {
namespace {

QRadioButton* Radio(QWidget* w) { return static_cast<QRadioButton*>(w); }

}  // namespace

OptionButton::OptionButton(Container& parent, const QString& name) : Control(parent, new QRadioButton, name) {
  Radio(Widget())->setFocusPolicy(Qt::StrongFocus);
  SetClickOnMouseRelease(false);
  QObject::connect(Radio(Widget()), &QRadioButton::toggled, this, [this](bool on) {
    if (on) FromWindowSystem([this] { Click(); });
  });
}

Boolean OptionButton::Value() const { return ToBoolean(Radio(Widget())->isChecked()); }

void OptionButton::SetValue(Boolean value) {
  QRadioButton* radio = Radio(Widget());
  if (value) {
    // A button that is already chosen does not toggle, so writing True again raises no Click.
    radio->setChecked(true);
    return;
  }
  // An exclusive group never lets its chosen button be cleared directly.
  radio->setAutoExclusive(false);
  // This leaves the group with no button chosen; toggled arrives with false, which the
  // constructor's handler ignores.
  radio->setChecked(false);
  radio->setAutoExclusive(true);
}

QString OptionButton::Caption() const { return Radio(Widget())->text(); }
void OptionButton::SetCaption(const QString& caption) { Radio(Widget())->setText(caption); }

}  // namespace forms
