// libippj20.so, the entropy side: Huffman tables, the decoding state and the block decoders of
// sequential and progressive scans (T.81 F.2.2 and G.1.2).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/primitives/exported.h"
#include "platform/primitives/zigzag.h"

// Codes up to kLookaheadBits long are found with one table look-up; longer ones by comparing
// with the largest code of each length (T.81 F.2.2.3).
struct IppiDecodeHuffmanSpec {
  static constexpr int kLookaheadBits = 9;
  // (code length << 8) | symbol for every bit pattern whose first bits form a short code;
  // length 0 where the code is longer.
  std::uint16_t lookahead[1 << kLookaheadBits];
  // A code together with the value bits that follow it, when both fit kFastBits: the value
  // (bits 16 to 31, signed), the zero run before it (bits 4 to 7), the bits used (0 to 3), and
  // kEndOfBlock for the end-of-block code. 0 where the slow path decides.
  static constexpr int kFastBits = 10;
  static constexpr std::int32_t kEndOfBlock = 1 << 8;
  std::int32_t fast[1 << kFastBits];
  std::int32_t maxCode[17];      // largest code of each length, -1 for none
  std::int32_t valueOffset[17];  // index into values of a code of that length, minus the code
  std::uint8_t values[256];
};

// The bits taken from the data but not used yet (left-aligned, the bits below `count` zero) and
// the end-of-band run of progressive AC scans.
struct IppiDecodeHuffmanState {
  std::uint64_t bits;
  int count;
  int endOfBandRun;
};

namespace {

constexpr int kMaxCodeLength = 16;

// Tables and states are C allocations, so that this library needs no C++ runtime to be loaded.
template <typename Record>
Record* newCleared() {
  static_assert(std::is_trivially_destructible_v<Record> && alignof(Record) <= alignof(std::max_align_t));
  void* memory = std::malloc(sizeof(Record));
  return memory != nullptr ? new (memory) Record{} : nullptr;
}

// T.81 F.2.2.1: s bits of magnitude category s, the top bit 0 for a negative value.
int extend(int bits, int s) { return bits < (1 << (s - 1)) ? bits - (1 << s) + 1 : bits; }

// Bits first to last (0 <= first <= last <= 63) set.
std::uint64_t bandMask(int first, int last) { return (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first); }

int fastRun(std::int32_t entry) { return (entry >> 4) & 15; }
int fastValue(std::int32_t entry) { return entry >> 16; }

// Everything on a block's decoding path is inlined into its entry point, so that the bit buffer
// lives in registers from the first bit to the last.
#define ROVOVEZ_HOT_INLINE inline __attribute__((always_inline))

// The bits taken from the data and not used yet, left-aligned (the bits below `count` are zero),
// and the position of the next byte to take. Sixteen bytes, so that it goes in and out of the
// out-of-line refill in two registers.
struct Bits {
  std::uint64_t bits;
  std::int32_t count;
  std::int32_t pos;
};

// What the refill of one call needs besides the bits. `wordLimit` is where 8-byte loads must
// stop: the end of the data while no marker has come, 0 after one, so that the inline refill has
// only one test to make.
struct Source {
  const Ipp8u* data;
  std::int32_t size;
  std::int32_t wordLimit;
  std::int32_t marker;
  // Zero bits put in after the scan's data ended (a marker, or the end of the data), so that the
  // call can tell when it used bits that do not exist.
  std::int32_t missingBits;
};

// Eight bytes from `pos` as one word when none of them is 0xFF (no stuffing, no marker): takes
// as many whole bytes as fit the buffer.
ROVOVEZ_HOT_INLINE bool takeWord(Bits& b, const Ipp8u* data) {
  std::uint64_t word;
  std::memcpy(&word, data + b.pos, sizeof word);
  const std::uint64_t inverted = ~word;
  // A byte of `inverted` is zero exactly where `word` holds 0xFF.
  if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) != 0) return false;
  const int byteCount = (64 - b.count) >> 3;
  const int newCount = b.count + 8 * byteCount;
  b.bits |= (__builtin_bswap64(word) >> b.count) & (~0ULL << (64 - newCount));
  b.count = newCount;
  b.pos += byteCount;
  return true;
}

