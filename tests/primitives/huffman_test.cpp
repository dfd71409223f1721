// Huffman decoding of hand-built bit streams: the encoder side below builds canonical codes from
// the same DHT counts and writes the bits MSB first with the byte stuffing of T.81.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/primitives/ipp_jpeg.h"

namespace {

struct Code {
  std::uint32_t bits;
  int length;
};

// A DHT table: counts per length and the symbols in order.
struct TableDefinition {
  std::array<Ipp8u, 16> counts{};
  std::vector<Ipp8u> symbols;

  std::map<int, Code> codes() const {
    std::map<int, Code> result;
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int length = 1; length <= 16; ++length) {
      for (int i = 0; i < counts[length - 1]; ++i) result[symbols[index++]] = {code++, length};
      code <<= 1;
    }
    return result;
  }
};

struct SpecDeleter {
  void operator()(IppiDecodeHuffmanSpec* spec) const { ippiDecodeHuffmanSpecFree_JPEG_8u(spec); }
};
using SpecPtr = std::unique_ptr<IppiDecodeHuffmanSpec, SpecDeleter>;

SpecPtr buildSpec(const TableDefinition& table) {
  std::array<Ipp8u, 256> values{};
  std::copy(table.symbols.begin(), table.symbols.end(), values.begin());
  IppiDecodeHuffmanSpec* spec = nullptr;
  EXPECT_EQ(ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(table.counts.data(), values.data(), &spec), ippStsNoErr);
  return SpecPtr(spec);
}

class BitWriter {
 public:
  void put(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) putBit((value >> i) & 1);
  }
  void putCode(const TableDefinition& table, int symbol) {
    const Code code = table.codes().at(symbol);
    put(code.bits, code.length);
  }
  // Magnitude category and value bits of T.81 F.1.2.1.
  void putValue(int value) {
    const int category = categoryOf(value);
    put(static_cast<std::uint32_t>(value < 0 ? value + (1 << category) - 1 : value), category);
  }
  static int categoryOf(int value) {
    int magnitude = value < 0 ? -value : value;
    int category = 0;
    while (magnitude != 0) {
      ++category;
      magnitude >>= 1;
    }
    return category;
  }
  // Pads the last byte with ones, as encoders do.
  std::vector<Ipp8u> finish() {
    while (filled_ != 0) putBit(1);
    return bytes_;
  }

 private:
  void putBit(std::uint32_t bit) {
    current_ = static_cast<Ipp8u>((current_ << 1) | bit);
    if (++filled_ == 8) {
      bytes_.push_back(current_);
      if (current_ == 0xFF) bytes_.push_back(0x00);
      current_ = 0;
      filled_ = 0;
    }
  }
  std::vector<Ipp8u> bytes_;
  Ipp8u current_ = 0;
  int filled_ = 0;
};

// A DC table of categories 0 to 11 with the code lengths of the usual luminance table.
TableDefinition dcTable() {
  TableDefinition t;
  t.counts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  t.symbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  return t;
}

// An AC table with one code of every length from 1 to 16; the 16-bit code is 1111111111111110,
// so streams with it hold 0xFF bytes that need stuffing.
TableDefinition everyLengthAcTable() {
  TableDefinition t;
  t.counts.fill(1);
  t.symbols = {0x01, 0x00, 0x02, 0x11, 0x03, 0x21, 0xF0, 0x04, 0x31, 0x05, 0x12, 0x41, 0x06, 0x13, 0x51, 0x0A};
  return t;
}

