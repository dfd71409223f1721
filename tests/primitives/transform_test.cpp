// The sample side: inverse DCT, upsampling and colour conversion against straightforward
// formulas, and every instruction-set path against the portable one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/primitives/ipp_jpeg.h"
#include "platform/primitives/kernels.h"

namespace {

using primitives::JpegKernels;
using primitives::SimdLevel;

struct Path {
  std::string name;
  const JpegKernels* kernels;
};

// The vector paths this processor runs; the portable path is the reference.
std::vector<Path> vectorPaths() {
  std::vector<Path> paths;
  for (const auto& [name, level] : {std::pair{"sse2", SimdLevel::kSse2}, std::pair{"avx2", SimdLevel::kAvx2}}) {
    // A level for which kernelsFor gives null is left out, so every Path in the list has a table
    // that can be called. With neither level available the list is empty and the loops over it
    // compare nothing.
    if (const JpegKernels* kernels = primitives::kernelsFor(level)) paths.push_back({name, kernels});
  }
  return paths;
}

// Dereferences without a check, so kernelsFor must give a table for kPortable on every processor
// the tests run on.
const JpegKernels& portable() { return *primitives::kernelsFor(SimdLevel::kPortable); }

// Rounds first and clamps while the value is still a long, because narrowing first would wrap:
// 306.05 becomes 306 and then 255, not 50. The L suffixes give std::clamp the same type as lround
// returns.
std::uint8_t clampToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The 8 x 8 inverse DCT of T.81 A.3.3 in double precision, with level shift and clamping.
std::vector<std::uint8_t> referenceInverseDct(const std::vector<Ipp16s>& coefficients,
                                              const std::vector<Ipp16u>& quant) {
  std::vector<std::uint8_t> out(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
          const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1.0;
          // Both arrays are in natural order, with vertical frequency v as the row and horizontal
          // frequency u as the column. Multiplying by the table entry undoes the quantisation.
          sum += cu * cv * coefficients[v * 8 + u] * quant[v * 8 + u] *
                 std::cos((2 * x + 1) * u * std::numbers::pi / 16) * std::cos((2 * y + 1) * v * std::numbers::pi / 16);
        }
      }
      // A block with only DC 10 and table value 4 sums to 40 / 2 = 20, so each sample is 20 / 4 +
      // 128 = 133.
      out[y * 8 + x] = clampToByte(sum / 4 + 128);
    }
  }
  return out;
}

// Blocks like those of real pictures: a quantisation table that grows with frequency and
// coefficients whose size falls with it, mostly zero at high frequencies.
struct BlockSource {
  // A fixed seed makes failures repeatable. Both methods draw from this one generator, so a block
  // depends on the calls made before it, and changing their order changes the later blocks.
  std::mt19937 random{1234};
  std::vector<Ipp16u> quant() {
    std::vector<Ipp16u> q(64);
    // i / 8 + i % 8 is row plus column, 0 at DC and 14 at the last position. Values therefore run
    // from 1 at DC to at most 1 + 14 * 6 = 85 and are never zero, which coefficients() relies on
    // when it divides by them.
    for (int i = 0; i < 64; ++i) q[i] = static_cast<Ipp16u>(1 + (i / 8 + i % 8) * std::uniform_int_distribution(1, 6)(random));
    return q;
  }
  std::vector<Ipp16s> coefficients(const std::vector<Ipp16u>& q) {
    std::vector<Ipp16s> c(64);
    for (int i = 0; i < 64; ++i) {
      const int frequency = i / 8 + i % 8;
      // Positions with a frequency up to 2 always pass; further out the chance of a nonzero value
      // shrinks, to 3 in 15 at frequency 14. DC is exempt and uses up no draw here.
      if (i != 0 && std::uniform_int_distribution(0, frequency)(random) > 2) continue;
      // The bound applies to the dequantised value, so the division by q[i] turns it into one for
      // the stored coefficient. At position 63 with q = 85 it is 600 / 15 / 85 = 0, which leaves
      // the coefficient zero.
      const int limit = (i == 0 ? 1020 : 600 / (1 + frequency)) / q[i];
      c[i] = static_cast<Ipp16s>(std::uniform_int_distribution(-limit, limit)(random));
    }
    return c;
  }
};

