/*
 * Pixels and dimensions change together under one lock, while the change callback is swapped and
 * run under another, so a slow callback does not hold up painting.
 */
#include "platform/gdi/surface.h"

#include <algorithm>
#include <utility>

namespace gdi {
namespace {

// Without this, -1 cast to size_t would ask for an enormous buffer.
int NonNegative(int size) { return std::max(size, 0); }

}  // namespace

PaintSurface::PaintSurface(int width, int height)
    : pixels_(static_cast<std::size_t>(NonNegative(width)) * static_cast<std::size_t>(NonNegative(height)), kWhite),
      width_(NonNegative(width)),
      height_(NonNegative(height)) {}

void PaintSurface::Resize(int width, int height) {
  width = NonNegative(width);
  height = NonNegative(height);
  // Allocated before locking, so painters don't wait for it and a failed allocation leaves the
  // surface unchanged.
  std::vector<std::uint32_t> resized(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kWhite);
  std::lock_guard lock(pixelMutex_);
  const int keptColumns = std::min(width, width_);
  const int keptRows = std::min(height, height_);
  for (int row = 0; row < keptRows; ++row) {
    // Row starts differ: widening from 4 to 6 moves row 1 from index 4 to index 6.
    const auto from = pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_;
    std::copy(from, from + keptColumns, resized.begin() + static_cast<std::ptrdiff_t>(row) * width);
  }
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
}

void PaintSurface::Size(int& width, int& height) const {
  std::lock_guard lock(pixelMutex_);
  width = width_;
  height = height_;
}

void PaintSurface::SetChangedCallback(std::function<void()> changed) {
  std::function<void()> previous;
  {
    std::lock_guard lock(callbackMutex_);
    previous = std::exchange(changed_, std::move(changed));
  }
  // `previous` (and whatever it captured) is destroyed here, after no call can still be using it.
}

void PaintSurface::NotifyChanged() {
  // The mutex is not recursive, so the callback must not replace itself or notify this surface
  // again.
  std::lock_guard lock(callbackMutex_);
  if (changed_) changed_();
}

}  // namespace gdi
