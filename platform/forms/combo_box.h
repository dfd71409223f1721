#pragma once
// A combo box: a drop-down list (style 2: choose one of the items) or a drop-down combo (style 0:
// an edit field beside the list, into which the user may also type). ListIndex is the chosen item,
// -1 for none; typing into the edit field leaves no item chosen, even text that matches an item
// (nothing completes it), and Enter there is the form's (its default button). Writing ListIndex
// raises Click, as a choice by the user does; typing raises Change.

#include "platform/forms/control.h"

namespace forms {

enum ComboStyle : Integer { kDropDownCombo = 0, kDropDownList = 2 };

class ComboBox : public Control {
 public:
  ComboBox(Container& parent, const QString& name, Integer style = kDropDownCombo);

  Integer Style() const { return style_; }
  void AddItem(const QString& item, Integer index = -1);  // error 5 for an index beyond the end
  void RemoveItem(Integer index);                         // error 5 outside the list
  void Clear();
  Integer ListCount() const;
  QString List(Integer index) const;  // "" outside the list
  Integer ListIndex() const;
  void SetListIndex(Integer index);  // -1 to ListCount - 1, else 380
  Integer NewIndex() const { return newIndex_; }
  // The edit field's text (style 0) or the chosen item's text (style 2). Writing an item's text
  // chooses that item; other text goes into the edit field (style 0) or is error 383 (style 2).
  QString Text() const;
  void SetText(const QString& text);

  Event<> Change;

 private:
  Integer style_;
  bool edited_ = false;  // the edit field holds typed text, no item is chosen
  bool silent_ = false;
  Integer newIndex_ = -1;
};

}  // namespace forms
