#pragma once
// ScopedHook: installs a replacement for one of the runtime's injectable services (message boxes, the
// shell's opener, the tray backend) for the life of the object and puts the earlier one back after.
// Set is the service's setter, which returns the hook it replaced. HookSlot is where a service keeps
// its current hook.

#include <utility>

namespace forms {

template <typename Hook>
class HookSlot {
 public:
  // A copy, so that a hook replaced while it runs stays alive until it returns.
  Hook Get() const { return hook_; }
  Hook Exchange(Hook hook) {
    Hook previous = std::move(hook_);
    hook_ = std::move(hook);
    return previous;
  }

 private:
  Hook hook_;
};

template <typename Hook, Hook (*Set)(Hook)>
class ScopedHook {
 public:
  explicit ScopedHook(Hook hook) : previous_(Set(std::move(hook))) {}
  ~ScopedHook() { Set(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  Hook previous_;
};

}  // namespace forms
