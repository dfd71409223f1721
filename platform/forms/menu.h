#pragma once
// Menus: a named menu of a form and the items under it, in order. The forms here show menus as
// popup menus (Form::PopupMenu); an item with the caption "-" is a separator. Items of a control
// array loaded at run time take their place after the array's last element.

#include "platform/forms/event.h"
#include "platform/forms/vb.h"

#include <QObject>
#include <QString>
#include <vector>

class QMenu;

namespace forms {

class Form;

class Menu : public QObject {
 public:
  // A menu of `form` (shown as a popup menu).
  Menu(Form& form, const QString& name);
  // An item under `parent`.
  Menu(Menu& parent, const QString& name);
  ~Menu() override;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const QString& Name() const { return name_; }
  Integer Index() const { return index_; }
  void SetIndex(Integer index) { index_ = index; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  Boolean Visible() const { return ToBoolean(visible_); }
  void SetVisible(Boolean visible) { visible_ = visible != False; }
  Boolean Enabled() const { return ToBoolean(enabled_); }
  void SetEnabled(Boolean enabled) { enabled_ = enabled != False; }
  Boolean Checked() const { return ToBoolean(checked_); }
  void SetChecked(Boolean checked) { checked_ = checked != False; }
  // The items under this menu, in order.
  const std::vector<Menu*>& Items() const { return items_; }

  Event<> Click;

  // Puts the visible items (with their submenus) into `popup`; choosing one raises its Click.
  void FillPopup(QMenu& popup);

 private:
  Menu* parent_ = nullptr;
  std::vector<Menu*> items_;
  QString name_;
  QString caption_;
  Integer index_ = -1;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
};

}  // namespace forms
