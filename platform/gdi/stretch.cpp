#include "platform/gdi/stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gdi {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The source index under the centre of destination index `i` when `sourceCount` items are spread
// over `targetCount`; 64-bit so that large sizes cannot overflow.
int SampleIndex(int i, int sourceCount, int targetCount) {
  return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * sourceCount / (2 * static_cast<std::int64_t>(targetCount)));
}

// The visible part [first, last) of `count` destination items starting at `origin` in `limit`.
void VisibleRange(int origin, int count, int limit, int& first, int& last) {
  const std::int64_t begin = std::max<std::int64_t>(0, -static_cast<std::int64_t>(origin));
  const std::int64_t end = std::min<std::int64_t>(count, static_cast<std::int64_t>(limit) - origin);
  first = static_cast<int>(begin);
  last = static_cast<int>(std::max(begin, end));
}

// 24-bit pixels are read four bytes at a time (the fourth byte belongs to the next pixel or the
// row's padding and is masked off). Only the first `wideCount` columns may be read that way on a
// row that ends the bitmap's memory; the rest are read byte by byte so that no read passes its end.
void ScaleRow24(const std::uint8_t* row, const std::int32_t* offsets, int count, int wideCount, std::uint32_t* out) {
  int k = 0;
  for (; k < wideCount; ++k) {
    std::uint32_t bgr;
    std::memcpy(&bgr, row + offsets[k], sizeof bgr);  // little-endian: B, G, R, next -> 0xnnRRGGBB
    out[k] = kOpaque | (bgr & 0x00FFFFFFu);
  }
  for (; k < count; ++k) {
    const std::uint8_t* p = row + offsets[k];
    out[k] = kOpaque | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
}

void ScaleRow32(const std::uint8_t* row, const std::int32_t* offsets, int count, int, std::uint32_t* out) {
  for (int k = 0; k < count; ++k) {
    std::uint32_t bgrx;
    std::memcpy(&bgrx, row + offsets[k], sizeof bgrx);  // little-endian: B, G, R, X -> 0xXXRRGGBB
    out[k] = kOpaque | bgrx;
  }
}

}  // namespace

bool StretchNearest(const SourceBitmap& source, const Area& from, const TargetPixels& target, const Area& to) {
  if (source.bits == nullptr || (source.bytesPerPixel != 3 && source.bytesPerPixel != 4)) return false;
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return false;
  if (from.x < 0 || from.y < 0 || from.width > source.width - from.x || from.height > source.height - from.y) {
    return false;
  }
  int firstColumn, lastColumn, firstRow, lastRow;
  VisibleRange(to.x, to.width, target.width, firstColumn, lastColumn);
  VisibleRange(to.y, to.height, target.height, firstRow, lastRow);
  const int visibleColumns = lastColumn - firstColumn;
  if (visibleColumns == 0 || firstRow == lastRow) return true;

  // Reused per thread: painting runs every frame on every feed's worker.
  thread_local std::vector<std::int32_t> offsets;
  offsets.resize(static_cast<std::size_t>(visibleColumns));
  for (int i = firstColumn; i < lastColumn; ++i) {
    offsets[static_cast<std::size_t>(i - firstColumn)] =
        (from.x + SampleIndex(i, from.width, to.width)) * source.bytesPerPixel;
  }
  const auto scaleRow = source.bytesPerPixel == 3 ? ScaleRow24 : ScaleRow32;
  // Columns whose four-byte read stays inside a row of `stride` bytes (the offsets only grow).
  int wideInLastRow = 0;
  while (wideInLastRow < visibleColumns &&
         offsets[static_cast<std::size_t>(wideInLastRow)] + 4 <= source.stride) {
    ++wideInLastRow;
  }
  const int lastMemoryRow = source.height - 1;

  int previousSourceRow = -1;
  const std::uint32_t* previousOut = nullptr;
  for (int j = firstRow; j < lastRow; ++j) {
    const int pictureRow = from.y + SampleIndex(j, from.height, to.height);
    const int memoryRow = source.topDown ? pictureRow : source.height - 1 - pictureRow;
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(to.y + j) * target.width + (to.x + firstColumn);
    if (pictureRow == previousSourceRow) {
      // Enlarging repeats source rows: copy the row just made instead of sampling it again.
      std::memcpy(out, previousOut, static_cast<std::size_t>(visibleColumns) * sizeof *out);
    } else {
      // Below the last row in memory lies another row, so every read may take four bytes.
      const int wide = memoryRow == lastMemoryRow ? wideInLastRow : visibleColumns;
      scaleRow(source.bits + static_cast<std::ptrdiff_t>(memoryRow) * source.stride, offsets.data(), visibleColumns,
               wide, out);
    }
    previousSourceRow = pictureRow;
    previousOut = out;
  }
  return true;
}

void FillArea(const TargetPixels& target, const Area& area, std::uint32_t colour) {
  if (area.width <= 0 || area.height <= 0) return;
  int firstColumn, lastColumn, firstRow, lastRow;
  VisibleRange(area.x, area.width, target.width, firstColumn, lastColumn);
  VisibleRange(area.y, area.height, target.height, firstRow, lastRow);
  for (int j = firstRow; j < lastRow; ++j) {
    std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(area.y + j) * target.width + area.x;
    std::fill(row + firstColumn, row + lastColumn, colour);
  }
}

}  // namespace gdi