// Entropy decoding state and the arguments every Huffman call shares.
class HuffmanStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ippiDecodeHuffmanStateInitAlloc_JPEG_8u(&state_), ippStsNoErr); }
  void TearDown() override { ippiDecodeHuffmanStateFree_JPEG_8u(state_); }

  // The data lives in a buffer of exactly its size, so that the sanitizer build catches a read
  // past the end.
  void setData(const std::vector<Ipp8u>& bytes) {
    data_ = std::make_unique<Ipp8u[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.get());
    size_ = static_cast<int>(bytes.size());
    position_ = 0;
    marker_ = 0;
    ippiDecodeHuffmanStateInit_JPEG_8u(state_);
  }

  IppStatus decodeBlock(std::array<Ipp16s, 64>& block, Ipp16s& lastDc, const IppiDecodeHuffmanSpec* dc,
                        const IppiDecodeHuffmanSpec* ac) {
    return ippiDecodeHuffman8x8_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &lastDc, &marker_, dc, ac,
                                              state_);
  }
  IppStatus acFirst(std::array<Ipp16s, 64>& block, int ss, int se, int al, const IppiDecodeHuffmanSpec* ac) {
    return ippiDecodeHuffman8x8_ACFirst_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &marker_, ss, se,
                                                      al, ac, state_);
  }
  IppStatus acRefine(std::array<Ipp16s, 64>& block, int ss, int se, int al, const IppiDecodeHuffmanSpec* ac) {
    return ippiDecodeHuffman8x8_ACRefine_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &marker_, ss, se,
                                                       al, ac, state_);
  }

  IppiDecodeHuffmanState* state_ = nullptr;
  std::unique_ptr<Ipp8u[]> data_;
  int size_ = 0;
  int position_ = 0;
  int marker_ = 0;
};

// A stream coded with the DC table and the every-length AC table.
class SequentialStream : public HuffmanStream {
 protected:
  const TableDefinition dc = dcTable();
  const TableDefinition ac = everyLengthAcTable();
  const SpecPtr dcSpec = buildSpec(dc);
  const SpecPtr acSpec = buildSpec(ac);

  IppStatus decodeBlock(std::array<Ipp16s, 64>& block, Ipp16s& lastDc) {
    return HuffmanStream::decodeBlock(block, lastDc, dcSpec.get(), acSpec.get());
  }
};

// Natural-order index of zig-zag position k (T.81 figure A.6).
int natural(int k) {
  static const int order[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  return order[k];
}

using RunValues = std::vector<std::pair<int, int>>;  // (zero run, value); (15, 0) is sixteen zeros

// Writes one sequential block and returns the coefficients a decoder must produce from it.
std::array<Ipp16s, 64> writeSequentialBlock(BitWriter& w, const TableDefinition& dc, const TableDefinition& ac,
                                            int dc_value, const RunValues& runValues) {
  std::array<Ipp16s, 64> expected{};
  expected[0] = static_cast<Ipp16s>(dc_value);
  w.putCode(dc, BitWriter::categoryOf(dc_value));
  w.putValue(dc_value);
  int k = 1;
  for (const auto& [run, value] : runValues) {
    w.putCode(ac, (run << 4) | BitWriter::categoryOf(value));
    w.putValue(value);
    k += run;
    if (value != 0) expected[natural(k)] = static_cast<Ipp16s>(value);
    ++k;
  }
  if (k <= 63) w.putCode(ac, 0x00);
  return expected;
}

TEST_F(SequentialStream, SequentialBlocksUseCodesOfEveryLengthUnstuffAndEndExactlyAtTheData) {
  // Every AC symbol of the table, so every code length from 1 to 16, and EOB.
  const RunValues first = {{0, 1},  {0, -3}, {1, 1},  {0, 7},  {2, -1}, {0, 15}, {1, 2},  {3, 1}, {0, 31},
                           {1, 3},  {4, -1}, {0, 63}, {15, 0}, {1, -7}, {5, 1},  {0, 1000}};
  BitWriter w;
  std::array<Ipp16s, 64> expectedFirst = writeSequentialBlock(w, dc, ac, -37, first);
  std::array<Ipp16s, 64> expectedSecond = writeSequentialBlock(w, dc, ac, 5, {{0, -1000}});
  const std::vector<Ipp8u> bytes = w.finish();
  ASSERT_NE(std::find(bytes.begin(), bytes.end(), 0xFF), bytes.end()) << "the stream must exercise stuffing";
  setData(bytes);

  Ipp16s lastDc = 100;
  std::array<Ipp16s, 64> block;
  block.fill(99);  // every coefficient must be written
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsNoErr);
  expectedFirst[0] = 63;  // 100 - 37
  EXPECT_EQ(block, expectedFirst);
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsNoErr);
  expectedSecond[0] = 68;
  EXPECT_EQ(block, expectedSecond);
  EXPECT_EQ(position_, size_);
  EXPECT_EQ(marker_, 0);

  // Only the padding is left: a further block runs out of data.
  EXPECT_EQ(decodeBlock(block, lastDc), ippStsJPEGOutOfBufErr);
  EXPECT_LE(position_, size_);
}

