// 64 feeds grabbing as fast as they can while the client changes and deletes feeds at random for
// a bounded time: no crash, no deadlock, and Shutdown frees every slot.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"

namespace {

using namespace mux_test;

constexpr int kFeeds = 64;
constexpr auto kStressTime = std::chrono::seconds(3);

// The client side runs on this one thread, and the feeds fetch at interval 0 meanwhile. Some
// targets fail on purpose, with a body that is no picture or a 404 status, so that error paths are
// mixed with good grabs.
TEST(MultiplexerStress, SixtyFourFeedsWithRandomChangesAndDeletions) {
  rovovez::test::CameraServer camera;
  camera.SetPicture(EncodeJpeg(64, 48, Layout::Colour420, [](int x, int y, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(x * 4);
    p[1] = static_cast<std::uint8_t>(y * 5);
    p[2] = 0x80;
  }));
  camera.SetPicture("/broken", "not a picture");
  const std::vector<std::string> targets = {"/a.jpg", "/b.jpg", "/broken", "/status/404", "/c.jpg"};

  IMultiplexer& mux = SharedMultiplexer();
  std::vector<HWND> panes;
  for (int i = 0; i < 8; ++i) panes.push_back(CreatePaintSurface(40 + 8 * i, 30 + 6 * i));
  // The fixed seed repeats the same sequence of random numbers, but the time limit decides how
  // much of it a run uses.
  std::mt19937 random(20261218);
  // The remainder needs a count above zero; live meets this because each deletion below is
  // followed by a creation.
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };

  std::vector<SHORT> live;
  // Panes are picked with repetition, so with 64 feeds on 8 panes several feeds paint into the
  // same one.
  auto create = [&] {
    Url url(camera.Url(targets[pick(targets.size())]));
    SHORT slot = -1;
    ASSERT_EQ(mux.CreateFeed(&url, &slot, static_cast<LONG>(panes[pick(panes.size())]), 0, random() % 4 == 0 ? -1 : 0),
              S_OK);
    mux.SetMaintainAspectRatio(slot, random() % 2 ? -1 : 0);
    mux.SetDrawPause(slot, random() % 3 == 0 ? -1 : 0);
    live.push_back(slot);
  };
  for (int i = 0; i < kFeeds; ++i) create();

  const auto end = std::chrono::steady_clock::now() + kStressTime;
  int changes = 0, deletions = 0;
  while (std::chrono::steady_clock::now() < end) {
    const std::size_t which = pick(live.size());
    switch (random() % 6) {
      case 0:
      case 1: {
        Url url(camera.Url(targets[pick(targets.size())]));
        mux.ChangeFeedSource(&url, live[which]);
        ++changes;
        break;
      }
      case 2:
        mux.DeleteFeed(live[which]);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(which));
        create();  // keep the number of feeds up
        ++deletions;
        break;
      case 3:
        mux.ForceRefresh(live[which]);
        break;
      case 4:
        mux.SetFeedPaused(live[which], random() % 2 ? -1 : 0);
        break;
      default:
        mux.Tidy();
        break;
    }
  }
  // The remaining feeds are deliberately not deleted first: Shutdown has to end them while they
  // may still be grabbing. Afterwards each old id must answer -7, and a new feed must get id 0
  // again.
  ASSERT_EQ(mux.Shutdown(), S_OK);
  for (SHORT slot : live) EXPECT_EQ(GrabDone(mux, slot), -7) << "slot " << slot << " was not freed";
  SHORT next = -1;
  ASSERT_EQ(mux.CreateFeed(nullptr, &next, static_cast<LONG>(panes[0]), 0, 0), S_OK);
  EXPECT_EQ(next, 0) << "every id is free again";
  ASSERT_EQ(mux.Shutdown(), S_OK);
  EXPECT_GT(changes, 0);
  EXPECT_GT(deletions, 0);
  EXPECT_GT(camera.RequestCount(), kFeeds);
  // The panes go last, after the second Shutdown, so no feed is left that could paint into a
  // destroyed surface.
  for (HWND pane : panes) DestroyPaintSurface(pane);
}

}  // namespace
