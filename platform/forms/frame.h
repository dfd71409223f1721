#pragma once
// A frame: a captioned border that groups controls; controls placed in it are positioned from its
// top-left corner (the caption lies inside that area), and disabling or hiding it does the same to
// them.

#include "platform/forms/control.h"

namespace forms {

class Frame : public Control, public Container {
 public:
  Frame(Container& parent, const QString& name);

  QString Caption() const;
  void SetCaption(const QString& caption);
  void SetBackColor(Long color);

  // Container
  QWidget* ClientArea() const override { return Widget(); }
  Container* ParentContainer() const override { return ParentIfAlive(); }
  Long BackColor() const override { return backColor_; }
  QFont Font() const override { return Control::Font(); }

 private:
  Long backColor_;
};

}  // namespace forms
