// Pictures as encoders write them with settings that cameras and recorders use: coarse tables of
// 16-bit values at low quality, and sampling factors written as multiples of the usual ones
// (libavcodec's 4:2:2 and 4:4:4), against libjpeg-turbo's decoding of the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"
#include "tests/decoder/jpeg_stream.h"

namespace {

using fixtures::Coding;
using fixtures::Colour;
using fixtures::Factors;
using fixtures::Fixture;
using fixtures::PrintTo;

// By the formula in fixtures::Psnr, 45 dB leaves a mean squared difference of about 2.06 per byte
// (65025 / 10^4.5): room for rounding, but not for a table read wrongly.
constexpr double kMinimumPsnr = 45.0;
constexpr std::uint8_t kSof1 = 0xC1;
constexpr std::uint8_t kDqt = 0xDB;

// ---- Quantisation tables with values above 255 ----

// libjpeg scales its tables beyond 255 below quality 25 unless told to keep them baseline; it then
// writes 16-bit values, and a sequential frame as SOF1.
TEST(CoarseTables, LowQualitiesDecodeAsLibjpegTurboDoes) {
  ASSERT_EQ(Primitives().Stage(), 0);
  struct Kind {
    Coding coding;
    int hSampling, vSampling;
  };
  for (const Kind kind : {Kind{Coding::Baseline, 2, 2}, Kind{Coding::Baseline, 2, 1}, Kind{Coding::Baseline, 1, 1},
                          Kind{Coding::Progressive, 2, 2}}) {
    // Below quality 50 libjpeg scales its tables by 5000 / quality per cent. At quality 10 that is
    // 500 %, which takes the luminance entry 121 to 605, and lower qualities go further, so every
    // pass needs 16-bit values.
    for (int quality = 1; quality <= 10; ++quality) {
      const Coding coding = kind.coding;
      // The last argument is baselineTables. With true, libjpeg would cap the entries at 255 and
      // write 8-bit tables, and the check of the DQT segment below would fail.
      const Fixture fixture{"", 100, 75, Colour::YCbCr, kind.hSampling, kind.vSampling, coding, 0, quality, false};
      const std::vector<std::uint8_t> jpeg = fixtures::Encode(fixture);
      const fixtures::JpegStream stream(jpeg);
      // The high four bits of the first DQT byte give the precision, 1 for 16-bit values. Checked
      // first, so that the test cannot pass on a picture without coarse tables.
      ASSERT_EQ(stream.segments[stream.IndexOf(kDqt)].body[0] >> 4, 1) << "16-bit values at quality " << quality;
      if (coding == Coding::Baseline) {
        ASSERT_NE(stream.IndexOf(kSof1), std::size_t(-1)) << "quality " << quality;
      }
      const JpegPicture picture = DecodePicture(jpeg);
      ASSERT_EQ(picture.result, JpegOk) << "quality " << quality;
      EXPECT_GE(PsnrAgainstTurbo(picture, jpeg), kMinimumPsnr) << "quality " << quality;
    }
  }
}

// ---- Sampling factors judged by their ratios ----

struct SamplingCase {
  std::string name;
  Colour colour;
  std::vector<Factors> factors;
  JpegSampling sampling;
};

const SamplingCase kRatioCases[] = {
    // libavcodec's 4:2:2 and 4:4:4.
    {"Y2x2_C1x2_is_422", Colour::YCbCr, {{2, 2}, {1, 2}, {1, 2}}, Sampling422},
    {"All1x2_is_444", Colour::YCbCr, {{1, 2}, {1, 2}, {1, 2}}, Sampling444},
    {"All2x1_is_444", Colour::YCbCr, {{2, 1}, {2, 1}, {2, 1}}, Sampling444},
    {"Ycck_All1x2_is_444", Colour::Ycck, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}, Sampling444},
    // One component is grey whatever its factors; its scans hold one block to an MCU.
    {"Grey2x2_is_444", Colour::Grey, {{2, 2}}, Sampling444},
    {"Grey1x2_is_444", Colour::Grey, {{1, 2}}, Sampling444},
    {"Grey3x1_is_444", Colour::Grey, {{3, 1}}, Sampling444},
};

struct SizedCase {
  SamplingCase sampling;
  Coding coding;
  int width, height;
  std::string name;
};

std::vector<SizedCase> RatioPictures() {
  std::vector<SizedCase> cases;
  for (const SamplingCase& sampling : kRatioCases) {
    for (const Coding coding : {Coding::Baseline, Coding::Progressive}) {
      // None of these dimensions is a multiple of 8, so partly filled MCUs at the right and bottom
      // edges are covered for every pattern.
      for (const auto& [width, height] : {std::pair{100, 75}, std::pair{17, 9}}) {
        const std::string codingName = coding == Coding::Baseline ? "Sequential" : "Progressive";
        cases.push_back({sampling, coding, width, height,
                         sampling.name + "_" + codingName + "_" + std::to_string(width) + "x" + std::to_string(height)});
      }
    }
  }
  return cases;
}

class SamplingRatio : public testing::TestWithParam<SizedCase> {};

TEST_P(SamplingRatio, DecodesAsItsPatternLikeLibjpegTurbo) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const SizedCase& c = GetParam();
  // The 1, 1 has no effect here: the factors set next name every component, and Encode prefers
  // them.
  Fixture fixture{"", c.width, c.height, c.sampling.colour, 1, 1, c.coding};
  fixture.factors = c.sampling.factors;
  const std::vector<std::uint8_t> jpeg = fixtures::Encode(fixture);
  const JpegPicture picture = DecodePicture(jpeg);
  ASSERT_EQ(picture.result, JpegOk);
  EXPECT_EQ(picture.sampling, c.sampling.sampling);
  EXPECT_GE(PsnrAgainstTurbo(picture, jpeg), kMinimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SamplingRatio, testing::ValuesIn(RatioPictures()),
                         [](const testing::TestParamInfo<SizedCase>& info) { return info.param.name; });

// Patterns the decoder has no upsampling for stay refused, however they are written.
class RefusedSampling : public testing::TestWithParam<SamplingCase> {};

TEST_P(RefusedSampling, IsNotDecoded) {
  ASSERT_EQ(Primitives().Stage(), 0);
  Fixture fixture{"", 32, 32, GetParam().colour, 1, 1};
  fixture.factors = GetParam().factors;
  const JpegPicture picture = DecodePicture(fixtures::Encode(fixture));
  EXPECT_EQ(picture.sampling, SamplingOther);
  EXPECT_EQ(picture.result, JpegNotSupported);
}

// 440 halves the chroma only vertically, and 2x2 with 2x1 is that ratio written doubled. 411
// leaves the chroma a quarter of the width. In the last case Cb is halved both ways but Cr only
// horizontally, so the two chroma planes differ in size.
const SamplingCase kRefusedCases[] = {
    {"440", Colour::YCbCr, {{1, 2}, {1, 1}, {1, 1}}, SamplingOther},
    {"440_as_Y2x2_C2x1", Colour::YCbCr, {{2, 2}, {2, 1}, {2, 1}}, SamplingOther},
    {"411", Colour::YCbCr, {{4, 1}, {1, 1}, {1, 1}}, SamplingOther},
    {"420_with_Cr_1x2", Colour::YCbCr, {{2, 2}, {1, 1}, {1, 2}}, SamplingOther},
};

INSTANTIATE_TEST_SUITE_P(Pictures, RefusedSampling, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<SamplingCase>& info) { return info.param.name; });

}  // namespace