TEST(InverseDct, MatchesTheDoublePrecisionTransformWithinOneLevel) {
  BlockSource source;
  long long squaredError = 0;
  int samples = 0;
  for (int block = 0; block < 2000; ++block) {
    const auto quant = source.quant();
    const auto coefficients = source.coefficients(quant);
    const auto expected = referenceInverseDct(coefficients, quant);
    std::vector<std::uint8_t> out(64);
    ASSERT_EQ(ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(coefficients.data(), out.data(), 8, quant.data()), ippStsNoErr);
    for (int i = 0; i < 64; ++i) {
      const int error = out[i] - expected[i];
      ASSERT_LE(std::abs(error), 1) << "block " << block << " sample " << i;
      squaredError += error * error;
      ++samples;
    }
  }
  // Each error is at most 1 by now, so the mean square is simply the share of samples that are off
  // by one: fewer than 2 in 100 may differ. This catches a systematic bias that the limit per
  // sample would let through.
  EXPECT_LT(static_cast<double>(squaredError) / samples, 0.02);
}

TEST(InverseDct, WritesEightRowsAtTheStepAndNothingElse) {
  std::vector<Ipp16s> coefficients(64);
  coefficients[0] = 10;  // 10 * 4 / 8 = 5 above the level shift everywhere
  const std::vector<Ipp16u> quant(64, 4);
  const int step = 11;
  // The plane is wider and taller than the block: one guard byte to the left, two to the right and
  // a ninth row below. The block starts at offset 1, so a stray write next to its 8 x 8 area
  // changes a 0xEE.
  std::vector<std::uint8_t> plane(step * 9, 0xEE);
  ASSERT_EQ(ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(coefficients.data(), plane.data() + 1, step, quant.data()),
            ippStsNoErr);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < step; ++x) {
      const bool inside = y < 8 && x >= 1 && x <= 8;
      EXPECT_EQ(plane[y * step + x], inside ? 133 : 0xEE) << x << "," << y;
    }
  }
  EXPECT_EQ(ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(nullptr, plane.data(), step, quant.data()), ippStsNullPtrErr);
}

TEST(InverseDct, QuantTableIsTakenFromZigzagOrder) {
  std::vector<Ipp8u> raw(64);
  for (int k = 0; k < 64; ++k) raw[k] = static_cast<Ipp8u>(k + 1);
  std::vector<Ipp16u> table(64);
  ASSERT_EQ(ippiQuantInvTableInit_JPEG_8u16u(raw.data(), table.data()), ippStsNoErr);
  // Zig-zag positions 1, 2, 3 and 63 are natural positions 1, 8, 16 and 63.
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[8], 3);
  EXPECT_EQ(table[16], 4);
  EXPECT_EQ(table[63], 64);
  // A single coefficient at natural position 8 (vertical frequency 1) varies down the block.
  std::vector<Ipp16s> coefficients(64);
  // The table value at position 8 is 3, so the dequantised coefficient is 60. The first row comes
  // to 128 + 10.4, or 138, and the last to 128 - 10.4, or 118.
  coefficients[8] = 20;
  std::vector<std::uint8_t> out(64);
  ASSERT_EQ(ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(coefficients.data(), out.data(), 8, table.data()), ippStsNoErr);
  EXPECT_EQ(out, referenceInverseDct(coefficients, table));
  EXPECT_EQ(out[0], out[7]);
  EXPECT_GT(out[0], out[56]);
}

