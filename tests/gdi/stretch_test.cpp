// Scaling and filling through the device-context calls, checked pixel by pixel on headless surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A source picture whose pixel (x, y) has blue = x, green = y and red = 0x5A, so every painted pixel
// tells which source pixel it came from.
struct CoordinateBitmap {
  // Fills the pixels and a matching header. With topDown false the rows are stored last first, yet
  // y still counts from the top of the picture, so expected values are written the same way for
  // both layouts.
  CoordinateBitmap(int width, int height, int bitsPerPixel, bool topDown = true) {
    const int bytesPerPixel = bitsPerPixel / 8;
    // Bitmap rows start on 4-byte boundaries. Three pixels of 24 bits take 9 bytes, and (9 + 3) /
    // 4 * 4 gives a stride of 12.
    stride = (width * bytesPerPixel + 3) / 4 * 4;
    // Whatever the loop does not overwrite, the row padding, keeps this filler, so a scaler that
    // steps wrongly through the rows paints a colour no expected pixel has.
    bits.assign(static_cast<std::size_t>(stride * height), 0xEE);
    for (int y = 0; y < height; ++y) {
      const int memoryRow = topDown ? y : height - 1 - y;
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &bits[static_cast<std::size_t>(memoryRow * stride + x * bytesPerPixel)];
        // Each coordinate has one byte, so pixels are told apart only in pictures up to 256 pixels
        // each way.
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = 0x5A;
        if (bytesPerPixel == 4) p[3] = 0x77;  // must not reach the surface
      }
    }
    // A negative height marks the rows as stored top first; a positive one means bottom first.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, topDown ? -height : height, 1,
                                      static_cast<WORD>(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
  }
  // The value expected on the surface for a source pixel, with alpha always full: (3, 2) gives
  // 0xFF5A0203. The fourth byte of a 32-bit source pixel has no part in it.
  static std::uint32_t Pixel(int x, int y) {
    return 0xFF5A0000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
  }

  int stride = 0;
  std::vector<std::uint8_t> bits;
  BITMAPINFO info{};
};

// Copies the surface inside the callback, so tests can compare after the read has ended. Rows
// follow each other without gaps, which At relies on for its index.
std::vector<std::uint32_t> Pixels(HWND window) {
  std::vector<std::uint32_t> copy;
  ReadSurfacePixels(window, [&](const std::uint32_t* pixels, int width, int height) {
    copy.assign(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height);
  });
  return copy;
}

// Gives each test its own surface and device context. Sizes differ between tests, so a test calls
// Make first instead of relying on SetUp; TearDown then gives back the context before it destroys
// the surface it belongs to.
class SurfaceFixture : public ::testing::Test {
 protected:
  void Make(int width, int height) {
    window_ = CreatePaintSurface(width, height);
    width_ = width;
    dc_ = GetDC(window_);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // Stays null when Make was not called or got no context, and then there is nothing to release.
    if (dc_ != nullptr) {
      EXPECT_EQ(ReleaseDC(window_, dc_), 1);
    }
    DestroyPaintSurface(window_);
  }
  // Row by row from the top left: on a surface 6 wide, (2, 1) is element 8.
  std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) const {
    return pixels[static_cast<std::size_t>(y * width_ + x)];
  }

  HWND window_ = 0;
  int width_ = 0;
  HDC dc_ = nullptr;
};

// One scaling call with its expected result. The cases fill these members by position, so a member
// added or moved here changes the meaning of every case.
struct StretchCase {
  std::string name;
  int sourceWidth, sourceHeight, bitsPerPixel;
  bool topDown;
  int surfaceWidth, surfaceHeight;
  // Handed to the call unchanged: the destination may lie partly or wholly off the surface, and
  // ySrc counts from the bottom row in a bottom-up picture.
  int xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
  // The source pixel (in picture coordinates, top row 0) expected under destination pixel (i, j),
  // counted from the destination rectangle's origin.
  std::function<std::pair<int, int>(int i, int j)> sampled;
};

