// Pictures cut at every length: never reported as decoded (or, closed with EOI, only as the whole
// picture), and (under AddressSanitizer) never read past the end of the bytes they were given.
#include <gtest/gtest.h>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"

namespace {

using fixtures::Coding;
using fixtures::Colour;
using fixtures::Fixture;

class Truncated : public testing::TestWithParam<Fixture> {};

TEST_P(Truncated, AtEveryLengthFails) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const std::vector<std::uint8_t> jpeg = fixtures::Encode(GetParam());
  ASSERT_EQ(DecodePicture(jpeg).result, JpegOk);
  for (std::size_t length = 0; length < jpeg.size(); ++length) {
    const std::vector<std::uint8_t> prefix(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(DecodePicture(prefix).result, JpegOk) << "cut at " << length << " of " << jpeg.size();
  }
}

// A picture cut short and closed with EOI, as a camera or a proxy may send one: either refused, or
// (cut only in the padding bits after the last code) the whole picture.
TEST_P(Truncated, ClosedWithEoiAtEveryLengthFailsOrIsWhole) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const std::vector<std::uint8_t> jpeg = fixtures::Encode(GetParam());
  const JpegPicture whole = DecodePicture(jpeg);
  ASSERT_EQ(whole.result, JpegOk);
  for (std::size_t length = 0; length + 2 < jpeg.size(); ++length) {
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
    cut.insert(cut.end(), {0xFF, 0xD9});
    const JpegPicture decoded = DecodePicture(cut);
    if (decoded.result == JpegOk) {
      EXPECT_EQ(decoded.pixels, whole.pixels) << "cut at " << length << " of " << jpeg.size();
    }
  }
}

const Fixture kSmallPictures[] = {
    {"Sequential420Restart1", 17, 9, Colour::YCbCr, 2, 2, Coding::Baseline, 1},
    {"Sequential422", 24, 16, Colour::YCbCr, 2, 1},
    {"Progressive420", 17, 9, Colour::YCbCr, 2, 2, Coding::Progressive},
    {"ProgressiveGreyRestart1", 16, 16, Colour::Grey, 1, 1, Coding::Progressive, 1},
    {"Ycck", 16, 8, Colour::Ycck, 1, 1},
    {"Progressive422WrittenAs2x2And1x2", 17, 9, Colour::YCbCr, 1, 1, Coding::Progressive, 0, 90, true,
     {{2, 2}, {1, 2}, {1, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, Truncated, testing::ValuesIn(kSmallPictures),
                         [](const testing::TestParamInfo<Fixture>& info) { return info.param.name; });

}  // namespace
