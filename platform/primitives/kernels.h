// The arithmetic kernels behind the JPEG primitives, one set for each instruction-set path.
// Every path gives bit-identical results; the portable path is the reference the others are
// tested against. The exported functions check their arguments and call the active set.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace primitives {

enum class SimdLevel { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

struct JpegKernels {
  // Dequantises one block (natural order, both tables), inverse-transforms it with the accurate
  // integer DCT, adds 128 and writes 8 rows of 8 saturated samples.
  void (*inverseDct)(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* dst,
                     std::ptrdiff_t dstStep);
  // Writes dstWidth samples of a row doubled by the triangle filter; reads src[-1] to
  // src[(dstWidth + 1) / 2].
  void (*upsampleH2V1Row)(const std::uint8_t* src, std::uint8_t* dst, int dstWidth);
  // The same for the vertical neighbours too: nearRow is the source row the output row belongs
  // to, farRow the row above (upper output row) or below (lower output row).
  void (*upsampleH2V2Row)(const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int dstWidth);
  // JFIF YCbCr to 3-byte pixels, B G R or R G B.
  void (*yccToBgrRow)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                      int width);
  void (*yccToRgbRow)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                      int width);
  // Interleaves the samples of three (four) planes into pixels of three (four) bytes.
  void (*interleave3Row)(const std::uint8_t* const planes[3], std::uint8_t* dst, int width);
  void (*interleave4Row)(const std::uint8_t* const planes[4], std::uint8_t* dst, int width);
};

// The kernels of one path, or null when this processor cannot run it.
const JpegKernels* kernelsFor(SimdLevel level);

// The best path this processor runs, lowered by the environment variable ROVOVEZ_SIMD
// ("portable", "sse2" or "avx2") so that a path can be forced from outside.
SimdLevel selectedSimdLevel();

// The kernels of the path in use: the selected one until a caller of
// RovovezPrimitivesUseSimdLevel (simd_choice.h) picks another. Every path gives the same
// results, so a switch while other threads decode changes no pixel. Read once per block, so
// inline: set when the library is loaded, before any call can come.
extern std::atomic<const JpegKernels*> activeKernelSet;
inline const JpegKernels& activeKernels() { return *activeKernelSet.load(std::memory_order_relaxed); }

// Puts the kernels of `level` in use; false, and nothing changed, when this processor cannot run it.
bool useSimdLevel(SimdLevel level);

}  // namespace primitives