TEST_F(SequentialStream, StopsAtAMarkerAndDecodesZeroBitsAfterIt) {
  BitWriter w;
  const std::array<Ipp16s, 64> expected = writeSequentialBlock(w, dc, ac, 3, {{0, 2}, {2, -1}});
  std::vector<Ipp8u> bytes = w.finish();
  const int markerAt = static_cast<int>(bytes.size());
  // A restart marker, then bytes that must not be taken as entropy-coded data.
  for (Ipp8u b : {0xFF, 0xD3, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}) bytes.push_back(b);
  setData(bytes);

  Ipp16s lastDc = 0;
  std::array<Ipp16s, 64> block;
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsNoErr);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(marker_, 0xD3);
  EXPECT_EQ(position_, markerAt + 2) << "the position stands after the marker code";

  // Past the marker the scan goes on without taking any byte, and says that the block was made
  // of bits the data does not hold.
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsJPEGMarkerWarn);
  EXPECT_EQ(position_, markerAt + 2);
  EXPECT_EQ(marker_, 0xD3);
}

TEST_F(SequentialStream, ReadsZeroBitsAfterAMarker) {
  setData({0xFF, 0xD9, 0x55, 0x55});
  // Zero bits: DC category 0 (code 00), then AC symbol 0x01 (code 0) with the value bit 0,
  // which is -1, until the block is full.
  Ipp16s lastDc = 3;
  std::array<Ipp16s, 64> block;
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsJPEGMarkerWarn);
  EXPECT_EQ(marker_, 0xD9);
  EXPECT_EQ(position_, 2);
  EXPECT_EQ(block[0], 3);
  for (int k = 1; k < 64; ++k) EXPECT_EQ(block[natural(k)], -1) << k;
}

TEST_F(SequentialStream, ReportsAMarkerWithoutItsCodeAtTheEndOfTheData) {
  BitWriter w;
  writeSequentialBlock(w, dc, ac, 0, {});
  std::vector<Ipp8u> bytes = w.finish();
  bytes.push_back(0xFF);
  setData(bytes);
  Ipp16s lastDc = 0;
  std::array<Ipp16s, 64> block;
  ASSERT_EQ(decodeBlock(block, lastDc), ippStsNoErr);
  EXPECT_EQ(marker_, 0xFF);
  EXPECT_EQ(position_, size_);
}

TEST_F(SequentialStream, RefusesCorruptData) {
  struct Case {
    const char* what;
    std::function<void(BitWriter&)> write;
    IppStatus expected;
  };
  const std::vector<Case> cases = {
      // Sixteen ones are no code of the AC table (its longest code ends in 0).
      {"no such code", [&](BitWriter& w) { w.putCode(dc, 0); w.put(0xFFFF, 16); }, ippStsJPEGHuffCodeErr},
      // Four runs of sixteen zeros leave the block (coefficients 1 to 64).
      {"run past the block",
       [&](BitWriter& w) {
         w.putCode(dc, 0);
         for (int i = 0; i < 4; ++i) w.putCode(ac, 0xF0);
       },
       ippStsJPEGDCTRangeErr},
      {"coefficient past the block",
       [&](BitWriter& w) {
         w.putCode(dc, 0);
         for (int i = 0; i < 3; ++i) w.putCode(ac, 0xF0);
         w.putCode(ac, 0x51);  // 48 + 5 zeros, then a value at 64
         w.put(1, 1);
         w.putCode(ac, 0x51);
         w.put(1, 1);
         w.putCode(ac, 0x51);
         w.put(1, 1);
       },
       ippStsJPEGDCTRangeErr},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.write(w);
    std::vector<Ipp8u> bytes = w.finish();
    for (Ipp8u b : {0xFF, 0xD9}) bytes.push_back(b);
    setData(bytes);
    Ipp16s lastDc = 0;
    std::array<Ipp16s, 64> block;
    EXPECT_EQ(decodeBlock(block, lastDc), c.expected) << c.what;
  }
}