// Test lists show a case by its name rather than the bytes of its members.
void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }

class StretchTest : public SurfaceFixture, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchTest, EveryVisiblePixelComesFromTheSourcePixelUnderItsCentreAndNothingElseChanges) {
  const StretchCase& c = GetParam();
  Make(c.surfaceWidth, c.surfaceHeight);
  CoordinateBitmap source(c.sourceWidth, c.sourceHeight, c.bitsPerPixel, c.topDown);
  // The call returns the mode it replaces, so this also checks the mode a new context starts with.
  ASSERT_EQ(SetStretchBltMode(dc_, COLORONCOLOR), BLACKONWHITE);
  // The result is the number of source rows, whatever was clipped: the case wholly outside the
  // surface still expects 4.
  EXPECT_EQ(StretchDIBits(dc_, c.xDest, c.yDest, c.destWidth, c.destHeight, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight,
                          source.bits.data(), &source.info, DIB_RGB_COLORS, SRCCOPY),
            c.srcHeight);
  const auto pixels = Pixels(window_);
  for (int y = 0; y < c.surfaceHeight; ++y) {
    for (int x = 0; x < c.surfaceWidth; ++x) {
      const int i = x - c.xDest, j = y - c.yDest;
      const bool inside = i >= 0 && i < c.destWidth && j >= 0 && j < c.destHeight;
      // A new surface is opaque white, and every pixel outside the destination rectangle must
      // still be.
      std::uint32_t expected = 0xFFFFFFFFu;
      if (inside) {
        const auto [sx, sy] = c.sampled(i, j);
        expected = CoordinateBitmap::Pixel(sx, sy);
      }
      ASSERT_EQ(At(pixels, x, y), expected) << "at " << x << "," << y;
    }
  }
}

// The expected pixel is the one under the destination pixel's centre, (2 * i + 1) * source / (2 *
// destination) rounded down. Halving 10 to 5 gives 10 / 10 = 1 for i = 0, hence the odd pixels.
// With the origin at -4, surface column 0 is i = 4 and shows source column 9 * 8 / 24 = 3. In the
// bottom-up case, two rows starting 1 above the bottom of 6 are picture rows 3 and 4, so the top
// one is 6 - 1 - 2 = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchTest,
    ::testing::Values(
        StretchCase{"Identity24", 7, 5, 24, true, 7, 5, 0, 0, 7, 5, 0, 0, 7, 5, [](int i, int j) { return std::pair{i, j}; }},
        StretchCase{"Identity32", 7, 5, 32, true, 7, 5, 0, 0, 7, 5, 0, 0, 7, 5, [](int i, int j) { return std::pair{i, j}; }},
        StretchCase{"DoubledInTheMiddle", 5, 3, 24, true, 16, 10, 3, 2, 10, 6, 0, 0, 5, 3,
                    [](int i, int j) { return std::pair{i / 2, j / 2}; }},
        StretchCase{"HalvedTakesTheOddPixels", 10, 8, 32, true, 5, 4, 0, 0, 5, 4, 0, 0, 10, 8,
                    [](int i, int j) { return std::pair{2 * i + 1, 2 * j + 1}; }},
        StretchCase{"ThirdScaleUp", 2, 1, 24, true, 6, 1, 0, 0, 6, 1, 0, 0, 2, 1,
                    [](int i, int) { return std::pair{i / 3, 0}; }},
        StretchCase{"NegativeOriginIsClipped", 8, 4, 24, true, 6, 3, -4, -2, 12, 6, 0, 0, 8, 4,
                    [](int i, int j) { return std::pair{(2 * i + 1) * 8 / 24, (2 * j + 1) * 4 / 12}; }},
        StretchCase{"RunsOffTheRightAndBottom", 4, 4, 32, true, 5, 5, 3, 2, 8, 8, 0, 0, 4, 4,
                    [](int i, int j) { return std::pair{i / 2, j / 2}; }},
        StretchCase{"SourceRectangleInsideThePicture", 9, 9, 24, true, 3, 2, 0, 0, 3, 2, 4, 6, 3, 2,
                    [](int i, int j) { return std::pair{4 + i, 6 + j}; }},
        StretchCase{"BottomUpCountsTheSourceFromBelow", 4, 6, 24, false, 4, 2, 0, 0, 4, 2, 0, 1, 4, 2,
                    [](int i, int j) { return std::pair{i, 3 + j}; }},
        StretchCase{"OddWidthRowsArePadded", 3, 4, 24, true, 3, 4, 0, 0, 3, 4, 0, 0, 3, 4,
                    [](int i, int j) { return std::pair{i, j}; }},
        // Rows without padding: the last pixel of the last row ends the bitmap's memory (the
        // sanitizer builds catch any read past it).
        StretchCase{"UnpaddedRowsTopDown", 4, 3, 24, true, 9, 7, 0, 0, 9, 7, 0, 0, 4, 3,
                    [](int i, int j) { return std::pair{(2 * i + 1) * 4 / 18, (2 * j + 1) * 3 / 14}; }},
        StretchCase{"UnpaddedRowsBottomUp", 8, 2, 24, false, 8, 2, 0, 0, 8, 2, 0, 0, 8, 2,
                    [](int i, int j) { return std::pair{i, j}; }},
        StretchCase{"EntirelyOutsidePaintsNothing", 4, 4, 24, true, 4, 4, 10, 10, 4, 4, 0, 0, 4, 4,
                    [](int i, int j) { return std::pair{i, j}; }}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return info.param.name; });

