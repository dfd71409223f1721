#include "multiplexer/letterbox.h"

#include <cstdint>

Letterbox FitPicture(LONG paneWidth, LONG paneHeight, LONG pictureWidth, LONG pictureHeight) {
  // Exact integer arithmetic: the side that limits the scale gets the pane's full extent, the other
  // is truncated, so a picture of the pane's own shape covers the pane with no stray line.
  const std::int64_t cw = paneWidth, ch = paneHeight, w = pictureWidth, h = pictureHeight;
  const bool widthLimits = cw * h <= ch * w;
  const LONG dw = static_cast<LONG>(widthLimits ? cw : w * ch / h);
  const LONG dh = static_cast<LONG>(widthLimits ? h * cw / w : ch);
  const LONG x = (paneWidth - dw) / 2;
  const LONG y = (paneHeight - dh) / 2;
  Letterbox box{};
  box.picture = RECT{x, y, x + dw, y + dh};
  if (widthLimits) {
    box.bars[0] = RECT{0, 0, paneWidth, y};
    box.bars[1] = RECT{0, y + dh, paneWidth, paneHeight};
  } else {
    box.bars[0] = RECT{0, 0, x, paneHeight};
    box.bars[1] = RECT{x + dw, 0, paneWidth, paneHeight};
  }
  return box;
}
