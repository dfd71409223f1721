#pragma once
// An option button. The option buttons placed directly in one container form a group: choosing
// one clears the others. Writing Value True chooses the button and raises its Click.

#include "platform/forms/control.h"

namespace forms {

class OptionButton : public Control {
 public:
  OptionButton(Container& parent, const QString& name);

  Boolean Value() const;
  void SetValue(Boolean value);
  QString Caption() const;
  void SetCaption(const QString& caption);
};

}  // namespace forms