// The byte-by-byte refill: stuffed zeros, markers and the end of the data. Returns the buffer
// with at least 57 bits; after a marker, and at the end of the data, zero bits follow, counted as
// missing.
[[gnu::noinline]] Bits refillByBytes(Bits b, Source& source) {
  while (b.count <= 56) {
    if (source.marker != 0 || b.pos >= source.size) {
      source.missingBits += 64 - b.count;
      source.wordLimit = 0;
      b.count = 64;
      break;
    }
    if (b.pos + 8 <= source.wordLimit && takeWord(b, source.data)) continue;
    const Ipp8u byte = source.data[b.pos];
    if (byte != 0xFF) {
      b.bits |= static_cast<std::uint64_t>(byte) << (56 - b.count);
      b.count += 8;
      ++b.pos;
    } else if (b.pos + 1 >= source.size) {
      // A 0xFF as the last byte: its marker code is not in the data.
      source.marker = 0xFF;
      b.pos = source.size;
    } else if (source.data[b.pos + 1] == 0x00) {
      b.bits |= std::uint64_t{0xFF} << (56 - b.count);
      b.count += 8;
      b.pos += 2;
    } else {
      source.marker = source.data[b.pos + 1];
      b.pos += 2;
    }
  }
  return b;
}

// (code length << 8) | symbol of a code longer than the look-ahead table covers, 0 when the bits
// match no code (T.81 F.2.2.3). `bits` holds at least 16 bits.
[[gnu::noinline]] unsigned decodeLongCode(const IppiDecodeHuffmanSpec& table, std::uint64_t bits) {
  for (int length = IppiDecodeHuffmanSpec::kLookaheadBits + 1; length <= kMaxCodeLength; ++length) {
    const auto code = static_cast<std::int32_t>(bits >> (64 - length));
    if (code <= table.maxCode[length]) {
      return static_cast<unsigned>(length << 8) | table.values[code + table.valueOffset[length]];
    }
  }
  return 0;
}

// Decodes codes and values from the bit buffer. Lives in registers: every member function is
// inlined into the call's one function, and only the rare byte-by-byte refill leaves it.
class BitReader {
 public:
  BitReader(Source& source, int position, const IppiDecodeHuffmanState& state)
      : source_(source), b_{state.bits, state.count, position} {}

  // At least bitCount (up to 57) bits in the buffer. The common case loads one word.
  ROVOVEZ_HOT_INLINE void ensure(int bitCount) {
    if (b_.count >= bitCount) return;
    if (b_.pos + 8 <= source_.wordLimit && takeWord(b_, source_.data)) return;
    b_ = refillByBytes(b_, source_);
  }

  ROVOVEZ_HOT_INLINE unsigned peek(int n) const { return static_cast<unsigned>(b_.bits >> (64 - n)); }
  ROVOVEZ_HOT_INLINE void skip(int n) {
    b_.bits <<= n;
    b_.count -= n;
  }
  // n from 1 to 16; the caller has ensured the bits.
  ROVOVEZ_HOT_INLINE int take(int n) {
    const int value = static_cast<int>(peek(n));
    skip(n);
    return value;
  }
  ROVOVEZ_HOT_INLINE int takeBit() { return take(1); }

  // The next symbol, -1 when the bits match no code of the table; the caller has ensured 16 bits.
  ROVOVEZ_HOT_INLINE int decode(const IppiDecodeHuffmanSpec& table) {
    unsigned entry = table.lookahead[peek(IppiDecodeHuffmanSpec::kLookaheadBits)];
    if (entry == 0) {
      entry = decodeLongCode(table, b_.bits);
      if (entry == 0) return -1;
    }
    skip(static_cast<int>(entry >> 8));
    return static_cast<int>(entry & 0xFF);
  }

  ROVOVEZ_HOT_INLINE int receiveExtend(int s) { return extend(take(s), s); }

  // The table's fast entry for the next bits; the caller has ensured 16 of them.
  ROVOVEZ_HOT_INLINE std::int32_t fastEntry(const IppiDecodeHuffmanSpec& table) const {
    return table.fast[peek(IppiDecodeHuffmanSpec::kFastBits)];
  }

