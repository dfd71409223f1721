#pragma once
// An image control: shows a picture at its natural size, or stretched to the control with Stretch.
// It takes no focus; Click and the mouse events work as on a label.

#include "platform/forms/control.h"
#include "platform/forms/picture.h"

namespace forms {

class Image : public Control {
 public:
  Image(Container& parent, const QString& name);

  StdPicture Picture() const { return picture_; }
  void SetPicture(const StdPicture& picture);
  Boolean Stretch() const { return ToBoolean(stretch_); }
  void SetStretch(Boolean stretch);

 private:
  void ShowPicture();
  StdPicture picture_;
  bool stretch_ = false;
};

}  // namespace forms
