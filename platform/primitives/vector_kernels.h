// The row kernels written once over a vector of 16-bit lanes; kernels_sse2.cpp instantiates them
// for 128-bit and kernels_avx2.cpp (compiled for AVX2 by a target pragma) for 256-bit vectors.
// Everything here has internal linkage: each file gets its own copy compiled for its own
// instruction set, so no AVX2 code can be picked up by an SSE2 caller through the linker.
//
// A traits type V offers: Reg, kLanes, loadBytes (kLanes bytes widened to 16 bits), storeWords
// (kLanes 16-bit lanes as 2 * kLanes bytes), toBytes (kLanes lanes saturated to bytes in the low
// part of a 128-bit register), loadRawBytes (kLanes bytes into a 128-bit register), storePixels
// (kLanes 3-byte pixels from the low kLanes bytes of three registers; it may write 2 bytes more,
// which the next pixels overwrite, unless kExactPixelStores), lanesBefore(a, b) (the last lane of
// a, then the lanes of b but its last) and lanesAfter(a, b) (the lanes of a but its first, then
// the first lane of b), and the lane-wise operations used below.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/primitives/jpeg_arithmetic.h"
#include "platform/primitives/kernels_portable.h"

namespace primitives {
namespace {

// The even output samples of a row in the low byte of each lane, the odd ones in the high byte:
// stored as 16-bit lanes that is the interleaved row.
template <class V>
typename V::Reg interleaveSamples(typename V::Reg even, typename V::Reg odd) {
  return V::orBits(even, V::shiftLeft(odd, 8));
}

template <class V>
void upsampleH2V1RowVector(const std::uint8_t* src, std::uint8_t* dst, int dstWidth) {
  const auto one = V::set(1);
  const auto two = V::set(2);
  int x = 0;
  for (; x + 2 * V::kLanes <= dstWidth; x += 2 * V::kLanes) {
    const std::uint8_t* s = src + x / 2;
    const auto centre = V::loadBytes(s);
    const auto centre3 = V::add(centre, V::add(centre, centre));
    const auto even = V::shiftRight(V::add(V::add(centre3, V::loadBytes(s - 1)), one), 2);
    const auto odd = V::shiftRight(V::add(V::add(centre3, V::loadBytes(s + 1)), two), 2);
    V::storeWords(dst + x, interleaveSamples<V>(even, odd));
  }
  portable::upsampleH2V1Row(src, dst, x, dstWidth);
}

// 3 * near + far for kLanes columns.
template <class V>
typename V::Reg columnSums(const std::uint8_t* nearSample, const std::uint8_t* farSample) {
  const auto n = V::loadBytes(nearSample);
  return V::add(V::add(n, V::add(n, n)), V::loadBytes(farSample));
}

// Each group's column sums are made once: its neighbours' come from the groups before and after
// it, shifted by one lane. The first group's left neighbours and the last one's right neighbours
// are loaded on their own, so that nothing is read beyond the one border sample on each side.
template <class V>
void upsampleH2V2RowVector(const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int dstWidth) {
  const auto seven = V::set(7);
  const auto eight = V::set(8);
  // Source samples up to this index (the right border sample) may be read.
  const int lastReadable = (dstWidth + 1) / 2;
  int x = 0;
  if (2 * V::kLanes <= dstWidth) {
    auto left = columnSums<V>(nearRow - 1, farRow - 1);
    auto centre = columnSums<V>(nearRow, farRow);
    for (; x + 2 * V::kLanes <= dstWidth; x += 2 * V::kLanes) {
      const int i = x / 2;
      const bool nextFits = i + 2 * V::kLanes - 1 <= lastReadable;
      const auto next = nextFits ? columnSums<V>(nearRow + i + V::kLanes, farRow + i + V::kLanes) : centre;
      const auto right = nextFits ? V::lanesAfter(centre, next) : columnSums<V>(nearRow + i + 1, farRow + i + 1);
      const auto centre3 = V::add(centre, V::add(centre, centre));
      const auto even = V::shiftRight(V::add(V::add(centre3, left), eight), 4);
      const auto odd = V::shiftRight(V::add(V::add(centre3, right), seven), 4);
      V::storeWords(dst + x, interleaveSamples<V>(even, odd));
      left = V::lanesBefore(centre, next);
      centre = next;
    }
  }
  portable::upsampleH2V2Row(nearRow, farRow, dst, x, dstWidth);
}

// (ka * a + kb * b + 2^15) >> 16 lane by lane, in 32 bits.
template <class V>
typename V::Reg scaledTerm(typename V::Reg a, typename V::Reg b, typename V::Reg pairConstants) {
  const auto bias = V::set32(arithmetic::kColourBias);
  const auto low = V::shiftRight32(V::add32(V::multiplyAddPairs(V::interleaveLow(a, b), pairConstants), bias), 16);
  const auto high = V::shiftRight32(V::add32(V::multiplyAddPairs(V::interleaveHigh(a, b), pairConstants), bias), 16);
  return V::packSigned32(low, high);
}

// (k * x + 2^15) >> 16 lane by lane for a chroma difference x (-128 to 127), in 16 bits: the high
// half of the product 2x * k, plus one, halved, is that same rounding.
template <class V>
typename V::Reg roundedProduct(typename V::Reg x, typename V::Reg k) {
  return V::shiftRightSigned(V::add(V::multiplyHigh(V::add(x, x), k), V::set(1)), 1);
}

// Stores 4 pixels given as 32-bit lanes B G R 0 as 12 bytes; writes 2 bytes more, which the
// next pixels overwrite.
inline void storeFourPixels(std::uint8_t* dst, __m128i pixels) {
  const __m128i lowPixel = _mm_and_si128(pixels, _mm_set1_epi64x(0xFFFFFF));
  const __m128i highPixel = _mm_and_si128(_mm_srli_epi64(pixels, 8), _mm_set1_epi64x(0xFFFFFF000000));
  const __m128i packed = _mm_or_si128(lowPixel, highPixel);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 6), _mm_srli_si128(packed, 8));
}