TEST(InverseDct, EveryPathGivesTheSameSamplesForAnyInput) {
  BlockSource source;
  std::mt19937 random(99);
  for (const Path& path : vectorPaths()) {
    for (int block = 0; block < 3000; ++block) {
      std::vector<Ipp16u> quant;
      std::vector<Ipp16s> coefficients;
      // Even blocks resemble pictures; odd ones take wide-ranging, sparse data, with the shape
      // chosen by block % 8: 1 clears the lower four rows, 3 and 7 keep only DC, 5 clears the
      // right four columns. These cases do not overlap, so each shape is tested by itself.
      if (block % 2 == 0) {
        quant = source.quant();
        coefficients = source.coefficients(quant);
      } else {
        // Anything at all, 16-bit table values (DQT precision 1) included: the paths must agree
        // even where the products wrap and the sums saturate, and nothing may overflow (UBSan).
        quant.resize(64);
        coefficients.resize(64);
        const int largestValue = block % 8 == 1 ? 255 : 65535;
        for (auto& q : quant) q = static_cast<Ipp16u>(std::uniform_int_distribution(0, largestValue)(random));
        if (block % 16 == 5) {
          std::fill(quant.begin(), quant.end(), Ipp16u{65535});
          std::fill(coefficients.begin(), coefficients.end(), Ipp16s{-32768});
        }
        for (auto& c : coefficients) c = static_cast<Ipp16s>(std::uniform_int_distribution(-32768, 32767)(random));
        // Every other one of these has only its DC coefficient, which the vector paths shortcut.
        if (block % 4 == 3) std::fill(coefficients.begin() + 1, coefficients.end(), Ipp16s{0});
        // Others hold only their upper four rows, or their left four columns, for which the
        // vector paths leave out the products of zero inputs.
        if (block % 8 == 1) std::fill(coefficients.begin() + 32, coefficients.end(), Ipp16s{0});
        if (block % 8 == 5) {
          for (int row = 0; row < 8; ++row) std::fill_n(coefficients.begin() + 8 * row + 4, 4, Ipp16s{0});
        }
      }
      std::vector<std::uint8_t> expected(64);
      std::vector<std::uint8_t> actual(64);
      // Both calls get the same input and a packed 8-byte step, and the comparison is exact: the
      // tolerance of one level is for the reference transform, not between paths.
      portable().inverseDct(coefficients.data(), quant.data(), expected.data(), 8);
      path.kernels->inverseDct(coefficients.data(), quant.data(), actual.data(), 8);
      ASSERT_EQ(actual, expected) << path.name << " block " << block;
    }
  }
}

// libjpeg's triangle filter with the source row's edges replicated: weights 3 and 1 on the
// samples (or on column sums for H2V2), rounded by a constant that differs for even and odd
// output samples so that the rounding does not drift one way.
struct Filter {
  // The sum of all filter weights, so that a flat area keeps its value: 3 + 1 = 4 in one
  // direction, 4 * 4 = 16 in two.
  int weight;
  int evenRounding;
  int oddRounding;
};
// The two roundings average 1.5, the middle of the remainders 0 to 3. Between samples 10 and 11
// the odd output is (30 + 11 + 2) / 4 = 10 and the next even one (33 + 10 + 1) / 4 = 11.
constexpr Filter kH2V1Filter{4, 1, 2};
constexpr Filter kH2V2Filter{16, 8, 7};

// Serves both filters: for H2V1 the columns are the samples themselves, for H2V2 the weighted sums
// of two rows. Nothing is divided until the end, so the two-row case rounds only once.
std::vector<std::uint8_t> referenceUpsampleRow(const std::vector<int>& columnSums, Filter filter, int width) {
  // Clamping the index repeats the edge column, so the first output has its own sample as
  // neighbour: a sample a gives (3a + a + 1) / 4 = a.
  const auto at = [&](int i) { return columnSums[std::clamp(i, 0, static_cast<int>(columnSums.size()) - 1)]; };
  std::vector<std::uint8_t> out(width);
  for (int x = 0; x < width; ++x) {
    const int i = x / 2;
    const bool even = x % 2 == 0;
    const int neighbour = even ? at(i - 1) : at(i + 1);
    const int rounding = even ? filter.evenRounding : filter.oddRounding;
    // The largest H2V2 sum is 3 * 1020 + 1020 + 8 = 4088, which divides to 255, so the cast loses
    // nothing.
    out[x] = static_cast<std::uint8_t>((3 * at(i) + neighbour + rounding) / filter.weight);
  }
  return out;
}

