// A paint surface: the 32-bit back buffer of one pane, painted from any thread. The pixel lock is
// held only while pixels are read or written; the owner's change callback runs outside it, under a
// lock of its own, so that replacing the callback waits for a call still in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/gdi/stretch.h"

namespace gdi {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class PaintSurface {
 public:
  PaintSurface(int width, int height);

  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;

  // New size; the part that both sizes share keeps its pixels, the rest turns white.
  void Resize(int width, int height);
  void Size(int& width, int& height) const;

  // Runs `use` with the pixels while holding the pixel lock.
  template <class Use>
  void WithPixels(Use&& use) {
    std::lock_guard lock(pixelMutex_);
    use(TargetPixels{pixels_.data(), width_, height_});
  }
  template <class Use>
  void WithPixels(Use&& use) const {
    std::lock_guard lock(pixelMutex_);
    use(static_cast<const std::uint32_t*>(pixels_.data()), width_, height_);
  }

  void SetChangedCallback(std::function<void()> changed);
  void NotifyChanged();

 private:
  mutable std::mutex pixelMutex_;
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;

  std::mutex callbackMutex_;
  std::function<void()> changed_;
};

}  // namespace gdi