TEST_F(HuffmanStream, ProgressiveDcScansPredictShiftAndRefine) {
  const TableDefinition dc = dcTable();
  const SpecPtr dcSpec = buildSpec(dc);
  BitWriter w;
  for (int difference : {12, -5}) {
    w.putCode(dc, BitWriter::categoryOf(difference));
    w.putValue(difference);
  }
  const std::vector<Ipp8u> firstScan = w.finish();
  setData(firstScan);
  std::array<std::array<Ipp16s, 64>, 2> blocks{};
  Ipp16s lastDc = 0;
  for (auto& block : blocks) {
    ASSERT_EQ(ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &lastDc,
                                                         &marker_, 1, dcSpec.get(), state_),
              ippStsNoErr);
  }
  EXPECT_EQ(blocks[0][0], 24);  // 12 << 1
  EXPECT_EQ(blocks[1][0], 14);  // (12 - 5) << 1
  EXPECT_EQ(lastDc, 7);

  BitWriter refine;
  refine.put(0b10, 2);
  setData(refine.finish());
  for (auto& block : blocks) {
    ASSERT_EQ(ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &marker_, 0,
                                                          state_),
              ippStsNoErr);
  }
  EXPECT_EQ(blocks[0][0], 25);
  EXPECT_EQ(blocks[1][0], 14);
}

