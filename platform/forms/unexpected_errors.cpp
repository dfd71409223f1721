#include "platform/forms/unexpected_errors.h"

#include <QThread>
#include <utility>
#include <vector>

namespace forms {
namespace {

std::vector<NestedLoopScope*>& Loops() {
  static std::vector<NestedLoopScope*> loops;
  return loops;
}

int handlerDepth = 0;

UnexpectedErrorHandler& Handler() {
  static UnexpectedErrorHandler handler;
  return handler;
}

}  // namespace

void SetUnexpectedErrorHandler(UnexpectedErrorHandler handler) { Handler() = std::move(handler); }

// The first error ends the loop; one that follows while the loop ends (a timer that fails again) is
// dropped. A handler of unexpected errors that fails itself, or none, ends the process.
void TakeEscapedError(std::exception_ptr error) noexcept {
  auto& loops = Loops();
  if (!loops.empty()) {
    NestedLoopScope* innermost = loops.back();
    if (innermost->error_) return;
    innermost->error_ = std::move(error);
    if (innermost->quit_) innermost->quit_();
    return;
  }
  const UnexpectedErrorHandler handler = Handler();
  if (!handler) std::rethrow_exception(error);  // noexcept: terminates, naming the error
  handler(error);
}

HandlerDepth::HandlerDepth() : byWindowSystem_(handlerDepth++ == 0 && QThread::currentThread()->loopLevel() > 0) {}
HandlerDepth::~HandlerDepth() { --handlerDepth; }

// Inside the loop the window system calls handlers anew.
NestedLoopScope::NestedLoopScope(std::function<void()> quit)
    : quit_(std::move(quit)), outerHandlerDepth_(std::exchange(handlerDepth, 0)) {
  Loops().push_back(this);
}

NestedLoopScope::~NestedLoopScope() {
  std::erase(Loops(), this);
  handlerDepth = outerHandlerDepth_;
}

void NestedLoopScope::RethrowEscapedError() {
  if (!error_) return;
  std::exception_ptr error = std::exchange(error_, nullptr);
  std::rethrow_exception(error);
}

}  // namespace forms