  // Writes the position and the real bits left back (the zero bits after the data are made anew
  // by every call). A call that needed bits beyond the data fails when the data simply ended, and
  // completes the block from zero bits with a warning when a marker ended it.
  ROVOVEZ_HOT_INLINE IppStatus finish(IppStatus status, int* position, int* marker, IppiDecodeHuffmanState& state) const {
    *position = b_.pos;
    *marker = source_.marker;
    const int missing = source_.missingBits;
    const bool overran = b_.count < missing;
    state.bits = overran ? 0 : b_.bits;
    state.count = overran ? 0 : b_.count - missing;
    if (status != ippStsNoErr || !overran) return status;
    return source_.marker != 0 ? ippStsJPEGMarkerWarn : ippStsJPEGOutOfBufErr;
  }

 private:
  Source& source_;
  Bits b_;
};

constexpr int kMaxDcCategory = 15;
constexpr int kMaxPointTransform = 13;

IppStatus checkCall(const Ipp8u* pSrc, int nSrcLenBytes, const int* pSrcCurrPos, const void* pDst,
                    const int* pMarker, const IppiDecodeHuffmanState* pState) {
  if (pSrc == nullptr || pSrcCurrPos == nullptr || pDst == nullptr || pMarker == nullptr || pState == nullptr) {
    return ippStsNullPtrErr;
  }
  if (nSrcLenBytes < 0 || *pSrcCurrPos < 0 || *pSrcCurrPos > nSrcLenBytes) return ippStsSizeErr;
  return ippStsNoErr;
}

// The source of one call, its word loads stopping at the end of the data or at once when a
// marker is pending.
Source sourceOf(const Ipp8u* pSrc, int nSrcLenBytes, const int* pMarker) {
  return Source{pSrc, nSrcLenBytes, *pMarker != 0 ? 0 : nSrcLenBytes, *pMarker, 0};
}

IppStatus checkBand(int ss, int se, int al) {
  if (ss < 1 || se > 63 || ss > se || al < 0 || al > kMaxPointTransform) return ippStsJPEGDCTRangeErr;
  return ippStsNoErr;
}

// The DC difference of one block, or an error status in `status`. A DC category is an AC
// symbol with a zero run, so the fast entries serve both; category 0 reads as end of block.
ROVOVEZ_HOT_INLINE int decodeDcDifference(BitReader& reader, const IppiDecodeHuffmanSpec& table, IppStatus& status) {
  reader.ensure(31);
  const std::int32_t entry = reader.fastEntry(table);
  if (entry != 0 && fastRun(entry) == 0) {
    reader.skip(entry & 15);
    return (entry & IppiDecodeHuffmanSpec::kEndOfBlock) != 0 ? 0 : fastValue(entry);
  }
  const int category = reader.decode(table);
  if (category < 0) {
    status = ippStsJPEGHuffCodeErr;
    return 0;
  }
  if (category > kMaxDcCategory) {
    status = ippStsJPEGDCTRangeErr;
    return 0;
  }
  if (category == 0) return 0;
  return reader.receiveExtend(category);
}

// The next (zero run, magnitude category) symbol of an AC table; false when no code matches.
ROVOVEZ_HOT_INLINE bool decodeRunCategory(BitReader& reader, const IppiDecodeHuffmanSpec& ac, int& run, int& category) {
  const int symbol = reader.decode(ac);
  if (symbol < 0) return false;
  run = symbol >> 4;
  category = symbol & 15;
  return true;
}

Ipp16s scaled(int value, int al) { return static_cast<Ipp16s>(value * (1 << al)); }

// Eight vector stores, written out: a memset of this size (or a loop the compiler takes for
// one) becomes a string instruction, whose start-up alone costs more than a sparse block's codes.
ROVOVEZ_HOT_INLINE void clearBlock(Ipp16s* block) {
  const __m128i zero = _mm_setzero_si128();
  auto* rows = reinterpret_cast<__m128i*>(block);
  _mm_storeu_si128(rows + 0, zero);
  _mm_storeu_si128(rows + 1, zero);
  _mm_storeu_si128(rows + 2, zero);
  _mm_storeu_si128(rows + 3, zero);
  _mm_storeu_si128(rows + 4, zero);
  _mm_storeu_si128(rows + 5, zero);
  _mm_storeu_si128(rows + 6, zero);
  _mm_storeu_si128(rows + 7, zero);
}

