#pragma once
// A check box, standard or graphical (a button that stays pressed in, and is drawn so, while it is
// checked). Value is 0 unchecked, 1 checked or 2 greyed; a click by the user toggles between 0 and 1
// (a greyed box becomes checked). Click follows every change of Value, the user's and the code's
// alike.

#include "platform/forms/command_button.h"

namespace forms {

class CheckBox : public Control {
 public:
  CheckBox(Container& parent, const QString& name, Integer style = kStandardStyle);

  Integer Value() const { return value_; }
  void SetValue(Integer value);  // 0 to 2, else 380
  QString Caption() const;
  void SetCaption(const QString& caption);
  Integer Style() const { return style_; }
  StdPicture Picture() const { return picture_; }
  std::function<void()> DesignRestorer() override;
  void SetPicture(const StdPicture& picture);

 private:
  void ShowValue();
  Integer style_;
  Integer value_ = 0;
  StdPicture picture_;
};

}  // namespace forms