// A source plane with a one-sample border, filled by replication like the decoder does.
struct BorderedPlane {
  int width, height, step;
  std::vector<std::uint8_t> data;
  BorderedPlane(int w, int h, std::mt19937& random) : width(w), height(h), step(w + 2), data((w + 2) * (h + 2)) {
    for (int y = 1; y <= h; ++y) {
      for (int x = 1; x <= w; ++x) data[y * step + x] = static_cast<std::uint8_t>(random());
      // Sides go first, because the two copies below take whole rows: the corners then hold the
      // nearest corner sample, where the other order would leave them zero.
      data[y * step] = data[y * step + 1];
      data[y * step + w + 1] = data[y * step + w];
    }
    std::copy_n(data.begin() + step, step, data.begin());
    std::copy_n(data.begin() + h * step, step, data.begin() + (h + 1) * step);
  }
  // Accepts x from -1 to width and y from -1 to height, which takes in the border; there is no
  // range check.
  const std::uint8_t* sample(int x, int y) const { return data.data() + (y + 1) * step + x + 1; }
  int at(int x, int y) const { return *sample(x, y); }
};

TEST(Upsampling, H2V1AndH2V2FollowTheTriangleFilterAtEveryWidth) {
  std::mt19937 random(5);
  for (int sourceWidth = 1; sourceWidth <= 70; ++sourceWidth) {
    const BorderedPlane plane(sourceWidth, 3, random);
    // Odd destination widths too, as for pictures of odd size.
    for (int dstWidth : {2 * sourceWidth - 1, 2 * sourceWidth}) {
      if (dstWidth < 1) continue;
      std::vector<std::uint8_t> h2v1(dstWidth * 3, 0xEE);
      ASSERT_EQ(ippiSampleUpH2V1_JPEG_8u_C1R(plane.sample(0, 0), plane.step, {sourceWidth, 3}, h2v1.data(), dstWidth,
                                             {dstWidth, 3}),
                ippStsNoErr);
      std::vector<std::uint8_t> h2v2(dstWidth * 6, 0xEE);
      ASSERT_EQ(ippiSampleUpH2V2_JPEG_8u_C1R(plane.sample(0, 0), plane.step, {sourceWidth, 3}, h2v2.data(), dstWidth,
                                             {dstWidth, 6}),
                ippStsNoErr);
      for (int y = 0; y < 3; ++y) {
        std::vector<int> row(sourceWidth);
        for (int x = 0; x < sourceWidth; ++x) row[x] = plane.at(x, y);
        EXPECT_EQ(std::vector<std::uint8_t>(h2v1.begin() + y * dstWidth, h2v1.begin() + (y + 1) * dstWidth),
                  referenceUpsampleRow(row, kH2V1Filter, dstWidth))
            << "H2V1 width " << dstWidth << " row " << y;
        for (int half = 0; half < 2; ++half) {
          // Output row 2y leans on the source row above and 2y + 1 on the one below. At the top
          // and bottom the clamp picks row y itself, which agrees with the replicated border.
          const int farRow = std::clamp(half == 0 ? y - 1 : y + 1, 0, 2);
          std::vector<int> sums(sourceWidth);
          for (int x = 0; x < sourceWidth; ++x) sums[x] = 3 * plane.at(x, y) + plane.at(x, farRow);
          const int outRow = 2 * y + half;
          EXPECT_EQ(std::vector<std::uint8_t>(h2v2.begin() + outRow * dstWidth, h2v2.begin() + (outRow + 1) * dstWidth),
                    referenceUpsampleRow(sums, kH2V2Filter, dstWidth))
              << "H2V2 width " << dstWidth << " row " << outRow;
        }
      }
    }
  }
}