ROVOVEZ_HOT_INLINE IppStatus decodeSequentialBlock(BitReader& reader, Ipp16s* block, Ipp16s* lastDc,
                                           const IppiDecodeHuffmanSpec& dc, const IppiDecodeHuffmanSpec& ac) {
  clearBlock(block);
  IppStatus status = ippStsNoErr;
  const int difference = decodeDcDifference(reader, dc, status);
  if (status != ippStsNoErr) return status;
  *lastDc = static_cast<Ipp16s>(*lastDc + difference);
  block[0] = *lastDc;
  for (int k = 1; k < 64; ++k) {
    // A code and its value bits: at most 16 + 15.
    reader.ensure(31);
    if (const std::int32_t entry = reader.fastEntry(ac); entry != 0) {
      reader.skip(entry & 15);
      if ((entry & IppiDecodeHuffmanSpec::kEndOfBlock) != 0) break;
      // Sixteen zeros come as a run of 15 before a zero value.
      k += fastRun(entry);
      if (k > 63) return ippStsJPEGDCTRangeErr;
      block[primitives::kZigzagToNatural[k]] = static_cast<Ipp16s>(fastValue(entry));
      continue;
    }
    int run = 0;
    int category = 0;
    if (!decodeRunCategory(reader, ac, run, category)) return ippStsJPEGHuffCodeErr;
    if (category == 0) {
      if (run != 15) break;  // end of block
      k += 15;               // sixteen zeros, the last of them at k
      if (k > 63) return ippStsJPEGDCTRangeErr;
      continue;
    }
    k += run;
    if (k > 63) return ippStsJPEGDCTRangeErr;
    block[primitives::kZigzagToNatural[k]] = static_cast<Ipp16s>(reader.receiveExtend(category));
  }
  return ippStsNoErr;
}

ROVOVEZ_HOT_INLINE IppStatus decodeAcFirst(BitReader& reader, IppiDecodeHuffmanState& state, Ipp16s* block, int ss, int se,
                                   int al, const IppiDecodeHuffmanSpec& ac) {
  if (state.endOfBandRun > 0) {
    --state.endOfBandRun;
    return ippStsNoErr;
  }
  for (int k = ss; k <= se; ++k) {
    reader.ensure(31);
    if (const std::int32_t entry = reader.fastEntry(ac); entry != 0) {
      reader.skip(entry & 15);
      if ((entry & IppiDecodeHuffmanSpec::kEndOfBlock) != 0) break;  // a run of one band: this block
      k += fastRun(entry);
      if (k > se) return ippStsJPEGDCTRangeErr;
      if (const int value = fastValue(entry); value != 0) block[primitives::kZigzagToNatural[k]] = scaled(value, al);
      continue;
    }
    int run = 0;
    int category = 0;
    if (!decodeRunCategory(reader, ac, run, category)) return ippStsJPEGHuffCodeErr;
    if (category == 0) {
      if (run == 15) {
        k += 15;
        if (k > se) return ippStsJPEGDCTRangeErr;
        continue;
      }
      // End of band: this block and (2^run - 1 + the next run bits) more.
      int blocks = 1 << run;
      if (run > 0) blocks += reader.take(run);
      state.endOfBandRun = blocks - 1;
      break;
    }
    k += run;
    if (k > se) return ippStsJPEGDCTRangeErr;
    block[primitives::kZigzagToNatural[k]] = scaled(reader.receiveExtend(category), al);
  }
  return ippStsNoErr;
}

// Bit k set for each coefficient at zig-zag positions first to last (1 <= first <= last <= 63)
// that is not zero. The zero test runs on eight coefficients at once; real blocks hold few
// non-zero ones, so the reordering into zig-zag positions visits only those.
std::uint64_t nonZeroInBand(const Ipp16s* block, int first, int last) {
  std::uint64_t natural = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    // 0xFF for each zero coefficient, packed to one byte each.
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
    natural |= static_cast<std::uint64_t>(~_mm_movemask_epi8(zeros) & 0xFFFF) << i;
  }
  std::uint64_t mask = 0;
  for (; natural != 0; natural &= natural - 1) {
    mask |= std::uint64_t{1} << primitives::kNaturalToZigzag[__builtin_ctzll(natural)];
  }
  return mask & bandMask(first, last);
}

