// Surfaces and device contexts: handles, sizes, the owner's change callback and painting from
// several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Pixels read back carry 0xFF in the top byte, so black is 0xFF000000 and not 0.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

HBRUSH Brush(int index) { return static_cast<HBRUSH>(GetStockObject(index)); }

// One call is one whole cycle of taking a DC, painting and releasing it, and the release is what
// sets off the change callback. The null test comes first in the condition, so FillRect is not
// called without a DC.
bool Fill(HWND window, const RECT& rect, int brush) {
  HDC dc = GetDC(window);
  const bool filled = dc != nullptr && FillRect(dc, &rect, Brush(brush)) != 0;
  ReleaseDC(window, dc);
  return filled;
}

// Rows follow each other without padding, so at width 6 the pixel (3, 1) is index 1 * 6 + 3 = 9.
// The caller must keep x and y inside the surface. A refused read leaves 0, which matches neither
// of the opaque colours above.
std::uint32_t PixelAt(HWND window, int x, int y) {
  std::uint32_t value = 0;
  ReadSurfacePixels(window, [&](const std::uint32_t* pixels, int width, int) { value = pixels[y * width + x]; });
  return value;
}

TEST(PaintSurface, ClientRectFollowsResizeWhichKeepsTheSharedPartAndWhitensTheRest) {
  const HWND window = CreatePaintSurface(4, 3);
  RECT rect{};
  ASSERT_TRUE(GetClientRect(window, &rect));
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 3);
  ASSERT_TRUE(Fill(window, RECT{0, 0, 4, 3}, BLACK_BRUSH));

  // Going from 4x3 to 6x2 leaves a shared part of 4x2. The checks below take its last corner (3,
  // 1), still black, and then the first and last of the new columns 4 and 5.
  ASSERT_TRUE(ResizePaintSurface(window, 6, 2));
  ASSERT_TRUE(GetClientRect(window, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 6);
  EXPECT_EQ(rect.bottom, 2);
  EXPECT_EQ(PixelAt(window, 3, 1), kBlack);
  EXPECT_EQ(PixelAt(window, 4, 0), kWhite);
  EXPECT_EQ(PixelAt(window, 5, 1), kWhite);
  EXPECT_TRUE(DestroyPaintSurface(window));
}

TEST(PaintSurface, UnknownAndDestroyedWindowsAreRefused) {
  const HWND window = CreatePaintSurface(2, 2);
  ASSERT_NE(window, 0u);
  EXPECT_NE(CreatePaintSurface(2, 2), window);
  RECT rect{};
  ASSERT_TRUE(DestroyPaintSurface(window));
  // The handle was valid a moment ago, so these refusals show that destroying a surface ends every
  // use of its handle by window. GetDC refuses 0 as well.
  EXPECT_FALSE(DestroyPaintSurface(window));
  EXPECT_EQ(GetDC(window), nullptr);
  EXPECT_EQ(GetDC(0), nullptr);
  EXPECT_FALSE(GetClientRect(window, &rect));
  EXPECT_FALSE(ResizePaintSurface(window, 3, 3));
  EXPECT_FALSE(SetSurfaceChangedCallback(window, [] {}));
  EXPECT_FALSE(ReadSurfacePixels(window, [](const std::uint32_t*, int, int) {}));
}

TEST(DeviceContext, BelongsToItsWindowAndIsDeadAfterRelease) {
  const HWND window = CreatePaintSurface(2, 2);
  const HWND other = CreatePaintSurface(2, 2);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  // Each call returns the mode it replaces, which shows that a new DC starts with BLACKONWHITE.
  // The mode 0 is not valid and gives 0, the failure result.
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), COLORONCOLOR);
  EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
  // A release through the wrong window fails and leaves the DC open, otherwise the release after
  // it could not return 1.
  EXPECT_EQ(ReleaseDC(other, dc), 0);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(ReleaseDC(window, dc), 0);
  const RECT whole{0, 0, 2, 2};
  // The variable still holds the old handle. Both calls must refuse it with 0, and the white pixel
  // below confirms that the fill changed nothing.
  EXPECT_EQ(FillRect(dc, &whole, Brush(BLACK_BRUSH)), 0);
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), 0);
  EXPECT_EQ(PixelAt(window, 0, 0), kWhite);
  DestroyPaintSurface(window);
  DestroyPaintSurface(other);
}

TEST(DeviceContext, OpenOnADestroyedSurfaceStillPaintsSafely) {
  const HWND window = CreatePaintSurface(2, 2);
  HDC dc = GetDC(window);
  // The DC is taken before the surface is destroyed, so the pixels it paints on must last until
  // its release. That release still succeeds although the window handle is refused elsewhere by
  // then.
  ASSERT_TRUE(DestroyPaintSurface(window));
  const RECT whole{0, 0, 2, 2};
  EXPECT_NE(FillRect(dc, &whole, Brush(BLACK_BRUSH)), 0);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
}