// Stores 8 pixels from the low 8 bytes of each channel as 24 bytes (and 2 spare, see above).
inline void storeEightPixels(std::uint8_t* dst, __m128i first, __m128i second, __m128i third) {
  const __m128i firstSecond = _mm_unpacklo_epi8(first, second);
  const __m128i thirdZero = _mm_unpacklo_epi8(third, _mm_setzero_si128());
  storeFourPixels(dst, _mm_unpacklo_epi16(firstSecond, thirdZero));
  storeFourPixels(dst + 12, _mm_unpackhi_epi16(firstSecond, thirdZero));
}

inline __m128i loadSixteen(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Runs `group` on each group of V::kLanes pixels of a row of `width` and returns where the
// portable path takes over. A path whose storePixels writes exactly its pixels finishes the row
// with a last group that overlaps the one before (the same pixels written twice, alike); one
// that spills 2 bytes keeps at least one pixel after each group for the spill.
template <class V, class Group>
int pixelGroups(int width, Group group) {
  int x = 0;
  if constexpr (V::kExactPixelStores) {
    for (; x + V::kLanes <= width; x += V::kLanes) group(x);
    if (x < width && width >= V::kLanes) {
      group(width - V::kLanes);
      x = width;
    }
  } else {
    for (; x + V::kLanes < width; x += V::kLanes) group(x);
  }
  return x;
}

template <class V>
void interleave3RowVector(const std::uint8_t* const planes[3], std::uint8_t* dst, int width) {
  const int x = pixelGroups<V>(width, [&](int at) {
    V::storePixels(dst + 3 * at, V::loadRawBytes(planes[0] + at), V::loadRawBytes(planes[1] + at),
                   V::loadRawBytes(planes[2] + at));
  });
  portable::interleave3Row(planes, dst, x, width);
}

inline void interleave4RowVector(const std::uint8_t* const planes[4], std::uint8_t* dst, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i first = loadSixteen(planes[0] + x);
    const __m128i second = loadSixteen(planes[1] + x);
    const __m128i third = loadSixteen(planes[2] + x);
    const __m128i fourth = loadSixteen(planes[3] + x);
    const __m128i pairsLow = _mm_unpacklo_epi8(first, second);
    const __m128i pairsHigh = _mm_unpackhi_epi8(first, second);
    const __m128i otherLow = _mm_unpacklo_epi8(third, fourth);
    const __m128i otherHigh = _mm_unpackhi_epi8(third, fourth);
    auto* out = reinterpret_cast<__m128i*>(dst + 4 * x);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(pairsLow, otherLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(pairsLow, otherLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(pairsHigh, otherHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(pairsHigh, otherHigh));
  }
  portable::interleave4Row(planes, dst, x, width);
}

template <class V, bool Bgr>
void yccToPixelsRowVector(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                          int width) {
  namespace a = arithmetic;
  const auto centre = V::set(128);
  const auto crToR = V::set(a::kCrToR);
  const auto cbToB = V::set(a::kCbToB);
  const auto chromaToG = V::pair(a::kCbToG, a::kCrToG);
  const int x = pixelGroups<V>(width, [&](int at) {
    const auto luma = V::loadBytes(y + at);
    const auto cbc = V::sub(V::loadBytes(cb + at), centre);
    const auto crc = V::sub(V::loadBytes(cr + at), centre);
    const auto red = V::add(luma, V::add(crc, roundedProduct<V>(crc, crToR)));
    const auto green = V::add(luma, V::sub(scaledTerm<V>(cbc, crc, chromaToG), crc));
    const auto blue = V::add(luma, V::add(V::add(cbc, cbc), roundedProduct<V>(cbc, cbToB)));
    const __m128i r8 = V::toBytes(red);
    const __m128i g8 = V::toBytes(green);
    const __m128i b8 = V::toBytes(blue);
    V::storePixels(dst + 3 * at, Bgr ? b8 : r8, g8, Bgr ? r8 : b8);
  });
  if constexpr (Bgr) {
    portable::yccToBgrRow(y, cb, cr, dst, x, width);
  } else {
    portable::yccToRgbRow(y, cb, cr, dst, x, width);
  }
}

}  // namespace
}  // namespace primitives
