/*
 * Changes picture pixels in place, either converting four-byte CMYK to blue, green, red order or
 * painting two green bars as a pause mark.
 */
#include "multiplexer/pixels.h"

namespace {

// The shift replaces a division by 255: 255 and 255 give 65026 >> 8 = 254, and a zero on either
// side gives 0.
std::uint8_t Scale(std::uint32_t ink, std::uint32_t key) { return static_cast<std::uint8_t>((ink * key + 1) >> 8); }

}  // namespace

void CmykToBgrx(std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
  const std::int64_t stride = (4 * static_cast<std::int64_t>(width) + 3) & ~std::int64_t{3};
  for (std::int32_t row = 0; row < height; ++row) {
    std::uint8_t* p = pixels + row * stride;
    for (std::int32_t column = 0; column < width; ++column, p += 4) {
      // All four are read first, because p[0] is overwritten before c is used.
      const std::uint8_t c = p[0], m = p[1], y = p[2], k = p[3];
      p[0] = Scale(y, k);
      p[1] = Scale(m, k);
      p[2] = Scale(c, k);
    }
  }
}

void DrawPauseMark(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                   std::int32_t bytesPerPixel) {
  constexpr std::int32_t kFirstRow = 4, kRows = 8, kBarWidth = 4;
  // At width 100 the bars fill columns 85 to 88 and 93 to 96.
  constexpr std::int32_t kBarOffsets[] = {15, 7};  // distance of each bar's left column from the right edge
  for (std::int32_t row = kFirstRow; row < kFirstRow + kRows && row < height; ++row) {
    for (const std::int32_t offset : kBarOffsets) {
      for (std::int32_t column = width - offset; column < width - offset + kBarWidth; ++column) {
        // In a picture narrower than 15 pixels the left bar starts before column 0, and those
        // columns are dropped.
        if (column < 0) continue;
        std::uint8_t* p = pixels + static_cast<std::int64_t>(row) * stride + static_cast<std::int64_t>(column) * bytesPerPixel;
        p[0] = 0;
        p[1] = 255;
        p[2] = 0;
      }
    }
  }
}
