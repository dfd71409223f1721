// Nearest-neighbour scaling of a device-independent bitmap into a 32-bit surface: the hot path of
// every painting, so the column map is computed once per call and the pixel loop has no division.
#pragma once

#include <cstdint>

namespace gdi {

// A rectangle given by its origin and size (not by its corners).
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A source bitmap: rows of `stride` bytes, `bytesPerPixel` 3 (B, G, R) or 4 (B, G, R, unused).
// `topDown` false means the first row in memory is the bottom row of the picture.
struct SourceBitmap {
  const std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  int bytesPerPixel = 0;
  bool topDown = true;
};

// A destination: `width` x `height` pixels 0xFFRRGGBB, rows of `width` pixels, top row first.
struct TargetPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Scales `from` (in picture coordinates, origin at the top-left) of `source` onto `to` of `target`.
// `to` may lie partly or wholly outside the target (negative origins included); only the visible
// part is written. Destination pixel i samples source pixel from.x + (2i + 1) * from.width /
// (2 * to.width), i.e. the source pixel under its centre. Returns false, writing nothing, when a
// size is not positive or `from` does not lie inside the source bitmap.
bool StretchNearest(const SourceBitmap& source, const Area& from, const TargetPixels& target, const Area& to);

// Fills the part of `area` that lies inside `target` with `colour` (0xFFRRGGBB).
void FillArea(const TargetPixels& target, const Area& area, std::uint32_t colour);

}  // namespace gdi