// A correction bit for each coefficient of `positions` (zig-zag bits), in order: a set bit moves
// the coefficient away from zero by 2^al, unless that bit of it is already set.
ROVOVEZ_HOT_INLINE void refineNonZero(BitReader& reader, Ipp16s* block, std::uint64_t positions, int al) {
  const int bit = 1 << al;
  for (; positions != 0; positions &= positions - 1) {
    reader.ensure(1);
    if (reader.takeBit() == 0) continue;
    Ipp16s& coefficient = block[primitives::kZigzagToNatural[__builtin_ctzll(positions)]];
    if ((coefficient & bit) != 0) continue;
    coefficient = static_cast<Ipp16s>(coefficient >= 0 ? coefficient + bit : coefficient - bit);
  }
}

// T.81 G.1.2.3: new coefficients of magnitude 2^al, and one correction bit for every coefficient
// of the band that is already non-zero, up to the new one or the end of the band. The non-zero
// coefficients are kept as a mask in zig-zag order, so that a run of zeros is found by counting
// bits, not by stepping through the coefficients.
ROVOVEZ_HOT_INLINE IppStatus decodeAcRefine(BitReader& reader, IppiDecodeHuffmanState& state, Ipp16s* block, int ss, int se,
                                    int al, const IppiDecodeHuffmanSpec& ac) {
  const std::uint64_t nonZero = nonZeroInBand(block, ss, se);
  int k = ss;
  if (state.endOfBandRun == 0) {
    while (k <= se) {
      // A code and a sign bit, or a code and an end-of-band run's bits.
      reader.ensure(31);
      int run = 0;
      int category = 0;
      if (!decodeRunCategory(reader, ac, run, category)) return ippStsJPEGHuffCodeErr;
      int newValue = 0;
      if (category != 0) {
        if (category != 1) return ippStsJPEGDCTRangeErr;
        newValue = reader.takeBit() != 0 ? (1 << al) : -(1 << al);
      } else if (run != 15) {
        int blocks = 1 << run;
        if (run > 0) blocks += reader.take(run);
        state.endOfBandRun = blocks;
        break;  // the rest of this block is refined below
      }
      // Skip `run` zero coefficients (refining the non-zero ones on the way); a new value goes
      // to the zero coefficient after them, a run of sixteen zeros ends on the sixteenth.
      std::uint64_t zeros = ~nonZero & bandMask(k, se);
      for (int i = 0; i < run && zeros != 0; ++i) zeros &= zeros - 1;
      if (zeros == 0) {
        // The band ends first.
        refineNonZero(reader, block, nonZero & bandMask(k, se), al);
        if (newValue != 0) return ippStsJPEGDCTRangeErr;
        k = se + 1;
        break;
      }
      const int target = __builtin_ctzll(zeros);
      if (target > k) refineNonZero(reader, block, nonZero & bandMask(k, target - 1), al);
      if (newValue != 0) block[primitives::kZigzagToNatural[target]] = static_cast<Ipp16s>(newValue);
      k = target + 1;
    }
  }
  if (state.endOfBandRun > 0) {
    // Inside an end-of-band run only the coefficients already non-zero take a bit, in order.
    if (k <= se) refineNonZero(reader, block, nonZero & bandMask(k, se), al);
    --state.endOfBandRun;
  }
  return ippStsNoErr;
}

// Fills the fast entries of every bit pattern that starts with `code`.
void addFastEntries(IppiDecodeHuffmanSpec& table, int code, int length, int symbol) {
  const int run = symbol >> 4;
  const int category = symbol & 15;
  const int spare = IppiDecodeHuffmanSpec::kFastBits - length;
  for (int rest = 0; rest < (1 << spare); ++rest) {
    std::int32_t entry = 0;
    if (category == 0) {
      if (run == 0) entry = IppiDecodeHuffmanSpec::kEndOfBlock | length;
      if (run == 15) entry = (15 << 4) | length;
    } else if (category <= spare) {
      const int value = extend(rest >> (spare - category), category);
      entry = value * 65536 + ((run << 4) | (length + category));
    }
    table.fast[(code << spare) | rest] = entry;
  }
}

}  // namespace