using RefusedStretchTest = SurfaceFixture;

TEST_F(RefusedStretchTest, BadArgumentsPaintNothingAndReturnZero) {
  Make(4, 4);
  CoordinateBitmap good(4, 4, 24);
  struct Refusal {
    std::string name;
    // Receives every argument by reference and changes just one, so a refusal can be put down to
    // that argument.
    std::function<void(BITMAPINFO&, int& srcX, int& srcW, int& dstW, UINT& usage, DWORD& rop, bool& nullBits)> spoil;
  };
  // The source rectangle is not trimmed to fit: starting at x = 1 with width 4 would end at 5 in a
  // picture 4 wide, and the whole call is refused. A negative destination width, which Windows
  // itself takes as mirroring, is refused here too.
  const std::vector<Refusal> refusals = {
      {"16 bits", [](BITMAPINFO& b, int&, int&, int&, UINT&, DWORD&, bool&) { b.bmiHeader.biBitCount = 16; }},
      {"compressed", [](BITMAPINFO& b, int&, int&, int&, UINT&, DWORD&, bool&) { b.bmiHeader.biCompression = 1; }},
      {"two planes", [](BITMAPINFO& b, int&, int&, int&, UINT&, DWORD&, bool&) { b.bmiHeader.biPlanes = 2; }},
      {"short header", [](BITMAPINFO& b, int&, int&, int&, UINT&, DWORD&, bool&) { b.bmiHeader.biSize = 12; }},
      {"zero height", [](BITMAPINFO& b, int&, int&, int&, UINT&, DWORD&, bool&) { b.bmiHeader.biHeight = 0; }},
      {"palette usage", [](BITMAPINFO&, int&, int&, int&, UINT& u, DWORD&, bool&) { u = 1; }},
      {"other raster op", [](BITMAPINFO&, int&, int&, int&, UINT&, DWORD& r, bool&) { r = 0x00EE0086u; }},
      {"no bits", [](BITMAPINFO&, int&, int&, int&, UINT&, DWORD&, bool& n) { n = true; }},
      {"source past the right edge", [](BITMAPINFO&, int& x, int&, int&, UINT&, DWORD&, bool&) { x = 1; }},
      {"negative source x", [](BITMAPINFO&, int& x, int&, int&, UINT&, DWORD&, bool&) { x = -1; }},
      {"zero source width", [](BITMAPINFO&, int&, int& w, int&, UINT&, DWORD&, bool&) { w = 0; }},
      {"negative destination width", [](BITMAPINFO&, int&, int&, int& w, UINT&, DWORD&, bool&) { w = -4; }},
  };
  for (const Refusal& refusal : refusals) {
    // Fresh values for each round, so one spoilt argument does not carry over into the next call.
    BITMAPINFO info = good.info;
    int srcX = 0, srcW = 4, dstW = 4;
    UINT usage = DIB_RGB_COLORS;
    DWORD rop = SRCCOPY;
    bool nullBits = false;
    refusal.spoil(info, srcX, srcW, dstW, usage, rop, nullBits);
    EXPECT_EQ(StretchDIBits(dc_, 0, 0, dstW, 4, srcX, 0, srcW, 4, nullBits ? nullptr : good.bits.data(), &info, usage,
                            rop),
              0)
        << refusal.name;
  }
  // Stands apart from the list because the entries there need a header to change.
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 0, 0, 4, 4, good.bits.data(), nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // One look at the end covers all the calls, since they share the surface and none may have
  // painted.
  for (std::uint32_t pixel : Pixels(window_)) ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

using FillTest = SurfaceFixture;

TEST_F(FillTest, StockBrushesFillTheClippedHalfOpenRectangle) {
  Make(6, 4);
  // Left, top, right, bottom. Clipping cuts off the negative columns, and the right and bottom
  // edges are excluded, so only columns 0 and 1 of rows 1 and 2 turn black.
  const RECT overlapping{-3, 1, 2, 3};
  ASSERT_NE(FillRect(dc_, &overlapping, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  const auto pixels = Pixels(window_);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool filled = x < 2 && y >= 1 && y < 3;
      ASSERT_EQ(At(pixels, x, y), filled ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

// Separates having nothing to paint, which succeeds with a non-zero result, from a missing
// rectangle or an unknown brush, which returns 0. The surface stays white in both.
TEST_F(FillTest, EmptyRectanglesAndTheNullBrushPaintNothingAndUnknownBrushesFail) {
  Make(4, 4);
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The first has equal left and right edges; the second has its edges swapped and must count as
  // empty, not be turned round and filled.
  const RECT empty{2, 0, 2, 4}, inverted{3, 3, 1, 1}, whole{0, 0, 4, 4};
  EXPECT_NE(FillRect(dc_, &empty, black), 0);
  EXPECT_NE(FillRect(dc_, &inverted, black), 0);
  EXPECT_NE(FillRect(dc_, &whole, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  // A readable address that belongs to no brush, so the refusal has to come from recognising
  // brushes, not from a null check.
  GdiObject* notABrush = reinterpret_cast<GdiObject*>(&width_);
  EXPECT_EQ(FillRect(dc_, &whole, notABrush), 0);
  EXPECT_EQ(FillRect(dc_, nullptr, black), 0);
  // Indexes above and below the stock brushes give null.
  EXPECT_EQ(GetStockObject(6), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  for (std::uint32_t pixel : Pixels(window_)) ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

TEST_F(FillTest, WhiteBrushRestoresWhite) {
  Make(3, 3);
  const RECT whole{0, 0, 3, 3};
  // Grey goes on first because a new surface is already white; without it, a white fill that did
  // nothing would pass.
  ASSERT_NE(FillRect(dc_, &whole, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))), 0);
  // Element 4 of a 3 by 3 surface is its centre, 1 * 3 + 1.
  EXPECT_EQ(Pixels(window_)[4], 0xFF808080u);
  ASSERT_NE(FillRect(dc_, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  for (std::uint32_t pixel : Pixels(window_)) ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

}  // namespace