// An AC table for progressive scans: values, zero runs and end-of-band runs.
TableDefinition progressiveAcTable() {
  TableDefinition t;
  t.counts = {0, 2, 2, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  t.symbols = {0x01, 0x00, 0x11, 0x10, 0x02, 0x20, 0x21, 0xF0, 0x31};
  return t;
}

TEST_F(HuffmanStream, AcFirstScanCarriesTheEndOfBandRunAcrossBlocks) {
  const TableDefinition ac = progressiveAcTable();
  const SpecPtr acSpec = buildSpec(ac);
  BitWriter w;
  // Block 0: coefficient 1 = 1, coefficient 3 = -2, then EOB run 1 (symbol 0x10, bit 1): this
  // block and two more end their band here. Block 3: coefficient 2 = 1, EOB.
  w.putCode(ac, 0x01);
  w.putValue(1);
  w.putCode(ac, 0x11);
  w.putValue(-1);
  w.putCode(ac, 0x10);
  w.put(1, 1);
  w.putCode(ac, 0x11);
  w.putValue(1);
  w.putCode(ac, 0x00);
  setData(w.finish());

  std::array<std::array<Ipp16s, 64>, 4> blocks{};
  blocks[1][natural(5)] = 77;  // an earlier scan's coefficient outside the band stays
  const int al = 1;
  for (auto& block : blocks) ASSERT_EQ(acFirst(block, 1, 5, al, acSpec.get()), ippStsNoErr);
  EXPECT_EQ(blocks[0][natural(1)], 2);   // 1 << al
  EXPECT_EQ(blocks[0][natural(3)], -2);  // -1 << al, after a run of one zero
  EXPECT_EQ(blocks[1], (std::array<Ipp16s, 64>{[] {
              std::array<Ipp16s, 64> b{};
              b[natural(5)] = 77;
              return b;
            }()}));
  EXPECT_EQ(blocks[2], (std::array<Ipp16s, 64>{}));
  EXPECT_EQ(blocks[3][natural(2)], 2);
  EXPECT_EQ(std::count_if(blocks[3].begin(), blocks[3].end(), [](Ipp16s c) { return c != 0; }), 1);
}

TEST_F(HuffmanStream, AcRefinementAddsNewCoefficientsAndCorrectionBits) {
  const TableDefinition ac = progressiveAcTable();
  const SpecPtr acSpec = buildSpec(ac);
  // Band 1 to 5 at bit 0. Block 0 holds 2 at k1 and -2 at k3 from the first scan.
  BitWriter w;
  // Symbol 0x11: a new coefficient after one zero, sign bit 1 (positive); on the way the
  // correction bits for k1 (1: 2 becomes 3) and k3 (0: stays -2); the new value lands on k4.
  w.putCode(ac, 0x11);
  w.put(1, 1);
  w.put(1, 1);
  w.put(0, 1);
  // EOB for the rest of block 0 (k5 is zero: no bits), and a run that covers block 1 too
  // (symbol 0x10 with bit 0: two blocks).
  w.putCode(ac, 0x10);
  w.put(0, 1);
  // Block 1 inside the run: correction bits for its non-zero coefficients only: k2 = -4 gets 1.
  w.put(1, 1);
  setData(w.finish());

  std::array<Ipp16s, 64> block0{};
  block0[natural(1)] = 2;
  block0[natural(3)] = -2;
  std::array<Ipp16s, 64> block1{};
  block1[natural(2)] = -4;
  ASSERT_EQ(acRefine(block0, 1, 5, 0, acSpec.get()), ippStsNoErr);
  ASSERT_EQ(acRefine(block1, 1, 5, 0, acSpec.get()), ippStsNoErr);
  EXPECT_EQ(block0[natural(1)], 3);
  EXPECT_EQ(block0[natural(2)], 0);
  EXPECT_EQ(block0[natural(3)], -2);
  EXPECT_EQ(block0[natural(4)], 1);
  EXPECT_EQ(block0[natural(5)], 0);
  EXPECT_EQ(block1[natural(2)], -5);
}

TEST_F(HuffmanStream, ProgressiveCallsRefuseBandsOutsideT81) {
  const SpecPtr acSpec = buildSpec(progressiveAcTable());
  setData({0x00, 0x00});
  std::array<Ipp16s, 64> block{};
  const struct {
    int ss, se, al;
  } bands[] = {{0, 5, 0}, {6, 5, 0}, {1, 64, 0}, {1, 63, 14}, {1, 63, -1}};
  for (const auto& band : bands) {
    EXPECT_EQ(acFirst(block, band.ss, band.se, band.al, acSpec.get()), ippStsJPEGDCTRangeErr) << band.ss << band.se;
    EXPECT_EQ(acRefine(block, band.ss, band.se, band.al, acSpec.get()), ippStsJPEGDCTRangeErr) << band.ss << band.se;
  }
  EXPECT_EQ(position_, 0);
}

TEST_F(HuffmanStream, StateInitDiscardsTheBitBufferAndTheEndOfBandRun) {
  const TableDefinition ac = progressiveAcTable();
  const SpecPtr acSpec = buildSpec(ac);
  // An end-of-band run of 3 blocks, then (after a restart) coefficient 1 = 1 and EOB.
  BitWriter w;
  w.putCode(ac, 0x10);
  w.put(1, 1);
  const std::vector<Ipp8u> first = w.finish();
  BitWriter restart;
  restart.putCode(ac, 0x01);
  restart.putValue(1);
  restart.putCode(ac, 0x00);
  const std::vector<Ipp8u> second = restart.finish();
  std::vector<Ipp8u> bytes = first;
  bytes.insert(bytes.end(), second.begin(), second.end());
  setData(bytes);
  std::array<Ipp16s, 64> block{};
  ASSERT_EQ(acFirst(block, 1, 5, 0, acSpec.get()), ippStsNoErr);
  // The restart: the rest of the run and the padding bits of the first byte are dropped.
  ASSERT_EQ(ippiDecodeHuffmanStateInit_JPEG_8u(state_), ippStsNoErr);
  position_ = static_cast<int>(first.size());
  ASSERT_EQ(acFirst(block, 1, 5, 0, acSpec.get()), ippStsNoErr);
  EXPECT_EQ(block[natural(1)], 1);
}

TEST_F(HuffmanStream, RefusesBadArgumentsBeforeReadingAnything) {
  const SpecPtr table = buildSpec(dcTable());
  setData({0x12, 0x34});
  std::array<Ipp16s, 64> block{};
  Ipp16s lastDc = 0;
  const struct {
    const char* what;
    int size;
    int position;
    IppStatus expected;
  } cases[] = {
      {"position past the data", 2, 3, ippStsSizeErr},
      {"negative position", 2, -1, ippStsSizeErr},
      {"negative size", -1, 0, ippStsSizeErr},
  };
  for (const auto& c : cases) {
    position_ = c.position;
    EXPECT_EQ(ippiDecodeHuffman8x8_JPEG_1u16s_C1(data_.get(), c.size, &position_, block.data(), &lastDc, &marker_,
                                                 table.get(), table.get(), state_),
              c.expected)
        << c.what;
    EXPECT_EQ(position_, c.position) << c.what;
  }
  position_ = 0;
  EXPECT_EQ(ippiDecodeHuffman8x8_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &lastDc, &marker_,
                                               nullptr, table.get(), state_),
            ippStsNullPtrErr);
  EXPECT_EQ(ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1(nullptr, size_, &position_, block.data(), &marker_, 0, state_),
            ippStsNullPtrErr);
  EXPECT_EQ(ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &lastDc,
                                                       &marker_, 14, table.get(), state_),
            ippStsJPEGDCTRangeErr);
}

