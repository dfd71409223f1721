#pragma once
// A vertical scroll bar. Value grows downwards: the lower arrow adds SmallChange, the upper arrow
// subtracts it. Change follows every new value (an arrow click, a page click, the end of a thumb
// drag, or code writing Value); Scroll follows the thumb while it is dragged.

#include "platform/forms/control.h"

namespace forms {

class VScrollBar : public Control {
 public:
  VScrollBar(Container& parent, const QString& name);

  Integer Min() const;
  void SetMin(Integer min);
  Integer Max() const;
  void SetMax(Integer max);
  Integer Value() const;
  // Error 380 outside Min to Max.
  void SetValue(Integer value);
  Integer SmallChange() const;
  void SetSmallChange(Integer change);  // error 380 below 1
  Integer LargeChange() const;
  void SetLargeChange(Integer change);  // error 380 below 1

  Event<> Change;
  Event<> Scroll;
};

}  // namespace forms
