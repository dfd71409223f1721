// The accurate integer inverse DCT on 128-bit vectors: each register holds one row of 8 16-bit
// samples; a pass transforms the 8 columns at once, a transpose turns rows into columns.
// Internal linkage for the same reason as vector_kernels.h: kernels_avx2.cpp compiles its own
// copy with VEX encoding.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "platform/primitives/jpeg_arithmetic.h"

namespace primitives {
namespace {

// Turns 64 coefficients and their quantiser steps into an 8x8 block of bytes. The main function
// multiplies the two, takes a short cut when only the first product is non-zero, and otherwise
// runs pass, transpose, pass, transpose on eight registers in place. The passes work in 32 bits by
// multiplying interleaved 16-bit inputs with constant pairs built here, then narrow with
// saturation. The pass type is a template parameter, so another implementation can be substituted
// while the surrounding steps stay shared.
inline __m128i constantPair(int low, int high) {
  return _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(low) |
                                         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16)));
}

// One 1-D pass down the columns: v[k] holds input k of all 8 columns and receives output k,
// descaled by Shift and saturated to 16 bits.
template <int Shift>
inline void inverseDctPass(__m128i v[8]) {
  namespace a = arithmetic;
  // Half of the divisor, so that the arithmetic shift rounds to nearest instead of down.
  const __m128i rounding = _mm_set1_epi32(1 << (Shift - 1));
  __m128i even[2][4];
  __m128i odd[2][4];
  // Interleaving puts inputs 0 and 4 of a column side by side, so one madd yields x0 * low + x4 *
  // high in 32 bits. Index 0 holds columns 0 to 3, index 1 columns 4 to 7. All inputs are captured
  // here, before v is overwritten.
  const __m128i pairs04[2] = {_mm_unpacklo_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[0], v[4])};
  const __m128i pairs26[2] = {_mm_unpacklo_epi16(v[2], v[6]), _mm_unpackhi_epi16(v[2], v[6])};
  const __m128i pairs13[2] = {_mm_unpacklo_epi16(v[1], v[3]), _mm_unpackhi_epi16(v[1], v[3])};
  const __m128i pairs57[2] = {_mm_unpacklo_epi16(v[5], v[7]), _mm_unpackhi_epi16(v[5], v[7])};
  const __m128i sum04 = constantPair(1 << a::kConstBits, 1 << a::kConstBits);
  const __m128i difference04 = constantPair(1 << a::kConstBits, -(1 << a::kConstBits));
  const __m128i even2 = constantPair(a::kEven2[0], a::kEven2[1]);
  const __m128i even3 = constantPair(a::kEven3[0], a::kEven3[1]);
  #pragma GCC unroll 8
  for (int half = 0; half < 2; ++half) {
    const __m128i tmp0 = _mm_madd_epi16(pairs04[half], sum04);
    const __m128i tmp1 = _mm_madd_epi16(pairs04[half], difference04);
    const __m128i tmp2 = _mm_madd_epi16(pairs26[half], even2);
    const __m128i tmp3 = _mm_madd_epi16(pairs26[half], even3);
    // Rounding goes into the even part only: both even + odd and even - odd then contain it
    // exactly once.
    even[half][0] = _mm_add_epi32(_mm_add_epi32(tmp0, tmp3), rounding);
    even[half][1] = _mm_add_epi32(_mm_add_epi32(tmp1, tmp2), rounding);
    even[half][2] = _mm_add_epi32(_mm_sub_epi32(tmp1, tmp2), rounding);
    even[half][3] = _mm_add_epi32(_mm_sub_epi32(tmp0, tmp3), rounding);
    #pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
      odd[half][i] = _mm_add_epi32(_mm_madd_epi16(pairs13[half], constantPair(a::kOdd[i][0], a::kOdd[i][1])),
                                   _mm_madd_epi16(pairs57[half], constantPair(a::kOdd[i][2], a::kOdd[i][3])));
    }
  }
  #pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    __m128i sum[2];
    __m128i difference[2];
    #pragma GCC unroll 8
    for (int half = 0; half < 2; ++half) {
      // The butterfly yields mirrored outputs from one pair of terms: for k = 0, even 0 and odd 3
      // give outputs 0 and 7.
      sum[half] = _mm_srai_epi32(_mm_add_epi32(even[half][k], odd[half][3 - k]), Shift);
      difference[half] = _mm_srai_epi32(_mm_sub_epi32(even[half][k], odd[half][3 - k]), Shift);
    }
    // Packing restores column order 0 to 7 and clamps, so 40000 becomes 32767 instead of wrapping.
    v[k] = _mm_packs_epi32(sum[0], sum[1]);
    v[7 - k] = _mm_packs_epi32(difference[0], difference[1]);
  }
}

