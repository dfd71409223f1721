/*
 * Turns four stored edges into a position and size, checking the size first and then accepting the
 * first monitor that overlaps.
 */
#include "viewer/windows/stored_place.h"

#include <climits>
#include <cstdint>

namespace viewer {

std::optional<QRect> StoredPlace(const WindowRect& stored, const std::vector<QRect>& monitors) {
  const std::int64_t width = std::int64_t{stored.Right} - stored.Left;
  const std::int64_t height = std::int64_t{stored.Bottom} - stored.Top;
  // Edges -2000000000 and 2000000000 give 4000000000, which the int casts below could not hold.
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return std::nullopt;
  // Overlap is judged in 64 bits too: QRect's own test sums its corners in int.
  for (const QRect& monitor : monitors) {
    const std::int64_t left = monitor.x();
    const std::int64_t top = monitor.y();
    // Strict comparisons: Left 1920 beside a monitor covering 0 to 1919 only touches it and fails;
    // one shared pixel is enough, and the rectangle is returned unclipped.
    if (stored.Left < left + monitor.width() && left < stored.Right && stored.Top < top + monitor.height() &&
        top < stored.Bottom)
      return QRect(stored.Left, stored.Top, static_cast<int>(width), static_cast<int>(height));
  }
  return std::nullopt;
}

}  // namespace viewer
