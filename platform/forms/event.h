#pragma once
// Events of forms and controls. An event is a small signal object that hands its parameters to its
// handlers by reference, so a handler can change them and the raiser reads the changed values back
// (a KeyPress handler that sets KeyAscii to 0 cancels the key; a QueryUnload handler sets Cancel).
//
//   button.Click = [this] { OnOkClick(); };          // the handler (replaces any earlier one)
//   text.KeyPress = [](forms::Integer& key) { if (key == 'x') key = 0; };
//   scroll.Change.Connect([this] { ... });            // an extra listener beside the handler
//
// Handlers run in the order they were attached; a handler may re-assign the event while it runs
// (the running raise keeps the handlers it started with).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace forms {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args&...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the one handler of the event (an empty function removes every handler).
  Event& operator=(Handler handler) {
    handlers_ = std::make_shared<std::vector<Handler>>();
    if (handler) handlers_->push_back(std::move(handler));
    return *this;
  }
  // Adds a listener beside the handlers already attached.
  void Connect(Handler handler) {
    if (!handler) return;
    auto next = std::make_shared<std::vector<Handler>>(*handlers_);
    next->push_back(std::move(handler));
    handlers_ = std::move(next);
  }
  bool HasHandler() const { return !handlers_->empty(); }

  // Raises the event: every handler sees (and may change) the caller's variables.
  void operator()(Args&... args) const {
    const auto running = handlers_;  // stays alive even if a handler re-assigns the event
    for (const Handler& h : *running) h(args...);
  }

 private:
  std::shared_ptr<std::vector<Handler>> handlers_ = std::make_shared<std::vector<Handler>>();
};

}  // namespace forms