// With LeftColumnsOnly the caller knows columns 4 to 7 to be zero: rows 4 to 7 of the result are
// zero, and rows 0 to 3 need only the low halves of the rows.
template <bool LeftColumnsOnly = false>
inline void transpose8x8(__m128i v[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]);
  const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]);
  const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]);
  const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]);
  const __m128i a1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i a3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i a5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i a7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
  const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
  const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  if constexpr (LeftColumnsOnly) {
    v[4] = v[5] = v[6] = v[7] = _mm_setzero_si128();  // a1, a3, a5 and a7 go unused: left out
    return;
  }
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
  const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
  const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The 1-D pass on 128-bit vectors; the AVX2 file has its own with the same results. With
// UpperHalf the caller knows inputs 4 to 7 to be zero; this pass computes them all the same.
struct Sse2Pass {
  template <int Shift, bool UpperHalf>
  static void run(__m128i v[8]) {
    inverseDctPass<Shift>(v);
  }
};

// True when inputs 4 to 7 of every column are zero.
inline bool lowerRowsZero(const __m128i v[8]) {
  const __m128i any = _mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7]));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// The first pass goes down the columns, each on its own: where rows 4 to 7 of the input are
// zero, so are those of its output; where columns 4 to 7 are, so are those of its output, which
// the transpose turns into inputs 4 to 7 of the second pass. Most blocks of real pictures hold
// only low frequencies, and a pass that knows half its inputs to be zero does half the products.
template <class Pass, int Shift>
inline void inverseDctPassOf(__m128i v[8], bool upperHalf) {
  if (upperHalf) {
    Pass::template run<Shift, true>(v);
  } else {
    Pass::template run<Shift, false>(v);
  }
}

template <class Pass = Sse2Pass>
inline __attribute__((always_inline)) void inverseDctVector(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* dst,
                             std::ptrdiff_t dstStep) {
  __m128i v[8];
  #pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * row));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * row));
    v[row] = _mm_mullo_epi16(c, q);
  }
  // Blocks with only a DC coefficient are common (flat areas, chroma): every sample is the same,
  // and the two passes reduce to (4 * dc + 16) >> 5 with the same saturation.
  __m128i ac = _mm_or_si128(_mm_srli_si128(v[0], 2), v[1]);
#pragma GCC unroll 8
  for (int row = 2; row < 8; ++row) ac = _mm_or_si128(ac, v[row]);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF) {
    const __m128i dc = _mm_shuffle_epi32(_mm_shufflelo_epi16(v[0], 0), 0);
    const __m128i dc32 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(dc, dc), 16), 2);
    const __m128i pass1 = _mm_packs_epi32(dc32, dc32);
    const __m128i level = _mm_adds_epi16(_mm_srai_epi16(_mm_adds_epi16(pass1, _mm_set1_epi16(16)), 5),
                                         _mm_set1_epi16(128));
    const __m128i samples = _mm_packus_epi16(level, level);
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + row * dstStep), samples);
    return;
  }
  // Columns 4 to 7: the high 8 bytes of every row.
  __m128i rows = v[0];
#pragma GCC unroll 8
  for (int row = 1; row < 8; ++row) rows = _mm_or_si128(rows, v[row]);
  const bool rightColumnsZero = (_mm_movemask_epi8(_mm_cmpeq_epi8(rows, _mm_setzero_si128())) & 0xFF00) == 0xFF00;
  inverseDctPassOf<Pass, arithmetic::kPass1Shift>(v, lowerRowsZero(v));
  if (rightColumnsZero) {
    transpose8x8<true>(v);
    Pass::template run<arithmetic::kPass2Shift, true>(v);
  } else {
    transpose8x8(v);
    Pass::template run<arithmetic::kPass2Shift, false>(v);
  }
  transpose8x8(v);
  const __m128i centre = _mm_set1_epi16(128);
  #pragma GCC unroll 8
  for (int row = 0; row < 8; row += 2) {
    const __m128i samples = _mm_packus_epi16(_mm_adds_epi16(v[row], centre), _mm_adds_epi16(v[row + 1], centre));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + row * dstStep), samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (row + 1) * dstStep), _mm_srli_si128(samples, 8));
  }
}

}  // namespace
}  // namespace primitives