TEST(Upsampling, RefusesADestinationLargerThanTwiceTheSource) {
  std::mt19937 random(6);
  const BorderedPlane plane(8, 4, random);
  std::vector<std::uint8_t> out(64 * 16);
  EXPECT_EQ(ippiSampleUpH2V1_JPEG_8u_C1R(plane.sample(0, 0), plane.step, {8, 4}, out.data(), 64, {17, 4}),
            ippStsSizeErr);
  EXPECT_EQ(ippiSampleUpH2V1_JPEG_8u_C1R(plane.sample(0, 0), plane.step, {8, 4}, out.data(), 64, {16, 5}),
            ippStsSizeErr);
  EXPECT_EQ(ippiSampleUpH2V2_JPEG_8u_C1R(plane.sample(0, 0), plane.step, {8, 4}, out.data(), 64, {16, 9}),
            ippStsSizeErr);
  EXPECT_EQ(ippiSampleUpH2V2_JPEG_8u_C1R(nullptr, plane.step, {8, 4}, out.data(), 64, {16, 8}), ippStsNullPtrErr);
}

TEST(Upsampling, EveryPathGivesTheSameRows) {
  std::mt19937 random(7);
  for (const Path& path : vectorPaths()) {
    for (int sourceWidth = 1; sourceWidth <= 100; ++sourceWidth) {
      const BorderedPlane plane(sourceWidth, 2, random);
      for (int dstWidth : {2 * sourceWidth - 1, 2 * sourceWidth}) {
        if (dstWidth < 1) continue;
        // The extra last byte shows a write just past dstWidth, since both buffers are compared in
        // full. Running every width also exercises the samples left over after the last whole
        // vector.
        std::vector<std::uint8_t> expected(dstWidth + 1, 0xEE);
        std::vector<std::uint8_t> actual(dstWidth + 1, 0xEE);
        portable().upsampleH2V1Row(plane.sample(0, 0), expected.data(), dstWidth);
        path.kernels->upsampleH2V1Row(plane.sample(0, 0), actual.data(), dstWidth);
        ASSERT_EQ(actual, expected) << path.name << " H2V1 " << dstWidth;
        portable().upsampleH2V2Row(plane.sample(0, 0), plane.sample(0, 1), expected.data(), dstWidth);
        path.kernels->upsampleH2V2Row(plane.sample(0, 0), plane.sample(0, 1), actual.data(), dstWidth);
        ASSERT_EQ(actual, expected) << path.name << " H2V2 " << dstWidth;
      }
    }
  }
}

// JFIF's conversion in floating point.
std::array<std::uint8_t, 3> referenceRgb(int y, int cb, int cr) {
  return {clampToByte(y + 1.402 * (cr - 128)), clampToByte(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
          clampToByte(y + 1.772 * (cb - 128))};
}

TEST(ColourConversion, YCbCrGivesJfifColoursInBothOrders) {
  // Every chroma pair at a few luma levels, in rows of 256 pixels.
  const int width = 256;
  std::vector<std::uint8_t> y(width), cb(width), cr(width);
  // Only the RGB rows get five spare bytes, so their step differs from the pixel width; the spare
  // bytes must still be 0xEE afterwards.
  std::vector<std::uint8_t> bgr(width * 3), rgb(width * 3 + 5, 0xEE);
  for (int luma : {0, 16, 77, 128, 200, 255}) {
    for (int chromaB = 0; chromaB < 256; ++chromaB) {
      std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(luma));
      std::fill(cb.begin(), cb.end(), static_cast<std::uint8_t>(chromaB));
      for (int x = 0; x < width; ++x) cr[x] = static_cast<std::uint8_t>(x);
      const Ipp8u* const planes[3] = {y.data(), cb.data(), cr.data()};
      ASSERT_EQ(ippiYCbCrToBGR_JPEG_8u_P3C3R(planes, width, bgr.data(), width * 3, {width, 1}), ippStsNoErr);
      ASSERT_EQ(ippiYCbCrToRGB_JPEG_8u_P3C3R(planes, width, rgb.data(), width * 3 + 5, {width, 1}), ippStsNoErr);
      for (int x = 0; x < width; ++x) {
        const auto expected = referenceRgb(luma, chromaB, x);
        for (int c = 0; c < 3; ++c) {
          ASSERT_LE(std::abs(rgb[3 * x + c] - expected[c]), 1) << luma << "," << chromaB << "," << x;
          // BGR is held to the RGB result exactly, mirrored by 2 - c, so the tolerance of one
          // against the reference covers both.
          ASSERT_EQ(bgr[3 * x + 2 - c], rgb[3 * x + c]);
        }
      }
      for (int spare = width * 3; spare < width * 3 + 5; ++spare) ASSERT_EQ(rgb[spare], 0xEE);
    }
  }
}

