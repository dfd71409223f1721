// The fixed-point arithmetic that every kernel path shares, so that the paths agree bit for bit.
//
// Inverse DCT: the accurate integer transform with 13-bit constants and two extra bits kept
// between the passes (the even/odd decomposition of T.81's 1-D IDCT). The odd part is written as
// one product per input so that each output is a sum of 16-bit products that cannot leave 32
// bits for any 16-bit input; the vector paths compute exactly these sums.
//
// Colour: JFIF YCbCr to RGB with 16-bit fractions, each term rounded as
// (k * x + 2^15) >> 16; a coefficient above one is split into its whole part plus a fraction
// that fits a signed 16-bit multiplier.
#pragma once

#include <cstdint>

namespace primitives::arithmetic {

inline constexpr int kConstBits = 13;
inline constexpr int kPass1Bits = 2;
inline constexpr int kPass1Shift = kConstBits - kPass1Bits;
inline constexpr int kPass2Shift = kConstBits + kPass1Bits + 3;

// Even part: tmp2 = kEven2[0] * in2 + kEven2[1] * in6, tmp3 = kEven3[0] * in2 + kEven3[1] * in6.
inline constexpr int kEven2[2] = {4433, -10704};
inline constexpr int kEven3[2] = {10703, 4433};
// Odd part: odd[i] = sum over (in1, in3, in5, in7) of kOdd[i][j] * in.
inline constexpr int kOdd[4][4] = {
    {2260, -6436, 9633, -11363},
    {6437, -11362, 2261, 9633},
    {9633, -2259, -11362, -6436},
    {11363, 9633, 6437, 2260},
};

// One 1-D pass over 8 values; `shift` descales the result with rounding.
inline void inverseDct1d(const std::int32_t in[8], std::int32_t out[8], int shift) {
  const std::int32_t tmp0 = (in[0] + in[4]) * (1 << kConstBits);
  const std::int32_t tmp1 = (in[0] - in[4]) * (1 << kConstBits);
  const std::int32_t tmp2 = kEven2[0] * in[2] + kEven2[1] * in[6];
  const std::int32_t tmp3 = kEven3[0] * in[2] + kEven3[1] * in[6];
  const std::int32_t even[4] = {tmp0 + tmp3, tmp1 + tmp2, tmp1 - tmp2, tmp0 - tmp3};
  std::int32_t odd[4];
  for (int i = 0; i < 4; ++i) {
    odd[i] = kOdd[i][0] * in[1] + kOdd[i][1] * in[3] + kOdd[i][2] * in[5] + kOdd[i][3] * in[7];
  }
  const std::int32_t rounding = 1 << (shift - 1);
  // Output k pairs even part k (k < 4) with odd part 3 - k.
  for (int k = 0; k < 4; ++k) {
    out[k] = (even[k] + odd[3 - k] + rounding) >> shift;
    out[7 - k] = (even[k] - odd[3 - k] + rounding) >> shift;
  }
}

inline constexpr int kColourBias = 1 << 15;
inline constexpr int kCrToR = 26345;    // 1.40200 = 1 + 26345 / 65536
inline constexpr int kCbToB = -14942;   // 1.77200 = 2 - 14942 / 65536
inline constexpr int kCbToG = -22554;   // -0.34414
inline constexpr int kCrToG = 18734;    // -0.71414 = -1 + 18734 / 65536

struct Rgb {
  int r, g, b;
};

inline std::uint8_t clampToByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline Rgb yccToRgb(int y, int cb, int cr) {
  const int cbc = cb - 128;
  const int crc = cr - 128;
  return {y + crc + ((kCrToR * crc + kColourBias) >> 16),
          y - crc + ((kCbToG * cbc + kCrToG * crc + kColourBias) >> 16),
          y + 2 * cbc + ((kCbToB * cbc + kColourBias) >> 16)};
}

// Triangle filter: an output sample weighs its own source sample 3 and its outer neighbour 1.
inline std::uint8_t upsampleLeft(int centre, int left) { return static_cast<std::uint8_t>((3 * centre + left + 1) >> 2); }
inline std::uint8_t upsampleRight(int centre, int right) {
  return static_cast<std::uint8_t>((3 * centre + right + 2) >> 2);
}
// In two dimensions on column sums (3 * near + far) with a total weight of 16.
inline std::uint8_t upsampleLeft2d(int centreSum, int leftSum) {
  return static_cast<std::uint8_t>((3 * centreSum + leftSum + 8) >> 4);
}
inline std::uint8_t upsampleRight2d(int centreSum, int rightSum) {
  return static_cast<std::uint8_t>((3 * centreSum + rightSum + 7) >> 4);
}

}  // namespace primitives::arithmetic
