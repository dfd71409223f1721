// The slot's picture geometry and buffer marks: letterboxing, the pause mark and CMYK pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "multiplexer/letterbox.h"
#include "multiplexer/pixels.h"

namespace {

// The expectations below wrap this comparison in EXPECT_TRUE and print the actual rectangle
// through Show, so a failure still tells which edges came out wrong.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Edges are in pane pixels, with right and bottom one past the last pixel covered. The first bar
// is the left or top one, the second the right or bottom one, and in each case picture and bars
// together cover the pane exactly.
struct LetterboxCase {
  std::string name;
  LONG paneWidth, paneHeight, pictureWidth, pictureHeight;
  RECT picture, firstBar, secondBar;
};

// Test lists show a case by its name rather than the bytes of its members.
void PrintTo(const LetterboxCase& c, std::ostream* out) { *out << c.name; }

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxTest, WholePictureCentredWithBarsOverTheRest) {
  const LetterboxCase& c = GetParam();
  const Letterbox box = FitPicture(c.paneWidth, c.paneHeight, c.pictureWidth, c.pictureHeight);
  EXPECT_TRUE(box.picture == c.picture) << Show(box.picture);
  EXPECT_TRUE(box.bars[0] == c.firstBar) << Show(box.bars[0]);
  EXPECT_TRUE(box.bars[1] == c.secondBar) << Show(box.bars[1]);
}

// Sizes and offsets are cut down to whole pixels, and the second bar takes what is left over.
// CifInPal: 300 * 352 / 288 = 366.67 gives a width of 366, the left bar is (400 - 366) / 2 = 17
// and the picture ends at 383. VgaInSquare: the height is 300 * 480 / 640 = 225, so the bars are
// 37 and 38 rows. With no bars needed, both are still returned as empty strips of zero height
// along the top and bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterboxTest,
    ::testing::Values(
        LetterboxCase{"WidePaneSideBars", 640, 240, 320, 240, {160, 0, 480, 240}, {0, 0, 160, 240}, {480, 0, 640, 240}},
        LetterboxCase{"CifInPal", 400, 300, 352, 288, {17, 0, 383, 300}, {0, 0, 17, 300}, {383, 0, 400, 300}},
        // The picture is wider than the square pane: it fits by its width, bars above and below.
        LetterboxCase{"VgaInSquare", 300, 300, 640, 480, {0, 37, 300, 262}, {0, 0, 300, 37}, {0, 262, 300, 300}},
        // A portrait picture fits by its height instead of running over the pane.
        LetterboxCase{"PortraitInLandscape", 400, 300, 240, 320, {87, 0, 312, 300}, {0, 0, 87, 300}, {312, 0, 400, 300}},
        LetterboxCase{"SameShapeNoBars", 320, 240, 640, 480, {0, 0, 320, 240}, {0, 0, 320, 0}, {0, 240, 320, 240}},
        LetterboxCase{"PlaceholderInTallPane", 100, 400, 192, 144, {0, 162, 100, 237}, {0, 0, 100, 162},
                      {0, 237, 100, 400}}),
    [](const ::testing::TestParamInfo<LetterboxCase>& info) { return info.param.name; });

struct CmykCase {
  std::uint8_t c, m, y, k;
  std::uint8_t blue, green, red;
};

// Yellow, magenta and cyan, each scaled by the key, become blue, green and red in place. In the
// second case yellow 128 with key 200 gives blue 25600 / 256 = 100. The fifth case pins the
// rounding: cyan 1 with key 255 must stay 1, which a truncating division by 256 would turn into 0,
// while magenta 2 must give 1, not the nearest value 2.
TEST(CmykToBgrx, InkTimesKeyInReverseOrderWithTheFourthByteKept) {
  const std::vector<CmykCase> cases = {
      {255, 255, 255, 255, 254, 254, 254},  // full values give 254, not 255
      {255, 0, 128, 200, 100, 0, 199},
      {0, 0, 0, 255, 0, 0, 0},
      {255, 255, 255, 0, 0, 0, 0},
      {1, 2, 3, 255, 2, 1, 1},
      {1, 0, 0, 128, 0, 0, 0},
  };
  // Three pixels a row, two rows: rows of 12 bytes.
  for (const CmykCase& c : cases) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 6; ++i) pixels.insert(pixels.end(), {c.c, c.m, c.y, c.k});
    CmykToBgrx(pixels.data(), 3, 2);
    for (int i = 0; i < 6; ++i) {
      const std::uint8_t* p = &pixels[static_cast<std::size_t>(4 * i)];
      EXPECT_EQ(p[0], c.blue) << "pixel " << i;
      EXPECT_EQ(p[1], c.green) << "pixel " << i;
      EXPECT_EQ(p[2], c.red) << "pixel " << i;
      EXPECT_EQ(p[3], c.k) << "pixel " << i;
    }
  }
}

struct MarkCase {
  std::int32_t width, height, bytesPerPixel;
};

void PrintTo(const MarkCase& c, std::ostream* out) {
  *out << c.width << 'x' << c.height << " at " << c.bytesPerPixel << " bytes a pixel";
}

class PauseMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(PauseMarkTest, TwoGreenBarsNearTheTopRightAndNothingElse) {
  const MarkCase& c = GetParam();
  // Rows are padded to a multiple of four bytes: 161 pixels of 3 bytes take 483, so the stride is
  // 484 and one padding byte must stay untouched.
  const std::int32_t stride = (c.width * c.bytesPerPixel + 3) / 4 * 4;
  // The extra row lies past the picture, so a mark that runs over the bottom edge changes filler
  // bytes and is caught.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * (c.height + 1)), 0x33);
  DrawPauseMark(pixels.data(), c.width, c.height, stride, c.bytesPerPixel);
  auto inBar = [&](int column, int barLeft) { return column >= barLeft && column < barLeft + 4; };
  for (std::int32_t row = 0; row <= c.height; ++row) {
    for (std::int32_t byte = 0; byte < stride; ++byte) {
      const std::int32_t column = byte / c.bytesPerPixel, channel = byte % c.bytesPerPixel;
      // Each bar is 4 columns wide in rows 4 to 11, clipped to the picture. At width 192 the bars
      // are columns 177 to 180 and 185 to 188. A fourth byte of a pixel is never marked.
      const bool marked = row >= 4 && row < 12 && row < c.height && column < c.width && channel < 3 &&
                          (inBar(column, c.width - 15) || inBar(column, c.width - 7));
      const std::uint8_t expected = !marked ? 0x33 : (channel == 1 ? 255 : 0);
      ASSERT_EQ(pixels[static_cast<std::size_t>(row * stride + byte)], expected)
          << "row " << row << " column " << column << " channel " << channel;
    }
  }
}

// The small sizes exercise clipping. At width 10 the left bar would start at -5 and vanishes while
// the right one covers columns 3 to 6; at width 3 both fall off the left edge and nothing may be
// drawn; at height 8 just rows 4 to 7 are marked.
INSTANTIATE_TEST_SUITE_P(Sizes, PauseMarkTest,
                         ::testing::Values(MarkCase{192, 144, 3}, MarkCase{161, 120, 3}, MarkCase{161, 120, 4},
                                           MarkCase{15, 12, 3}, MarkCase{10, 30, 3}, MarkCase{3, 30, 4},
                                           MarkCase{40, 8, 3}));

}  // namespace