IppStatus ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(const Ipp8u* pListBits, const Ipp8u* pListVals,
                                                 IppiDecodeHuffmanSpec** ppDecHuffSpec) {
  if (pListBits == nullptr || pListVals == nullptr || ppDecHuffSpec == nullptr) return ippStsNullPtrErr;
  *ppDecHuffSpec = nullptr;
  int total = 0;
  for (int i = 0; i < kMaxCodeLength; ++i) total += pListBits[i];
  if (total > 256) return ippStsJPEGHuffTableErr;

  auto* table = newCleared<IppiDecodeHuffmanSpec>();
  if (table == nullptr) return ippStsMemAllocErr;
  std::memcpy(table->values, pListVals, static_cast<std::size_t>(total));
  // Canonical codes (T.81 C.2): consecutive within a length, doubled at each longer length. A
  // length whose codes reach the all-ones pattern overflows the code space T.81 allows.
  std::int32_t code = 0;
  int index = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    const int count = pListBits[length - 1];
    if (code + count >= (1 << length)) {
      std::free(table);
      return ippStsJPEGHuffTableErr;
    }
    table->valueOffset[length] = index - code;
    table->maxCode[length] = count > 0 ? code + count - 1 : -1;
    for (int i = 0; i < count; ++i, ++code, ++index) {
      if (length <= IppiDecodeHuffmanSpec::kFastBits) addFastEntries(*table, code, length, table->values[index]);
      if (length <= IppiDecodeHuffmanSpec::kLookaheadBits) {
        const int spare = IppiDecodeHuffmanSpec::kLookaheadBits - length;
        const auto entry = static_cast<std::uint16_t>((length << 8) | table->values[index]);
        for (int fill = 0; fill < (1 << spare); ++fill) table->lookahead[(code << spare) | fill] = entry;
      }
    }
    code <<= 1;
  }
  *ppDecHuffSpec = table;
  return ippStsNoErr;
}

IppStatus ippiDecodeHuffmanSpecFree_JPEG_8u(IppiDecodeHuffmanSpec* pDecHuffSpec) {
  if (pDecHuffSpec == nullptr) return ippStsNullPtrErr;
  std::free(pDecHuffSpec);
  return ippStsNoErr;
}

IppStatus ippiDecodeHuffmanStateInitAlloc_JPEG_8u(IppiDecodeHuffmanState** ppState) {
  if (ppState == nullptr) return ippStsNullPtrErr;
  *ppState = newCleared<IppiDecodeHuffmanState>();
  return *ppState == nullptr ? ippStsMemAllocErr : ippStsNoErr;
}

IppStatus ippiDecodeHuffmanStateInit_JPEG_8u(IppiDecodeHuffmanState* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  *pState = IppiDecodeHuffmanState{};
  return ippStsNoErr;
}

IppStatus ippiDecodeHuffmanStateFree_JPEG_8u(IppiDecodeHuffmanState* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  std::free(pState);
  return ippStsNoErr;
}

IppStatus ippiDecodeHuffman8x8_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos, Ipp16s* pDst,
                                             Ipp16s* pLastDC, int* pMarker, const IppiDecodeHuffmanSpec* pDcTable,
                                             const IppiDecodeHuffmanSpec* pAcTable,
                                             IppiDecodeHuffmanState* pDecHuffState) {
  if (const IppStatus status = checkCall(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, pDecHuffState);
      status != ippStsNoErr) {
    return status;
  }
  if (pLastDC == nullptr || pDcTable == nullptr || pAcTable == nullptr) return ippStsNullPtrErr;
  Source source = sourceOf(pSrc, nSrcLenBytes, pMarker);
  BitReader reader(source, *pSrcCurrPos, *pDecHuffState);
  return reader.finish(decodeSequentialBlock(reader, pDst, pLastDC, *pDcTable, *pAcTable), pSrcCurrPos, pMarker,
                       *pDecHuffState);
}

