// Pictures of every kind the decoder supports, encoded by libjpeg, decoded by the decoder through
// the feed slot's calls and compared with libjpeg-turbo's decoding of the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"
#include "tests/decoder/jpeg_stream.h"

namespace {

using fixtures::Coding;
using fixtures::Colour;
using fixtures::Fixture;

JpegSampling ClassOf(const Fixture& fixture) {
  if (fixture.colour == Colour::Grey || (fixture.hSampling == 1 && fixture.vSampling == 1)) {
    return Sampling444;
  }
  return fixture.vSampling == 2 ? Sampling420 : Sampling422;
}

class Conformance : public testing::TestWithParam<Fixture> {};

TEST_P(Conformance, MatchesLibjpegTurbo) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const Fixture& fixture = GetParam();
  const std::vector<std::uint8_t> jpeg = fixtures::Encode(fixture);
  // The picture is of the frame type it is named after.
  const std::uint8_t frameCodes[] = {0xC0, 0xC1, 0xC2, 0xC2};
  ASSERT_NE(fixtures::JpegStream(jpeg).IndexOf(frameCodes[static_cast<int>(fixture.coding)]), std::size_t(-1));
  const fixtures::Reference reference = fixtures::DecodeWithTurbo(jpeg);
  const JpegPicture picture = DecodePicture(jpeg);

  ASSERT_EQ(picture.result, JpegOk);
  EXPECT_EQ(picture.sampling, ClassOf(fixture));
  ASSERT_EQ(picture.width, reference.width);
  ASSERT_EQ(picture.height, reference.height);
  ASSERT_EQ(picture.bytesPerPixel, reference.channels);

  const std::size_t rowBytes = static_cast<std::size_t>(reference.width) * reference.channels;
  std::vector<std::uint8_t> ours;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
    ours.insert(ours.end(), row, row + rowBytes);
  }
  // Byte for byte, the chroma at the right and bottom edges of a picture whose size is no
  // multiple of its MCU included, so that a rounding fault anywhere in the decode fails many
  // cases, not only those near a common floor.
  const std::size_t differing = static_cast<std::size_t>(
      std::inner_product(ours.begin(), ours.end(), reference.pixels.begin(), std::ptrdiff_t{0}, std::plus<>(),
                         [](std::uint8_t a, std::uint8_t b) { return a != b ? 1 : 0; }));
  const auto first = std::mismatch(ours.begin(), ours.end(), reference.pixels.begin());
  EXPECT_EQ(differing, 0u) << "bytes differing, the first at byte " << (first.first - ours.begin()) << " of "
                           << ours.size() << " (row " << (first.first - ours.begin()) / rowBytes << ")";
}