TEST_F(HuffmanStream, RefusesADcCategoryAbove15) {
  TableDefinition dc;
  dc.counts = {0, 2};
  dc.symbols = {0, 16};
  const SpecPtr dcSpec = buildSpec(dc);
  BitWriter w;
  w.putCode(dc, 16);
  w.put(0xFFFF, 16);
  setData(w.finish());
  std::array<Ipp16s, 64> block{};
  Ipp16s lastDc = 0;
  EXPECT_EQ(ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(data_.get(), size_, &position_, block.data(), &lastDc,
                                                       &marker_, 0, dcSpec.get(), state_),
            ippStsJPEGDCTRangeErr);
}

TEST(HuffmanSpec, RefusesTablesOutsideTheCodeSpace) {
  struct Case {
    const char* what;
    std::array<Ipp8u, 16> counts;
    IppStatus expected;
  };
  const Case cases[] = {
      {"one code of each length", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, ippStsNoErr},
      {"no codes", {}, ippStsNoErr},
      {"usual DC lengths", {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, ippStsNoErr},
      {"three codes of length 1", {3}, ippStsJPEGHuffTableErr},
      {"both codes of length 1 (the all-ones code)", {2}, ippStsJPEGHuffTableErr},
      {"255 codes of length 16", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, ippStsNoErr},
      {"over-subscribed at length 3", {1, 1, 3}, ippStsJPEGHuffTableErr},
      {"more than 256 symbols", {0, 0, 0, 0, 0, 0, 0, 0, 200, 100}, ippStsJPEGHuffTableErr},
  };
  std::array<Ipp8u, 256> values{};
  for (const Case& c : cases) {
    // Not null beforehand, so that a refusal must clear it.
    IppiDecodeHuffmanSpec* spec = reinterpret_cast<IppiDecodeHuffmanSpec*>(&values);
    EXPECT_EQ(ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(c.counts.data(), values.data(), &spec), c.expected) << c.what;
    if (c.expected == ippStsNoErr) {
      EXPECT_NE(spec, nullptr) << c.what;
      ippiDecodeHuffmanSpecFree_JPEG_8u(spec);
    } else {
      EXPECT_EQ(spec, nullptr) << c.what;
    }
  }
}

}  // namespace
