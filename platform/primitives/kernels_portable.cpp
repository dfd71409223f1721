/*
 * Computes the JPEG sample arithmetic one value at a time in plain C++, using the shared formulas
 * so that its results can serve as the reference. The row functions take the index of the first
 * output to produce, while their pointers still refer to the start of the row, so a caller can
 * begin part way along. The table at the end adapts them to the kernel signatures by starting at
 * 0. No state is kept between calls.
 */
#include "platform/primitives/kernels_portable.h"

#include <algorithm>

#include "platform/primitives/jpeg_arithmetic.h"
#include "platform/primitives/kernels.h"

namespace primitives::portable {

namespace a = arithmetic;

namespace {

// Most columns and rows of a real block hold only their first value; the transform of such a
// vector is that value, scaled by the pass and rounded like the full sums would be.
void transformOrShortcut(const std::int32_t in[8], std::int32_t out[8], int shift) {
  // The OR is zero only when all seven values are zero, negative ones included, so one branch
  // decides.
  if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) != 0) {
    a::inverseDct1d(in, out, shift);
    return;
  }
  // With in[0] = 5 the first pass (shift 11) gives (40960 + 1024) >> 11 = 20, and the second
  // (shift 18) turns that 20 into (163840 + 131072) >> 18 = 1. The full sums give the same, since
  // their odd part is zero.
  const std::int32_t value = (in[0] * (1 << a::kConstBits) + (1 << (shift - 1))) >> shift;
  std::fill(out, out + 8, value);
}

}  // namespace

// Columns are transformed first into the workspace, then its rows into samples. A block whose only
// dequantised value is a DC of 5 becomes 20 down the first column, then 1 everywhere, and is
// stored as 129.
void inverseDct(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* dst,
                std::ptrdiff_t dstStep) {
  std::int32_t workspace[64];
  std::int32_t in[8];
  std::int32_t out[8];
  for (int column = 0; column < 8; ++column) {
    // The vector paths multiply in 16 bits; keep the same wrap so that every path agrees on any
    // input (a real 8-bit picture never comes near it).
    for (int k = 0; k < 8; ++k) {
      const int index = k * 8 + column;
      // The product is formed in int, where it fits, and the cast keeps its low 16 bits: 300 * 255
      // = 76500 becomes 10964.
      in[k] = static_cast<std::int16_t>(coefficients[index] * quant[index]);
    }
    transformOrShortcut(in, out, a::kPass1Shift);
    // Between the passes the values are kept to 16 bits, saturated.
    for (int k = 0; k < 8; ++k) workspace[k * 8 + column] = std::clamp(out[k], -32768, 32767);
  }
  for (int row = 0; row < 8; ++row) {
    // The shift of 18 removes the 13 constant bits, the 2 bits kept from the first pass and 3 more
    // for the division by 8.
    transformOrShortcut(workspace + row * 8, out, a::kPass2Shift);
    std::uint8_t* target = dst + row * dstStep;
    for (int k = 0; k < 8; ++k) target[k] = a::clampToByte(std::clamp(out[k], -32768, 32767) + 128);
  }
}

void upsampleH2V1Row(const std::uint8_t* src, std::uint8_t* dst, int firstOutput, int dstWidth) {
  for (int x = firstOutput; x < dstWidth; ++x) {
    const int i = x >> 1;
    // For samples 10, 20, 30 the middle one yields (60 + 10 + 1) >> 2 = 17 and (60 + 30 + 2) >> 2
    // = 23. The differing bias rounds halves down on the left and up on the right, so the row
    // gains no overall drift.
    dst[x] = (x & 1) == 0 ? a::upsampleLeft(src[i], src[i - 1]) : a::upsampleRight(src[i], src[i + 1]);
  }
}

void upsampleH2V2Row(const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int firstOutput,
                     int dstWidth) {
  // The vertical sum stays unrounded, at most 4 * 255 = 1020, so each output is rounded just once,
  // in the final shift by 4.
  const auto columnSum = [&](int i) { return 3 * nearRow[i] + farRow[i]; };
  for (int x = firstOutput; x < dstWidth; ++x) {
    const int i = x >> 1;
    dst[x] = (x & 1) == 0 ? a::upsampleLeft2d(columnSum(i), columnSum(i - 1))
                          : a::upsampleRight2d(columnSum(i), columnSum(i + 1));
  }
}

namespace {

// RedIndex must be 0 or 2: blue takes the opposite end, 2 - RedIndex, and green the middle.
template <int RedIndex>
void yccToPixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                 int firstPixel, int width) {
  for (int x = firstPixel; x < width; ++x) {
    const a::Rgb rgb = a::yccToRgb(y[x], cb[x], cr[x]);
    std::uint8_t* pixel = dst + 3 * x;
    pixel[RedIndex] = a::clampToByte(rgb.r);
    pixel[1] = a::clampToByte(rgb.g);
    pixel[2 - RedIndex] = a::clampToByte(rgb.b);
  }
}

}  // namespace

void yccToBgrRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                 int firstPixel, int width) {
  yccToPixels<2>(y, cb, cr, dst, firstPixel, width);
}

void yccToRgbRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                 int firstPixel, int width) {
  yccToPixels<0>(y, cb, cr, dst, firstPixel, width);
}

namespace {

template <int Channels>
void interleave(const std::uint8_t* const planes[Channels], std::uint8_t* dst, int firstPixel, int width) {
  for (int x = firstPixel; x < width; ++x) {
    // Byte positions count from pixel 0 of the row, whatever firstPixel is: with three channels,
    // plane 1 of pixel 2 goes to byte 7.
    for (int c = 0; c < Channels; ++c) dst[Channels * x + c] = planes[c][x];
  }
}

}  // namespace

void interleave3Row(const std::uint8_t* const planes[3], std::uint8_t* dst, int firstPixel, int width) {
  interleave<3>(planes, dst, firstPixel, width);
}

void interleave4Row(const std::uint8_t* const planes[4], std::uint8_t* dst, int firstPixel, int width) {
  interleave<4>(planes, dst, firstPixel, width);
}

}  // namespace primitives::portable

namespace primitives {

// A const object at namespace scope has internal linkage by default; this declaration makes the
// table visible to other translation units.
extern const JpegKernels kPortableKernels;
// The entries are matched by position to the members of JpegKernels. The two colour kernels have
// the same type, as the BGR and RGB members do, so swapping them would compile and exchange red
// and blue.
const JpegKernels kPortableKernels = {
    portable::inverseDct,
    [](const std::uint8_t* src, std::uint8_t* dst, int dstWidth) { portable::upsampleH2V1Row(src, dst, 0, dstWidth); },
    [](const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int dstWidth) {
      portable::upsampleH2V2Row(nearRow, farRow, dst, 0, dstWidth);
    },
    [](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst, int width) {
      portable::yccToBgrRow(y, cb, cr, dst, 0, width);
    },
    [](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst, int width) {
      portable::yccToRgbRow(y, cb, cr, dst, 0, width);
    },
    [](const std::uint8_t* const planes[3], std::uint8_t* dst, int width) {
      portable::interleave3Row(planes, dst, 0, width);
    },
    [](const std::uint8_t* const planes[4], std::uint8_t* dst, int width) {
      portable::interleave4Row(planes, dst, 0, width);
    },
};

}  // namespace primitives
