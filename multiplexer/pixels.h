// Operations on a slot's pixel buffer: rows of `stride` bytes, top row first, pixels B, G, R
// (and a fourth byte for 4-byte pixels).
#pragma once

#include <cstdint>

// Turns decoded C, M, Y, K pixels (rows of 4 x width bytes, padded to 4) into B, G, R, K in
// place: each colour byte becomes (ink x k + 1) / 256, so full values give 254.
void CmykToBgrx(std::uint8_t* pixels, std::int32_t width, std::int32_t height);

// The pause mark: two pure green bars 4 pixels wide and 8 high on rows 4 to 11, on columns
// width - 15 to width - 12 and width - 7 to width - 4. Pixels outside the picture are not drawn;
// a fourth byte is left as it is.
void DrawPauseMark(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                   std::int32_t bytesPerPixel);
