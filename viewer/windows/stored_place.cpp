#include "viewer/windows/stored_place.h"

#include <climits>
#include <cstdint>

namespace viewer {

std::optional<QRect> StoredPlace(const WindowRect& stored, const std::vector<QRect>& monitors) {
  const std::int64_t width = std::int64_t{stored.Right} - stored.Left;
  const std::int64_t height = std::int64_t{stored.Bottom} - stored.Top;
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return std::nullopt;
  // Left + width and Top + height are Right and Bottom again, so QRect's own sums stay in range.
  const QRect rect(stored.Left, stored.Top, static_cast<int>(width), static_cast<int>(height));
  for (const QRect& monitor : monitors) {
    if (monitor.intersects(rect)) return rect;
  }
  return std::nullopt;
}

}  // namespace viewer
