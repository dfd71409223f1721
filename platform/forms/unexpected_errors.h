#pragma once
// Errors that escape the program's event handlers. Qt calls the handlers from its event loop, and no
// exception may unwind through Qt's code or the C libraries under it. So every place where the
// window system calls into the runtime runs the handler through FromWindowSystem. An error that
// escapes a handler ends the innermost loop the runtime runs (a modal form's, a message box's, a
// popup menu's, DoEvents), and that loop's caller throws it again: the error goes on up through the
// program's own code, as if the handler had been called there. Outside every such loop it goes to
// the program's handler of unexpected errors; without one the process ends (std::terminate).
//
//   forms::SetUnexpectedErrorHandler([](std::exception_ptr error) { /* report, save, end */ });
//   QObject::connect(button, &QPushButton::clicked, this, [this] { FromWindowSystem([this] { Click(); }); });

#include <exception>
#include <functional>

namespace forms {

using UnexpectedErrorHandler = std::function<void(const std::exception_ptr&)>;
// Replaces the handler (an empty one removes it).
void SetUnexpectedErrorHandler(UnexpectedErrorHandler handler);

// Hands an error that escaped a handler on as described above.
void TakeEscapedError(std::exception_ptr error) noexcept;

// Counts the handlers running since the innermost nested loop began. The outermost of them, while
// an event loop runs, was called by the window system; the others by code inside it (a property
// set that raises an event), and so is one called while no event loop runs (code before the
// program's loop starts).
class HandlerDepth {
 public:
  HandlerDepth();
  ~HandlerDepth();
  HandlerDepth(const HandlerDepth&) = delete;
  HandlerDepth& operator=(const HandlerDepth&) = delete;
  bool CalledByWindowSystem() const { return byWindowSystem_; }

 private:
  bool byWindowSystem_;
};

// Runs a handler on the window system's behalf. Called by code (a signal that a property set
// emits), an error goes back to that code, as a call's error does.
template <typename Handler>
void FromWindowSystem(Handler&& handler) {
  const HandlerDepth depth;
  if (!depth.CalledByWindowSystem()) {
    handler();
    return;
  }
  try {
    handler();
  } catch (...) {
    TakeEscapedError(std::current_exception());
  }
}

// Marks a nested event loop of the runtime for its lifetime: an error that escapes a handler while
// the loop is the innermost one is kept, and `quit` ends the loop (a loop that returns by itself,
// like DoEvents, passes none). Once the loop has returned, RethrowEscapedError throws it.
class NestedLoopScope {
 public:
  explicit NestedLoopScope(std::function<void()> quit = {});
  ~NestedLoopScope();
  NestedLoopScope(const NestedLoopScope&) = delete;
  NestedLoopScope& operator=(const NestedLoopScope&) = delete;

  bool ErrorEscaped() const { return static_cast<bool>(error_); }
  void RethrowEscapedError();

 private:
  friend void TakeEscapedError(std::exception_ptr error) noexcept;
  std::function<void()> quit_;
  std::exception_ptr error_;
  int outerHandlerDepth_;  // the handlers running around the loop
};

}  // namespace forms
