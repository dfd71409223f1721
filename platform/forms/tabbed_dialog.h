#pragma once
// A tabbed dialog: a row of page captions over an area that holds controls. Controls are placed from
// the control's top-left corner (the caption row included); the pages' own controls are shown and
// hidden by the form's Click handler. Tab is the current page (0-based); writing it, like a click on
// a caption, raises Click with the page that was current before.

#include "platform/forms/control.h"

class QTabBar;

namespace forms {

class TabbedDialog : public Control, public Container {
 public:
  TabbedDialog(Container& parent, const QString& name, Integer tabs);

  Integer Tabs() const;
  void SetTabs(Integer count);  // at least 1, else 380
  QString TabCaption(Integer index) const;          // error 380 outside the pages
  void SetTabCaption(Integer index, const QString& caption);
  Integer Tab() const;
  void SetTab(Integer index);  // error 380 outside the pages
  void SetBackColor(Long color);

  // Replaces the control's plain Click: raised with the page that was current before.
  Event<Integer> Click;  // PreviousTab

  // Container
  QWidget* ClientArea() const override { return Widget(); }
  Container* ParentContainer() const override { return ParentIfAlive(); }
  Long BackColor() const override { return backColor_; }
  QFont Font() const override { return Control::Font(); }

 protected:
  void SizeChanged() override;

 private:
  void CheckIndex(Integer index) const;
  QTabBar* bar_;
  Long backColor_;
  Integer current_ = 0;
};

}  // namespace forms