TEST(ChangeCallback, RunsOncePerReleaseThatPaintedAndOutsideThePixelLock) {
  const HWND window = CreatePaintSurface(3, 3);
  int calls = 0;
  std::uint32_t seen = 0;
  // Reading the pixels from inside the callback would deadlock if it ran under the pixel lock.
  ASSERT_TRUE(SetSurfaceChangedCallback(window, [&] {
    ++calls;
    seen = PixelAt(window, 1, 1);
  }));
  // A DC that painted nothing is released without a call.
  HDC idle = GetDC(window);
  ReleaseDC(window, idle);
  EXPECT_EQ(calls, 0);

  HDC dc = GetDC(window);
  const RECT whole{0, 0, 3, 3};
  // Two fills on one DC give one call, made at the release and finished before ReleaseDC returns.
  // It therefore reads the second fill's colour, 0xFF404040, and not black.
  FillRect(dc, &whole, Brush(BLACK_BRUSH));
  FillRect(dc, &whole, Brush(DKGRAY_BRUSH));
  EXPECT_EQ(calls, 0);
  ReleaseDC(window, dc);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 0xFF404040u);

  ASSERT_TRUE(SetSurfaceChangedCallback(window, nullptr));
  ASSERT_TRUE(Fill(window, whole, WHITE_BRUSH));
  EXPECT_EQ(calls, 1);
  DestroyPaintSurface(window);
}

TEST(ChangeCallback, ReplacingItWaitsForACallInProgress) {
  const HWND window = CreatePaintSurface(1, 1);
  // The first promise tells the test that the callback has started, the second lets it finish. A
  // promise can be set once, so the callback must run exactly once here, for the single Fill.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  SetSurfaceChangedCallback(window, [&entered, released] {
    entered.set_value();
    released.wait();
  });
  std::thread painter([&] { Fill(window, RECT{0, 0, 1, 1}, BLACK_BRUSH); });
  entered.get_future().wait();

  std::atomic<bool> replaced{false};
  std::thread owner([&] {
    SetSurfaceChangedCallback(window, nullptr);
    replaced = true;
  });
  // The pause gives the owner time to get past the call if nothing held it back. A slow machine
  // cannot make this check fail wrongly, since a waiting owner leaves the flag false however long
  // it takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(replaced) << "the callback was replaced while it was still running";
  // This has to come before the joins: the owner waits for the callback and the callback waits for
  // this value.
  release.set_value();
  owner.join();
  painter.join();
  EXPECT_TRUE(replaced);
  DestroyPaintSurface(window);
}

TEST(Concurrency, PaintersResizersAndReadersOnOneSurface) {
  const HWND window = CreatePaintSurface(64, 48);
  // The painter threads run the callback, perhaps at the same time, so the count is atomic.
  std::atomic<int> notifications{0};
  SetSurfaceChangedCallback(window, [&] { ++notifications; });
  // Every source byte is 0x40, so an opaque painted pixel reads 0xFF404040. Together with white,
  // that makes two permitted values for the reader below.
  std::vector<std::uint8_t> bits(32 * 24 * 4, 0x40);
  BITMAPINFO info{};
  // The negative height marks the rows as running from the top down.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        HDC dc = GetDC(window);
        RECT pane{};
        GetClientRect(window, &pane);
        SetStretchBltMode(dc, COLORONCOLOR);
        // The picture hangs over each edge by t pixels: for t = 3 it starts at (-3, -3) and is 6
        // larger each way. The surface may also be resized after pane was read, so the painting
        // has to clip to the size it finds.
        StretchDIBits(dc, -t, -t, pane.right + 2 * t, pane.bottom + 2 * t, 0, 0, 32, 24, bits.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        const RECT bar{0, 0, t + 1, pane.bottom};
        FillRect(dc, &bar, Brush(WHITE_BRUSH));
        ReleaseDC(window, dc);
      }
    });
  }
  threads.emplace_back([&] {
    // Widths run from 40 to 89 and heights from 30 to 49, so the surface both grows and shrinks
    // under the painters.
    for (int round = 0; round < kRounds; ++round) ResizePaintSurface(window, 40 + round % 50, 30 + round % 20);
  });
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      ReadSurfacePixels(window, [](const std::uint32_t* pixels, int width, int height) {
        // ASSERT_TRUE returns from this inner lambda, so a wrong pixel ends one read and not the
        // thread.
        for (int i = 0; i < width * height; ++i) ASSERT_TRUE(pixels[i] == kWhite || pixels[i] == 0xFF404040u);
      });
    }
  });
  for (auto& thread : threads) thread.join();
  // Every round paints before its release, so 4 threads with 300 rounds make 1200 calls. Releases
  // that coincide must not be merged into one.
  EXPECT_EQ(notifications, 4 * kRounds);
  DestroyPaintSurface(window);
}

}  // namespace
