// The portable kernels, also used by the vector paths for the samples at the end of a row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace primitives::portable {

void inverseDct(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* dst,
                std::ptrdiff_t dstStep);
// `firstOutput` lets a vector path finish a row: outputs firstOutput to dstWidth - 1 are written.
void upsampleH2V1Row(const std::uint8_t* src, std::uint8_t* dst, int firstOutput, int dstWidth);
void upsampleH2V2Row(const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int firstOutput,
                     int dstWidth);
void yccToBgrRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                 int firstPixel, int width);
void yccToRgbRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                 int firstPixel, int width);

// `firstPixel` as above: pixels firstPixel to width - 1 of the row.
void interleave3Row(const std::uint8_t* const planes[3], std::uint8_t* dst, int firstPixel, int width);
void interleave4Row(const std::uint8_t* const planes[4], std::uint8_t* dst, int firstPixel, int width);

}  // namespace primitives::portable
