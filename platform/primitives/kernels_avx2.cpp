// Everything after the pragma is compiled for AVX2; the library picks these kernels only on a
// processor that has it. The standard headers come first so that none of their inline code is
// compiled for AVX2.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "platform/primitives/jpeg_arithmetic.h"
#include "platform/primitives/kernels.h"
#include "platform/primitives/kernels_portable.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/primitives/inverse_dct_vector.h"
#include "platform/primitives/vector_kernels.h"

namespace primitives {
namespace {

// Byte shuffles that spread 16 samples of each channel over 48 bytes of pixels: output block q
// takes, for channel c, the samples whose pixel bytes fall into bytes 16q to 16q + 15.
struct PixelShuffles {
  alignas(16) std::int8_t masks[3][3][16];
};

constexpr PixelShuffles makePixelShuffles() {
  PixelShuffles shuffles{};
  for (int block = 0; block < 3; ++block) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int i = 0; i < 16; ++i) {
        const int byte = 16 * block + i;
        shuffles.masks[block][channel][i] = static_cast<std::int8_t>(byte % 3 == channel ? byte / 3 : -128);
      }
    }
  }
  return shuffles;
}

constexpr PixelShuffles kPixelShuffles = makePixelShuffles();

inline __m128i shuffleMask(int block, int channel) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kPixelShuffles.masks[block][channel]));
}