IppStatus ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                     Ipp16s* pDst, Ipp16s* pLastDC, int* pMarker, int Al,
                                                     const IppiDecodeHuffmanSpec* pDcTable,
                                                     IppiDecodeHuffmanState* pDecHuffState) {
  if (const IppStatus status = checkCall(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, pDecHuffState);
      status != ippStsNoErr) {
    return status;
  }
  if (pLastDC == nullptr || pDcTable == nullptr) return ippStsNullPtrErr;
  if (Al < 0 || Al > kMaxPointTransform) return ippStsJPEGDCTRangeErr;
  Source source = sourceOf(pSrc, nSrcLenBytes, pMarker);
  BitReader reader(source, *pSrcCurrPos, *pDecHuffState);
  IppStatus status = ippStsNoErr;
  const int difference = decodeDcDifference(reader, *pDcTable, status);
  if (status == ippStsNoErr) {
    *pLastDC = static_cast<Ipp16s>(*pLastDC + difference);
    pDst[0] = scaled(*pLastDC, Al);
  }
  return reader.finish(status, pSrcCurrPos, pMarker, *pDecHuffState);
}

IppStatus ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                      Ipp16s* pDst, int* pMarker, int Al,
                                                      IppiDecodeHuffmanState* pDecHuffState) {
  if (const IppStatus status = checkCall(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, pDecHuffState);
      status != ippStsNoErr) {
    return status;
  }
  if (Al < 0 || Al > kMaxPointTransform) return ippStsJPEGDCTRangeErr;
  Source source = sourceOf(pSrc, nSrcLenBytes, pMarker);
  BitReader reader(source, *pSrcCurrPos, *pDecHuffState);
  reader.ensure(1);
  if (reader.takeBit() != 0) pDst[0] = static_cast<Ipp16s>(pDst[0] | (1 << Al));
  return reader.finish(ippStsNoErr, pSrcCurrPos, pMarker, *pDecHuffState);
}

namespace {

// The checks and the bit reader around a band decoder, which is inlined into each entry point.
template <class BandDecoder>
ROVOVEZ_HOT_INLINE IppStatus decodeAcBand(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos, Ipp16s* pDst, int* pMarker, int ss,
                       int se, int al, const IppiDecodeHuffmanSpec* pAcTable, IppiDecodeHuffmanState* pState,
                       BandDecoder decodeBand) {
  if (const IppStatus status = checkCall(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, pState);
      status != ippStsNoErr) {
    return status;
  }
  if (pAcTable == nullptr) return ippStsNullPtrErr;
  if (const IppStatus status = checkBand(ss, se, al); status != ippStsNoErr) return status;
  Source source = sourceOf(pSrc, nSrcLenBytes, pMarker);
  BitReader reader(source, *pSrcCurrPos, *pState);
  return reader.finish(decodeBand(reader, *pState, pDst, ss, se, al, *pAcTable), pSrcCurrPos, pMarker, *pState);
}

}  // namespace

IppStatus ippiDecodeHuffman8x8_ACFirst_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                     Ipp16s* pDst, int* pMarker, int Ss, int Se, int Al,
                                                     const IppiDecodeHuffmanSpec* pAcTable,
                                                     IppiDecodeHuffmanState* pDecHuffState) {
  return decodeAcBand(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, Ss, Se, Al, pAcTable, pDecHuffState,
                      [](BitReader& reader, IppiDecodeHuffmanState& state, Ipp16s* block, int ss, int se, int al,
                         const IppiDecodeHuffmanSpec& ac) { return decodeAcFirst(reader, state, block, ss, se, al, ac); });
}

IppStatus ippiDecodeHuffman8x8_ACRefine_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                      Ipp16s* pDst, int* pMarker, int Ss, int Se, int Al,
                                                      const IppiDecodeHuffmanSpec* pAcTable,
                                                      IppiDecodeHuffmanState* pDecHuffState) {
  return decodeAcBand(pSrc, nSrcLenBytes, pSrcCurrPos, pDst, pMarker, Ss, Se, Al, pAcTable, pDecHuffState,
                      [](BitReader& reader, IppiDecodeHuffmanState& state, Ipp16s* block, int ss, int se, int al,
                         const IppiDecodeHuffmanSpec& ac) { return decodeAcRefine(reader, state, block, ss, se, al, ac); });
}