TEST(ColourConversion, YcckGivesInvertedRgbAndKeepsK) {
  const std::vector<std::uint8_t> y = {0, 90, 255}, cb = {128, 30, 200}, cr = {128, 220, 60}, k = {7, 8, 9};
  const Ipp8u* const planes[4] = {y.data(), cb.data(), cr.data(), k.data()};
  std::vector<std::uint8_t> cmyk(12);
  ASSERT_EQ(ippiYCCKToCMYK_JPEG_8u_P4C4R(planes, 3, cmyk.data(), 12, {3, 1}), ippStsNoErr);
  for (int x = 0; x < 3; ++x) {
    const auto rgb = referenceRgb(y[x], cb[x], cr[x]);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(cmyk[4 * x + c] - (255 - rgb[c])), 1) << x << " " << c;
    EXPECT_EQ(cmyk[4 * x + 3], k[x]);
  }
}

TEST(ColourConversion, EveryPathGivesTheSamePixels) {
  std::mt19937 random(8);
  for (const Path& path : vectorPaths()) {
    for (int width = 1; width <= 130; ++width) {
      std::vector<std::uint8_t> y(width), cb(width), cr(width);
      for (int x = 0; x < width; ++x) {
        y[x] = static_cast<std::uint8_t>(random());
        cb[x] = static_cast<std::uint8_t>(random());
        cr[x] = static_cast<std::uint8_t>(random());
      }
      std::vector<std::uint8_t> expected(width * 3 + 2, 0xEE);
      std::vector<std::uint8_t> actual(width * 3 + 2, 0xEE);
      portable().yccToBgrRow(y.data(), cb.data(), cr.data(), expected.data(), width);
      path.kernels->yccToBgrRow(y.data(), cb.data(), cr.data(), actual.data(), width);
      ASSERT_EQ(actual, expected) << path.name << " BGR width " << width;
      portable().yccToRgbRow(y.data(), cb.data(), cr.data(), expected.data(), width);
      path.kernels->yccToRgbRow(y.data(), cb.data(), cr.data(), actual.data(), width);
      ASSERT_EQ(actual, expected) << path.name << " RGB width " << width;
    }
  }
}

TEST(PlaneInterleaving, EveryPathGivesTheSamePixels) {
  std::mt19937 random(9);
  for (const Path& path : vectorPaths()) {
    for (int width = 1; width <= 70; ++width) {
      std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(width));
      for (auto& plane : planes) {
        for (auto& sample : plane) sample = static_cast<std::uint8_t>(random());
      }
      const std::uint8_t* const rows[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
      for (int channels : {3, 4}) {
        std::vector<std::uint8_t> expected(width * channels + 2, 0xEE);
        std::vector<std::uint8_t> actual(width * channels + 2, 0xEE);
        // A pointer to member picks the same entry from both tables, so one body tests both
        // layouts. The two entries must share one type for this to compile, and the three-channel
        // call is handed all four row pointers as well.
        const auto kernel = channels == 3 ? &JpegKernels::interleave3Row : &JpegKernels::interleave4Row;
        (portable().*kernel)(rows, expected.data(), width);
        (path.kernels->*kernel)(rows, actual.data(), width);
        ASSERT_EQ(actual, expected) << path.name << " " << channels << " channels, width " << width;
      }
    }
  }
}

}  // namespace
