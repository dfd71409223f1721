#pragma once
// A list box of text items, in the order added (or sorted, when made so). ListIndex is the selected
// item (-1 for none); writing it selects that item and raises Click, as a click by the user does.
// Clear and RemoveItem raise nothing.

#include "platform/forms/control.h"

namespace forms {

class ListBox : public Control {
 public:
  ListBox(Container& parent, const QString& name, bool sorted = false);

  // Adds `item` at `index` (-1: at the end, or in its sorted place); error 5 for an index beyond
  // the end.
  void AddItem(const QString& item, Integer index = -1);
  void RemoveItem(Integer index);  // error 5 outside the list
  void Clear();
  Integer ListCount() const;
  // The text of item `index`; "" outside the list.
  QString List(Integer index) const;
  void SetList(Integer index, const QString& text);  // error 381 outside the list
  Integer ListIndex() const;
  void SetListIndex(Integer index);  // -1 to ListCount - 1, else 380
  // The index of the item added last.
  Integer NewIndex() const { return newIndex_; }
  // The selected item's text; "" when none is selected.
  QString Text() const;

 private:
  bool sorted_;
  bool silent_ = false;  // changes of the selection made by Clear and RemoveItem
  Integer newIndex_ = -1;
};

}  // namespace forms