struct Avx2 {
  using Reg = __m256i;
  static constexpr int kLanes = 16;
  static constexpr bool kExactPixelStores = true;
  static Reg loadBytes(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static void storeWords(std::uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static __m128i toBytes(Reg v) {
    // packus works within each 128-bit half: gather the two halves' results into one register.
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
  }
  static __m128i loadRawBytes(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // 16 pixels, exactly 48 bytes.
  static void storePixels(std::uint8_t* dst, __m128i first, __m128i second, __m128i third) {
#pragma GCC unroll 3
    for (int block = 0; block < 3; ++block) {
      const __m128i pixels = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(first, shuffleMask(block, 0)), _mm_shuffle_epi8(second, shuffleMask(block, 1))),
          _mm_shuffle_epi8(third, shuffleMask(block, 2)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * block), pixels);
    }
  }
  static Reg set(short v) { return _mm256_set1_epi16(v); }
  static Reg set32(int v) { return _mm256_set1_epi32(v); }
  static Reg pair(int low, int high) { return _mm256_broadcastsi128_si256(constantPair(low, high)); }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg orBits(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg shiftLeft(Reg a, int n) { return _mm256_slli_epi16(a, n); }
  static Reg shiftRight(Reg a, int n) { return _mm256_srli_epi16(a, n); }
  static Reg shiftRightSigned(Reg a, int n) { return _mm256_srai_epi16(a, n); }
  // alignr works within each 128-bit half: the half it takes the carried lane from comes first
  // from a cross-half permute.
  static Reg lanesBefore(Reg a, Reg b) {
    return _mm256_alignr_epi8(b, _mm256_permute2x128_si256(a, b, 0x21), 14);
  }
  static Reg lanesAfter(Reg a, Reg b) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, 2); }
  static Reg multiplyHigh(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  static Reg shiftRight32(Reg a, int n) { return _mm256_srai_epi32(a, n); }
  static Reg multiplyAddPairs(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
  // Within each 128-bit half, like packSigned32 below, so the lane order comes back intact.
  static Reg interleaveLow(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg interleaveHigh(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg packSigned32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
};

// 16 samples widen to 16 lanes whose bytes, stored, are 32 interleaved output samples; the
// cross-half widening of loadBytes keeps them in order.
void upsampleH2V1RowAvx2(const std::uint8_t* src, std::uint8_t* dst, int dstWidth) {
  upsampleH2V1RowVector<Avx2>(src, dst, dstWidth);
}

void upsampleH2V2RowAvx2(const std::uint8_t* nearRow, const std::uint8_t* farRow, std::uint8_t* dst, int dstWidth) {
  upsampleH2V2RowVector<Avx2>(nearRow, farRow, dst, dstWidth);
}

void yccToBgrRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                     int width) {
  yccToPixelsRowVector<Avx2, true>(y, cb, cr, dst, width);
}

void yccToRgbRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                     int width) {
  yccToPixelsRowVector<Avx2, false>(y, cb, cr, dst, width);
}

void interleave3RowAvx2(const std::uint8_t* const planes[3], std::uint8_t* dst, int width) {
  interleave3RowVector<Avx2>(planes, dst, width);
}

void interleave4RowAvx2(const std::uint8_t* const planes[4], std::uint8_t* dst, int width) {
  interleave4RowVector(planes, dst, width);
}

// Input pairs (a, b) of all 8 columns in one register: columns 0-3 in the low half, 4-7 in the
// high half, so that each multiply-add does the work of two 128-bit ones.
inline __m256i columnPairs(__m128i a, __m128i b) {
  return _mm256_unpacklo_epi16(_mm256_permute4x64_epi64(_mm256_castsi128_si256(a), 0x50),
                               _mm256_permute4x64_epi64(_mm256_castsi128_si256(b), 0x50));
}

inline __m256i constantPair256(int low, int high) { return _mm256_broadcastsi128_si256(constantPair(low, high)); }

// The same sums as inverseDctPass, over both halves at once. With UpperHalf inputs 4 to 7 are
// zero and their products are left out: the sums are the same.
struct Avx2Pass {
  template <int Shift, bool UpperHalf>
  static void run(__m128i v[8]) {
    namespace a = arithmetic;
    const __m256i rounding = _mm256_set1_epi32(1 << (Shift - 1));
    const __m128i zero = _mm_setzero_si128();
    const __m256i pairs26 = columnPairs(v[2], UpperHalf ? zero : v[6]);
    const __m256i pairs13 = columnPairs(v[1], v[3]);
    __m256i tmp0;
    __m256i tmp1;
    if constexpr (UpperHalf) {
      tmp0 = _mm256_slli_epi32(_mm256_cvtepi16_epi32(v[0]), a::kConstBits);
      tmp1 = tmp0;
    } else {
      const __m256i pairs04 = columnPairs(v[0], v[4]);
      tmp0 = _mm256_madd_epi16(pairs04, constantPair256(1 << a::kConstBits, 1 << a::kConstBits));
      tmp1 = _mm256_madd_epi16(pairs04, constantPair256(1 << a::kConstBits, -(1 << a::kConstBits)));
    }
    const __m256i tmp2 = _mm256_madd_epi16(pairs26, constantPair256(a::kEven2[0], a::kEven2[1]));
    const __m256i tmp3 = _mm256_madd_epi16(pairs26, constantPair256(a::kEven3[0], a::kEven3[1]));
    const __m256i even[4] = {
        _mm256_add_epi32(_mm256_add_epi32(tmp0, tmp3), rounding),
        _mm256_add_epi32(_mm256_add_epi32(tmp1, tmp2), rounding),
        _mm256_add_epi32(_mm256_sub_epi32(tmp1, tmp2), rounding),
        _mm256_add_epi32(_mm256_sub_epi32(tmp0, tmp3), rounding),
    };
    __m256i odd[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      odd[i] = _mm256_madd_epi16(pairs13, constantPair256(a::kOdd[i][0], a::kOdd[i][1]));
      if constexpr (!UpperHalf) {
        const __m256i pairs57 = columnPairs(v[5], v[7]);
        odd[i] = _mm256_add_epi32(odd[i], _mm256_madd_epi16(pairs57, constantPair256(a::kOdd[i][2], a::kOdd[i][3])));
      }
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m256i sum = _mm256_srai_epi32(_mm256_add_epi32(even[k], odd[3 - k]), Shift);
      const __m256i difference = _mm256_srai_epi32(_mm256_sub_epi32(even[k], odd[3 - k]), Shift);
      v[k] = _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
      v[7 - k] = _mm_packs_epi32(_mm256_castsi256_si128(difference), _mm256_extracti128_si256(difference, 1));
    }
  }
};

void inverseDctAvx2(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* dst,
                    std::ptrdiff_t dstStep) {
  inverseDctVector<Avx2Pass>(coefficients, quant, dst, dstStep);
}

}  // namespace

extern const JpegKernels kAvx2Kernels;
const JpegKernels kAvx2Kernels = {
    inverseDctAvx2,  upsampleH2V1RowAvx2, upsampleH2V2RowAvx2, yccToBgrRowAvx2,
    yccToRgbRowAvx2, interleave3RowAvx2,  interleave4RowAvx2,
};

}  // namespace primitives

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
