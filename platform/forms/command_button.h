#pragma once
// A command button, standard or graphical (a picture in place of the caption's room). The form's
// Default button is clicked by Enter and its Cancel button by Escape when the control with the focus
// leaves these keys alone; a button with the focus takes Enter itself, and wears the default button's
// frame meanwhile. Writing Value True clicks it.

#include "platform/forms/control.h"
#include "platform/forms/picture.h"

namespace forms {

class Form;

enum ButtonStyle : Integer { kStandardStyle = 0, kGraphicalStyle = 1 };

class CommandButton : public Control {
 public:
  CommandButton(Container& parent, const QString& name, Integer style = kStandardStyle);
  ~CommandButton() override;

  QString Caption() const;
  void SetCaption(const QString& caption);
  Integer Style() const { return style_; }
  StdPicture Picture() const { return picture_; }
  void SetPicture(const StdPicture& picture);
  Boolean Default() const { return ToBoolean(default_); }
  void SetDefault(Boolean on);
  Boolean Cancel() const { return ToBoolean(cancel_); }
  void SetCancel(Boolean on);
  // Always False when read; writing True raises Click.
  Boolean Value() const { return False; }
  void SetValue(Boolean value);

 protected:
  void OnWidgetGotFocus() override;
  void OnWidgetLostFocus() override;

 private:
  friend class Form;  // a form destroyed before its buttons clears their form_
  void ShowEnterButton();
  Form* form_;
  Integer style_;
  StdPicture picture_;
  bool default_ = false;
  bool cancel_ = false;
};

// The form a container lies in (walking up frames, picture boxes and user controls); nullptr for a
// container outside any form.
Form* FormOf(Container& container);

}  // namespace forms
