#pragma once
// A control array: elements of one kind that share a name and are told apart by index, e.g.
// `CurrentFeedBox(2)`. Every element is made by the array's design function, so an element loaded
// at run time starts from the same design values as the one placed at design time; a loaded element
// starts hidden, as its design element's copies do. The form wires each element's events as it is
// made (`Wire`), passing the index to a handler shared by all elements. Elements loaded at run time
// go when their form is unloaded; the design elements stay and take their design values again.
//
//   ControlArray<Label> CurrentFeedBox{[this] { auto l = std::make_unique<Label>(*this, "CurrentFeedBox");
//                                               l->Move(0, 0, 1000, 255); return l; }};
//   CurrentFeedBox.LoadDesign(1);   // in the constructor
//   CurrentFeedBox.Load(2);         // at run time

#include "platform/forms/control.h"
#include "platform/forms/errors.h"
#include "platform/forms/vb.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace forms {

template <typename T>
class ControlArray {
 public:
  using Design = std::function<std::unique_ptr<T>()>;

  explicit ControlArray(Design design) : design_(std::move(design)) {}

  // Runs for every element made from now on, with the element and its index.
  std::function<void(T& element, Integer index)> Wire;

  // The element at `index`; error 340 when there is none.
  T& operator()(Integer index) const {
    const auto it = elements_.find(index);
    if (it == elements_.end()) {
      throw RuntimeError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
    }
    return *it->second;
  }
  bool Exists(Integer index) const { return elements_.count(index) != 0; }

  // An element placed at design time: made with the design values, visibility as designed.
  T& LoadDesign(Integer index) { return Make(index); }
  // A further element at run time: made with the design values, hidden. Error 360 when the index is
  // taken.
  T& Load(Integer index) {
    T& element = Make(index);
    element.SetVisible(False);
    if constexpr (std::is_base_of_v<Control, T>) element.UnloadWithForm = [this, index] { elements_.erase(index); };
    return element;
  }
  // Removes an element; error 340 when there is none.
  void Unload(Integer index) {
    (void)(*this)(index);
    elements_.erase(index);
  }

  Integer Count() const { return static_cast<Integer>(elements_.size()); }
  Integer LBound() const { return elements_.empty() ? Integer{0} : elements_.begin()->first; }
  Integer UBound() const { return elements_.empty() ? Integer{-1} : elements_.rbegin()->first; }

 private:
  T& Make(Integer index) {
    if (index < 0) throw RuntimeError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
    if (Exists(index)) throw RuntimeError(360, "Object already loaded");
    std::unique_ptr<T> element = design_();
    element->SetIndex(index);
    T& ref = *element;
    elements_.emplace(index, std::move(element));
    if (Wire) Wire(ref, index);
    return ref;
  }

  Design design_;
  std::map<Integer, std::unique_ptr<T>> elements_;
};

}  // namespace forms