// Named after the picture: colour, size, sampling, coding and restart interval.
const Fixture kFixtures[] = {
    {"YCbCr_64x48_420", 64, 48, Colour::YCbCr, 2, 2},
    // The last MCU row holds only 8 of its 16 rows, as in a 1080-row picture.
    {"YCbCr_64x40_420", 64, 40, Colour::YCbCr, 2, 2},
    {"YCbCr_1920x1080_420", 1920, 1080, Colour::YCbCr, 2, 2},
    {"Progressive_1920x1080_420", 1920, 1080, Colour::YCbCr, 2, 2, Coding::Progressive},
    {"YCbCr_100x75_444", 100, 75, Colour::YCbCr, 1, 1},
    {"YCbCr_100x75_422", 100, 75, Colour::YCbCr, 2, 1},
    {"YCbCr_100x75_420", 100, 75, Colour::YCbCr, 2, 2},
    {"YCbCr_1x1_420", 1, 1, Colour::YCbCr, 2, 2},
    {"YCbCr_17x9_422", 17, 9, Colour::YCbCr, 2, 1},
    {"YCbCr_17x9_420", 17, 9, Colour::YCbCr, 2, 2},
    {"YCbCr_161x50_420", 161, 50, Colour::YCbCr, 2, 2},
    {"YCbCr_161x40_444", 161, 40, Colour::YCbCr, 1, 1},
    {"YCbCr_320x240_420_q75", 320, 240, Colour::YCbCr, 2, 2, Coding::Baseline, 0, 75},
    {"Extended_100x75_420", 100, 75, Colour::YCbCr, 2, 2, Coding::Extended},
    {"Extended_17x9_444", 17, 9, Colour::YCbCr, 1, 1, Coding::Extended},
    {"Grey_1x1", 1, 1, Colour::Grey, 1, 1},
    {"Grey_17x9", 17, 9, Colour::Grey, 1, 1},
    {"Grey_100x75", 100, 75, Colour::Grey, 1, 1},
    {"Grey_161x23", 161, 23, Colour::Grey, 1, 1},
    {"Restart1_100x75_420", 100, 75, Colour::YCbCr, 2, 2, Coding::Baseline, 1},
    {"Restart3_100x75_422", 100, 75, Colour::YCbCr, 2, 1, Coding::Baseline, 3},
    {"Restart2_Grey_17x9", 17, 9, Colour::Grey, 1, 1, Coding::Baseline, 2},
    {"Progressive_100x75_420", 100, 75, Colour::YCbCr, 2, 2, Coding::Progressive},
    {"Progressive_100x75_422", 100, 75, Colour::YCbCr, 2, 1, Coding::Progressive},
    {"Progressive_17x9_444", 17, 9, Colour::YCbCr, 1, 1, Coding::Progressive},
    {"Progressive_1x1_420", 1, 1, Colour::YCbCr, 2, 2, Coding::Progressive},
    {"Progressive_161x50_420", 161, 50, Colour::YCbCr, 2, 2, Coding::Progressive},
    {"Progressive_Grey_161x23", 161, 23, Colour::Grey, 1, 1, Coding::Progressive},
    {"Progressive_Restart2_100x75", 100, 75, Colour::YCbCr, 2, 2, Coding::Progressive, 2},
    {"Spectral_100x75_420", 100, 75, Colour::YCbCr, 2, 2, Coding::SpectralSelection},
    {"Spectral_Grey_17x9", 17, 9, Colour::Grey, 1, 1, Coding::SpectralSelection},
    {"Rgb_100x75", 100, 75, Colour::Rgb, 1, 1},
    {"Rgb_Progressive_17x9", 17, 9, Colour::Rgb, 1, 1, Coding::Progressive},
    {"Cmyk_100x75", 100, 75, Colour::Cmyk, 1, 1},
    {"Cmyk_100x75_420", 100, 75, Colour::Cmyk, 2, 2},
    {"Cmyk_Progressive_17x9", 17, 9, Colour::Cmyk, 1, 1, Coding::Progressive},
    {"Ycck_100x75_420", 100, 75, Colour::Ycck, 2, 2},
    {"Ycck_161x9_422", 161, 9, Colour::Ycck, 2, 1},
    {"Ycck_Progressive_100x75_420", 100, 75, Colour::Ycck, 2, 2, Coding::Progressive},
};

// Sequential 4:2:0 pictures are upsampled one MCU row at a time, yet on both sides of an MCU row
// boundary the chroma leans on the true chroma row across it, as a whole-picture upsampler's
// does. A picture red above and blue below an MCU row boundary shows both sides blended.
TEST(SequentialUpsampling, BordersOfEachMcuRow) {
  ASSERT_EQ(Primitives().Stage(), 0);
  constexpr int kWidth = 16, kHeight = 48;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool red = y < 16 || y >= 32;
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(red ? 200 : 40), 60, static_cast<std::uint8_t>(red ? 40 : 200)});
    }
  }
  const std::vector<std::uint8_t> jpeg =
      fixtures::Encode({"", kWidth, kHeight, Colour::YCbCr, 2, 2, Coding::Baseline, 0, 100}, rgb);
  const JpegPicture picture = DecodePicture(jpeg);
  ASSERT_EQ(picture.result, JpegOk);
  const fixtures::Reference reference = fixtures::DecodeWithTurbo(jpeg);

  const auto ours = [&](int row) { return picture.pixels.data() + row * picture.stride + 8 * 3; };
  const auto theirs = [&](int row) { return reference.pixels.data() + (row * kWidth + 8) * 3; };
  const auto distance = [](const std::uint8_t* a, const std::uint8_t* b) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
      largest = std::max(largest, std::abs(a[c] - b[c]));
    }
    return largest;
  };
  for (const int boundary : {16, 32}) {
    // Above the boundary: blended with the row below.
    EXPECT_GE(distance(ours(boundary - 1), ours(boundary - 8)), 10) << boundary;
    EXPECT_LE(distance(ours(boundary - 1), theirs(boundary - 1)), 2) << boundary;
    // Below it: blended with the row above, as a whole-picture upsampler does.
    EXPECT_GE(distance(ours(boundary), ours(boundary + 8)), 10) << boundary;
    EXPECT_LE(distance(ours(boundary), theirs(boundary)), 2) << boundary;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Conformance, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) { return info.param.name; });

}  // namespace
