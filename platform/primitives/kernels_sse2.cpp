/*
 * Supplies the 128-bit operations that the shared row templates are written over and gathers the
 * finished kernels into one table. The templates built on them work through whole groups of 8
 * source samples, then leave the rest of the row to the portable kernels. The inverse DCT and the
 * four-plane interleave take no traits type here and come straight from the shared headers.
 */
#include <emmintrin.h>

#include "platform/primitives/inverse_dct_vector.h"
#include "platform/primitives/kernels.h"
#include "platform/primitives/vector_kernels.h"

namespace primitives {
namespace {

struct Sse2 {
  using Reg = __m128i;
  static constexpr int kLanes = 8;
  // Being false, it makes pixelGroups stop while at least one pixel is left: a row of 16 gets one
  // vector group, and the portable code then writes pixels 8 to 15 over the spill.
  static constexpr bool kExactPixelStores = false;  // storePixels writes 2 bytes more
  static Reg loadBytes(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void storeWords(std::uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static __m128i toBytes(Reg v) { return _mm_packus_epi16(v, v); }
  static __m128i loadRawBytes(const std::uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
  static void storePixels(std::uint8_t* dst, __m128i first, __m128i second, __m128i third) {
    storeEightPixels(dst, first, second, third);
  }
  static Reg set(short v) { return _mm_set1_epi16(v); }
  static Reg set32(int v) { return _mm_set1_epi32(v); }
  static Reg pair(int low, int high) { return constantPair(low, high); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg orBits(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg shiftLeft(Reg a, int n) { return _mm_slli_epi16(a, n); }
  static Reg shiftRight(Reg a, int n) { return _mm_srli_epi16(a, n); }
  static Reg shiftRightSigned(Reg a, int n) { return _mm_srai_epi16(a, n); }
  // With a holding samples 0 to 7 and b 8 to 15, this gives 7 to 14, and lanesAfter gives 1 to 8.
  static Reg lanesBefore(Reg a, Reg b) { return _mm_or_si128(_mm_slli_si128(b, 2), _mm_srli_si128(a, 14)); }
  static Reg lanesAfter(Reg a, Reg b) { return _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14)); }
  static Reg multiplyHigh(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  static Reg shiftRight32(Reg a, int n) { return _mm_srai_epi32(a, n); }
  static Reg multiplyAddPairs(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
  static Reg interleaveLow(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg interleaveHigh(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static Reg packSigned32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
};

}  // namespace

extern const JpegKernels kSse2Kernels;
// Filled by position, so the order must follow the fields of JpegKernels; the two colour rows
// share one signature, and swapping them would still compile.
const JpegKernels kSse2Kernels = {
    inverseDctVector<>,
    upsampleH2V1RowVector<Sse2>,
    upsampleH2V2RowVector<Sse2>,
    yccToPixelsRowVector<Sse2, true>,
    yccToPixelsRowVector<Sse2, false>,
    interleave3RowVector<Sse2>,
    interleave4RowVector,
};

}  // namespace primitives
