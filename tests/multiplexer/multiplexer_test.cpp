// The Multiplexer through its interface, with real image sources against a loopback camera and
// headless panes: slot ids, the late changes of Tidy, GrabDone, deletion and Shutdown, and what
// each pane shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"

namespace {

using namespace mux_test;

// With only a few slots in the table, 256 lies past its end. It is also the first id that is not
// handed out again once freed.
constexpr SHORT kNoSlot = 256;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
// The Automation value for true, all bits set, passed for the LONG flags of the interface.
constexpr LONG kTrue = -1;

// Four solid quadrants, each a multiple of 16 pixels, so that every decoder gives the same colours.
constexpr std::uint8_t kQuadrants[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {128, 128, 128}};
// `turn` shifts the colours round the quadrants, so that pictures of one test tell apart.
int QuadrantColour(int quadrant, int turn) { return (quadrant + turn) % 4; }
// Quadrants are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. With turn 0 they
// are red, green, blue and grey, since the table holds B, G, R; with turn 1 the top left takes
// entry 1 and the order becomes green, blue, grey, red.
std::string QuadrantPicture(int width, int height, int turn = 0) {
  return EncodeJpeg(width, height, Layout::Colour420, [&](int x, int y, std::uint8_t* p) {
    const std::uint8_t* colour = kQuadrants[QuadrantColour((y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0), turn)];
    std::copy(colour, colour + 3, p);
  });
}
// Reorders B, G, R bytes into the 0xFFRRGGBB form ReadPane gives: {0, 0, 255} becomes 0xFFFF0000.
std::uint32_t Opaque(const std::uint8_t* bgr) {
  return 0xFF000000u | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
}
// Compares blue, green and red separately and ignores the top byte. The tolerance is inclusive, so
// 0x60 and 0x66 match by default and 0x60 and 0x67 do not. It absorbs the small losses of JPEG
// coding, where exact equality would fail.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 6) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

// Each test gets its own camera and panes but shares the one Multiplexer, so the slot table
// carries over between tests unless it is emptied. Tests that expect ids from 0 rely on the
// Shutdown in TearDown.
class MultiplexerTest : public ::testing::Test {
 protected:
  MultiplexerTest() : mux_(SharedMultiplexer()) {}

  // The order matters: Shutdown ends the workers first, so none can still paint when the surfaces
  // go. It also comes before the camera member is destroyed. GoogleTest runs this after a failed
  // ASSERT too, so a test that stops early leaves no slots for the next one.
  void TearDown() override {
    EXPECT_EQ(mux_.Shutdown(), S_OK);
    for (HWND window : windows_) DestroyPaintSurface(window);
  }

  // The fixture owns the surface and destroys it in TearDown, so a test must not destroy it
  // itself. This name hides the struct of the same name inside the class, which is why the pixel
  // type is written mux_test::Pane here.
  HWND Pane(int width, int height) {
    windows_.push_back(CreatePaintSurface(width, height));
    return windows_.back();
  }
  // A pane painted black, so that a white placeholder shows as a change.
  HWND BlackPane(int width, int height) {
    const HWND window = Pane(width, height);
    HDC dc = GetDC(window);
    const RECT whole{0, 0, width, height};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
    return window;
  }

  // A null source makes a slot without a source. The id starts at -1, so a CreateFeed that writes
  // none cannot pass for slot 0. Failure is only an EXPECT, because a function that returns a
  // value cannot use ASSERT.
  SHORT Create(VARIANT* source, HWND window, LONG interval = 0, LONG paused = 0) {
    SHORT slot = -1;
    EXPECT_EQ(mux_.CreateFeed(source, &slot, static_cast<LONG>(window), interval, paused), S_OK);
    return slot;
  }
  // The URL's VARIANT is cleared as this returns, while the slot goes on fetching. The tests built
  // on it therefore also depend on CreateFeed needing nothing from the caller's VARIANT
  // afterwards.
  SHORT CreateFor(const std::string& target, HWND window, LONG interval = 0, LONG paused = 0) {
    Url url(camera_.Url(target));
    return Create(&url, window, interval, paused);
  }
  // The match is exact, top byte included, so one stray pixel fails it. A surface that reads back
  // with no pixels would pass, so callers use panes of a real size.
  bool ShowsEverywhere(HWND window, std::uint32_t colour) {
    const mux_test::Pane pane = ReadPane(window);
    for (std::uint32_t pixel : pane.pixels) {
      if (pixel != colour) return false;
    }
    return true;
  }
  // Exact comparison, for pictures whose pixels are known beforehand and did not pass through
  // JPEG.
  bool Shows(HWND window, const mux_test::Pane& expected) { return ReadPane(window).pixels == expected.pixels; }
  // Whether the pane shows a QuadrantPicture of `turn` in `area` and white everywhere else. Pixels
  // within a few of the quadrants' borders are left out: the decoder blends the colours there.
  bool ShowsQuadrantsIn(HWND window, const RECT& area, int turn) {
    // The pane is read once, so all checks below concern the same moment even while a worker
    // paints.
    const mux_test::Pane shown = ReadPane(window);
    const int middleX = (area.left + area.right) / 2;
    const int middleY = (area.top + area.bottom) / 2;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        // The right and bottom edges are exclusive, as in a RECT: {0, 16, 64, 48} covers rows 16
        // to 47.
        const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        if (!inside) {
          // Bars must be exactly white. A remnant of an earlier picture outside the area therefore
          // fails the check.
          if (shown.At(x, y) != kWhite) return false;
          continue;
        }
        // For a middle of 32 this skips columns or rows 29 to 35.
        if (std::abs(x - middleX) < 4 || std::abs(y - middleY) < 4) continue;
        const int quadrant = (y >= middleY ? 2 : 0) + (x >= middleX ? 1 : 0);
        if (!Near(shown.At(x, y), Opaque(kQuadrants[QuadrantColour(quadrant, turn)]))) return false;
      }
    }
    return true;
  }
  // Every poll runs Tidy, so waiting also applies pending changes and frees deleted slots.
  // Whatever must be seen before Tidy has to be checked before the first WaitFor.
  bool WaitFor(const std::function<bool()>& done) { return TidyUntil(mux_, done); }

  IMultiplexer& mux_;
  rovovez::test::CameraServer camera_;
  std::vector<HWND> windows_;
};

// ---- slot ids ----------------------------------------------------------------------------------

TEST_F(MultiplexerTest, NewSlotsAreNumberedFromZero) {
  const HWND pane = Pane(8, 8);
  // Several slots may share one pane; only the ids matter here.
  for (SHORT expected = 0; expected < 4; ++expected) EXPECT_EQ(Create(nullptr, pane), expected);
}

TEST_F(MultiplexerTest, FreedIdsAreReusedFromTheLastEmptyEntryAndTheTableShrinksFromTheEnd) {
  const HWND pane = Pane(8, 8);
  for (int i = 0; i < 4; ++i) Create(nullptr, pane);

  // A hole in the middle stays (the count stays 4) and is reused. Deleting only marks the slot:
  // Tidy frees it, once its worker has ended.
  mux_.DeleteFeed(1);
  EXPECT_EQ(GrabDone(mux_, 1), 0) << "the entry stays until Tidy";
  // GrabDone leaves its output alone for an id without a slot, so reading back the preset -7 is
  // how these tests see that an entry is gone. WaitFor supplies the Tidy calls that free it.
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, 1) == -7; }));
  EXPECT_EQ(GrabDone(mux_, 3, -7), 0) << "entry 3 is still live";
  EXPECT_EQ(Create(nullptr, pane), 1);

  // Deleting the last two shrinks the table to two entries.
  mux_.DeleteFeed(3);
  mux_.DeleteFeed(2);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, 2) == -7 && GrabDone(mux_, 3) == -7; }));
  // The next two ids show that the table shrank: with entries 0 and 1 left, new slots are appended
  // as 2 and then 3. Had it kept four entries, the last empty one, 3, would have been taken first.
  EXPECT_EQ(Create(nullptr, pane), 2);

  // With 0 and 2 empty and 1 and 3 live, the last empty entry (2) is taken, not 0.
  EXPECT_EQ(Create(nullptr, pane), 3);
  mux_.DeleteFeed(0);
  mux_.DeleteFeed(2);
  // Entry 3 is still live, so the table keeps four entries with holes at 0 and 2. The creations
  // below fill 2, then 0, and with no hole left the third is appended as 4.
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, 0) == -7 && GrabDone(mux_, 2) == -7; }));
  EXPECT_EQ(Create(nullptr, pane), 2);
  EXPECT_EQ(Create(nullptr, pane), 0);
  EXPECT_EQ(Create(nullptr, pane), 4);
}

TEST_F(MultiplexerTest, OnlyIdsBelow256AreReused) {
  const HWND pane = Pane(4, 4);
  // Makes ids 0 to 258. ASSERT stops at the first wrong id, since the rest of the test counts on
  // this exact table.
  for (int i = 0; i < 259; ++i) ASSERT_EQ(Create(nullptr, pane), i);
  // Slot 258 stays live behind it, so the table cannot shrink and 257 remains as a hole.
  mux_.DeleteFeed(257);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, 257) == -7; }));
  EXPECT_EQ(Create(nullptr, pane), 259) << "the free id 257 is not handed out again";

  // The last free entry decides: with 10 and 257 free, a new slot is appended.
  mux_.DeleteFeed(10);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, 10) == -7; }));
  // The search from the end meets 257 before 10. That entry may not be reused and it ends the
  // search, so id 10 stays empty and the table grows to 260.
  EXPECT_EQ(Create(nullptr, pane), 260);
}

TEST_F(MultiplexerTest, IdsThatNameNoSlotAreIgnored) {
  const HWND pane = Pane(8, 8);
  const SHORT live = Create(nullptr, pane);
  Url url(camera_.Url("/image.jpg"));
  // The one live slot is 0. The list takes the id just past it, the largest SHORT, and negative
  // ones. 256 and -256 have a low byte of zero, so an id cut down to one byte would reach the live
  // slot.
  for (const SHORT id : {kNoSlot, SHORT{-1}, SHORT{-256}, SHORT{1}, SHORT{32767}}) {
    EXPECT_EQ(mux_.DeleteFeed(id), S_OK) << id;
    EXPECT_EQ(mux_.ChangeFeedSource(&url, id), S_OK) << id;
    EXPECT_EQ(mux_.ChangeFeedInterval(id, 5), S_OK) << id;
    EXPECT_EQ(mux_.ForceRefresh(id), S_OK) << id;
    EXPECT_EQ(mux_.SetDrawPause(id, kTrue), S_OK) << id;
    EXPECT_EQ(mux_.SetMaintainAspectRatio(id, kTrue), S_OK) << id;
    EXPECT_EQ(mux_.SetFeedPaused(id, kTrue), S_OK) << id;
    // A value GrabDone would not produce, to tell an output left unwritten from one set to 0.
    LONG untouched = 1234;
    EXPECT_EQ(mux_.get_GrabDone(id, &untouched), S_OK) << id;
    EXPECT_EQ(untouched, 1234) << id;
  }
  EXPECT_EQ(mux_.Tidy(), S_OK);
  EXPECT_EQ(GrabDone(mux_, live), 0) << "the live slot was not touched";
  EXPECT_EQ(camera_.RequestCount(), 0);
}

// ---- changes of source and GrabDone ------------------------------------------------------------

TEST_F(MultiplexerTest, ChangeIsAppliedByTidyAndTheSecondOfTwoChangesWins) {
  camera_.SetPicture(QuadrantPicture(32, 32));
  const HWND pane = Pane(32, 32);
  const SHORT slot = CreateFor("/a", pane);
  // The first source must have delivered once, otherwise the drop to 0 after the change could not
  // be told from a slot that had not fetched yet.
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == 1; }));

  Url second(camera_.Url("/b")), third(camera_.Url("/c"));
  ASSERT_EQ(mux_.ChangeFeedSource(&second, slot), S_OK);
  EXPECT_EQ(GrabDone(mux_, slot), 0) << "GrabDone drops at once";
  ASSERT_EQ(mux_.ChangeFeedSource(&third, slot), S_OK);
  EXPECT_EQ(Utf8FromBstr(third.bstrVal), camera_.Url("/c")) << "the caller's VARIANT is untouched";

  // Without Tidy nothing changes hands: the slot stops grabbing and GrabDone stays 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(GrabDone(mux_, slot), 0);
  // The sleep gave a slot with interval 0 time for many fetches. No request for either new URL
  // shows that the change waits for Tidy.
  EXPECT_EQ(camera_.RequestCount("/b") + camera_.RequestCount("/c"), 0);

  // This wait runs the first Tidy after both changes. Only the pending source it finds, the third,
  // is taken over, so /b is not requested at all.
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == 1; }));
  EXPECT_GE(camera_.RequestCount("/c"), 1);
  EXPECT_EQ(camera_.RequestCount("/b"), 0);
  // GrabDone is back at 1 for the new source, so the count of /a is already final and 50 ms more
  // must not raise it.
  const int before = camera_.RequestCount("/a");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(camera_.RequestCount("/a"), before) << "the old source is no longer fetched";
}

TEST_F(MultiplexerTest, ChangeToANullSourceActsAsAnEmptyUrl) {
  camera_.SetPicture(QuadrantPicture(32, 32));
  const HWND pane = Pane(32, 32);
  const SHORT slot = CreateFor("/image.jpg", pane);
  // Point (8, 8) is the centre of the red top left quadrant. Waiting for it proves that a picture
  // was painted, so the white expected below is a real change.
  ASSERT_TRUE(WaitFor([&] { return Near(ReadPane(pane).At(8, 8), Opaque(kQuadrants[0])); }));
  ASSERT_EQ(mux_.ChangeFeedSource(nullptr, slot), S_OK);
  // Both conditions are needed: GrabDone tells that the empty URL had its fetch, and the pane
  // tells that the old picture was replaced. A slot created with a null source differs: it shows a
  // placeholder and its GrabDone stays 0.
  EXPECT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == 1 && ShowsEverywhere(pane, kWhite); }));
}

TEST_F(MultiplexerTest, GrabDoneCountsTheFirstFetchWhateverItDelivered) {
  const HWND pane = Pane(16, 16);
  // The long interval also delays the very first fetch, which leaves time to see GrabDone at 0
  // before the interval is lowered.
  const SHORT failing = CreateFor("/status/404", pane, 1000000);
  // An empty string still counts as a source: its fetch yields no picture, yet it sets GrabDone.
  Url empty("");
  const SHORT unnamed = Create(&empty, pane);
  const HWND nonePane = BlackPane(16, 16);
  const SHORT none = Create(nullptr, nonePane);
  // Only creation has happened so far and the interval is far from over, so this holds however
  // slow the machine is.
  EXPECT_EQ(GrabDone(mux_, failing), 0) << "no fetch before the interval has passed";
  mux_.ChangeFeedInterval(failing, 0);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, failing) == 1 && GrabDone(mux_, unnamed) == 1; }));
  // The sourceless slot has painted its placeholder, so its worker has had a turn.
  ASSERT_TRUE(WaitFor([&] { return !ShowsEverywhere(nonePane, kBlack); }));
  EXPECT_EQ(GrabDone(mux_, none), 0) << "a slot without a source never fetches";
}

TEST_F(MultiplexerTest, IntervalIsMeasuredFromTheLastGrabAndAChangeDoesNotRestartIt) {
  camera_.SetPicture(QuadrantPicture(16, 16));
  const HWND pane = Pane(16, 16);
  // Interval 0 lets the slot fetch again as soon as it can.
  const SHORT slot = CreateFor("/first", pane, 0);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == 1; }));
  // A very long interval: the slot that has just grabbed must not grab again, not even for a new source.
  mux_.ChangeFeedInterval(slot, 1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a grab under way when it changed ends
  const int fetched = camera_.RequestCount("/first");
  Url next(camera_.Url("/next"));
  mux_.ChangeFeedSource(&next, slot);
  // Twenty passes over at least 100 ms apply the change many times over. If taking a new source
  // restarted the interval or skipped it, /next would be requested in that time.
  for (int i = 0; i < 20; ++i) {
    mux_.Tidy();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(camera_.RequestCount("/first"), fetched);
  EXPECT_EQ(camera_.RequestCount("/next"), 0);
  // The change reset GrabDone, and it stays 0 until the new source has had its first fetch.
  EXPECT_EQ(GrabDone(mux_, slot), 0);
  // Once the interval is short again, the new source is fetched at once.
  mux_.ChangeFeedInterval(slot, 0);
  ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == 1; }));
  EXPECT_GE(camera_.RequestCount("/next"), 1);
}

// ---- deletion and Shutdown -------------------------------------------------------------------

// Cameras that hold a fetch: one that never answers, one that stops after its headers, one that
// drips two bytes a second. Left alone, each holds the worker for the image source's time-outs
// (5 s without a byte, 20 s for a whole exchange).
const char* const kHeldCameras[] = {"/stall", "/stall-after/0", "/drip"};
// Well under those time-outs, well over a few tidy passes on a busy machine.
constexpr auto kPromptly = std::chrono::milliseconds(2000);

TEST_F(MultiplexerTest, DeleteFeedEndsTheHeldFetchAndTidyThenFreesTheSlot) {
  // Each camera gets a full round that starts and ends with an empty table, so the slot is 0 every
  // time.
  for (const char* held : kHeldCameras) {
    const HWND pane = Pane(8, 8);
    const SHORT slot = CreateFor(held, pane);
    // The count shows that the request has arrived at the camera. The sleep after it lets the
    // worker settle into waiting for the bytes that do not come.
    ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount(held) == 1; })) << held;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the fetch waits for the camera
    const auto deleted = std::chrono::steady_clock::now();
    mux_.DeleteFeed(slot);
    EXPECT_EQ(GrabDone(mux_, slot), 0) << held << ": the entry stays until Tidy";
    // No Tidy has run since DeleteFeed, so entry 0 is still taken and the new slot gets 1.
    EXPECT_EQ(Create(nullptr, pane), slot + 1) << held << ": the id is not free yet";
    ASSERT_TRUE(WaitFor([&] { return GrabDone(mux_, slot) == -7; })) << held;
    // The shortest time-out that could end the fetch by itself is 5 s, so finishing within 2 s
    // means that the deletion ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - deleted, kPromptly) << held;
    EXPECT_EQ(mux_.Shutdown(), S_OK);
    // This slot exists only to show the id. The second Shutdown removes it, so that the next round
    // starts from 0 again.
    EXPECT_EQ(Create(nullptr, pane), 0) << held << ": the table is empty again";
    EXPECT_EQ(mux_.Shutdown(), S_OK);
  }
}

TEST_F(MultiplexerTest, ShutdownEndsHeldFetchesAtOnce) {
  const HWND pane = Pane(8, 8);
  for (const char* held : kHeldCameras) CreateFor(held, pane);
  // All three fetches must be held at the same moment, so that Shutdown has three blocked workers
  // to end, not one after another.
  ASSERT_TRUE(WaitFor([&] {
    for (const char* held : kHeldCameras) {
      if (camera_.RequestCount(held) != 1) return false;
    }
    return true;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  // No Tidy runs from here on: Shutdown alone ends the fetches and frees the slots. Waiting out
  // even one 5 s time-out would break the limit below.
  EXPECT_EQ(mux_.Shutdown(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
  for (SHORT slot = 0; slot < 3; ++slot) EXPECT_EQ(GrabDone(mux_, slot), -7) << slot;
}

// A change of source ends the held fetch, and nothing of that fetch shows afterwards: the pane
// keeps what it had (black) while the next camera holds its fetch too, instead of a white pane or
// "Feed Error" for a camera it no longer shows. A working camera after that shows at once.
TEST_F(MultiplexerTest, ChangeFeedSourceEndsTheHeldFetchAndKeepsNothingOfIt) {
  camera_.SetPicture(QuadrantPicture(32, 32));
  for (const char* held : kHeldCameras) {
    const HWND pane = BlackPane(32, 32);
    const SHORT slot = CreateFor(held, pane);
    ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount(held) == 1; })) << held;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The query makes a target of its own for each round, such as /stall?after=/drip, so its count
    // starts at 0. Plain /stall has already been requested in the first round and would satisfy
    // the wait at once.
    const std::string next = std::string("/stall?after=") + held;
    Url nextUrl(camera_.Url(next));
    auto changed = std::chrono::steady_clock::now();
    mux_.ChangeFeedSource(&nextUrl, slot);
    ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount(next) == 1; })) << held;
    EXPECT_LT(std::chrono::steady_clock::now() - changed, kPromptly) << held << ": the held fetch was ended";
    // At least 200 ms of passes give a late result of the ended fetch the chance to be painted,
    // which the check below would then see.
    for (int i = 0; i < 40; ++i) {
      mux_.Tidy();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ShowsEverywhere(pane, kBlack)) << held << ": nothing of the ended fetch is painted";

    Url working(camera_.Url(std::string("/image.jpg?after=") + held));
    // The clock restarts, because this change has to end the second held fetch, the one for the
    // /stall target.
    changed = std::chrono::steady_clock::now();
    mux_.ChangeFeedSource(&working, slot);
    ASSERT_TRUE(WaitFor([&] { return ShowsQuadrantsIn(pane, RECT{0, 0, 32, 32}, 0); })) << held;
    EXPECT_LT(std::chrono::steady_clock::now() - changed, kPromptly) << held << ": the next held fetch was ended too";
    // This only marks the slot. A Tidy of the next round or the final Shutdown frees it, so the
    // next slot may get another id; nothing here depends on the number.
    mux_.DeleteFeed(slot);
  }
}

TEST_F(MultiplexerTest, ShutdownFreesEverySlotAndASecondShutdownReturnsAtOnce) {
  EXPECT_EQ(mux_.Shutdown(), S_OK) << "no slots";
  camera_.SetPicture(QuadrantPicture(16, 16));
  const HWND pane = Pane(16, 16);
  std::vector<SHORT> slots;
  for (int i = 0; i < 5; ++i) slots.push_back(CreateFor("/image.jpg", pane));
  Url changed(camera_.Url("/other"));
  // No Tidy runs between these calls and Shutdown, so it finds the change and the deletion still
  // pending.
  mux_.ChangeFeedSource(&changed, slots[1]);  // a pending change does not hold Shutdown up
  mux_.DeleteFeed(slots[2]);                  // nor does a deletion already requested
  ASSERT_EQ(mux_.Shutdown(), S_OK);
  for (SHORT slot : slots) EXPECT_EQ(GrabDone(mux_, slot), -7) << slot;
  // Taken after Shutdown returned. A worker still running at interval 0 would raise the count
  // during the sleep.
  const int requests = camera_.RequestCount();
  EXPECT_EQ(mux_.Shutdown(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(camera_.RequestCount(), requests) << "no worker is left";
  EXPECT_EQ(Create(nullptr, pane), 0);
}

// ---- what a pane shows ---------------------------------------------------------------------

TEST_F(MultiplexerTest, DecodedPictureFillsThePaneAndStaysWhenLaterFetchesFail) {
  camera_.SetPicture(QuadrantPicture(64, 48));
  const HWND pane = BlackPane(64, 48);
  const SHORT slot = CreateFor("/image.jpg", pane);
  // Samples the centre of each quadrant; the picture has the size of the pane, so each measures 32
  // x 24 pixels. Centres keep clear of the borders, where the decoder blends colours.
  auto showsQuadrants = [&] {
    const mux_test::Pane shown = ReadPane(pane);
    return Near(shown.At(16, 12), Opaque(kQuadrants[0])) && Near(shown.At(48, 12), Opaque(kQuadrants[1])) &&
           Near(shown.At(16, 36), Opaque(kQuadrants[2])) && Near(shown.At(48, 36), Opaque(kQuadrants[3]));
  };
  ASSERT_TRUE(WaitFor(showsQuadrants));

  // The camera now sends something that is not a JPEG; the last picture stays.
  camera_.SetPicture("this is not a picture");
  // Read after the picture was swapped, so each request counted from here on is answered with the
  // undecodable body. Four more of them leave time for several bad answers to have been handled.
  const int requests = camera_.RequestCount();
  ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount() > requests + 3; }));
  EXPECT_TRUE(showsQuadrants());
  EXPECT_EQ(GrabDone(mux_, slot), 1);
}

TEST_F(MultiplexerTest, LargerPaneIsStretchedAndForceRefreshRepaintsWithoutFetching) {
  camera_.SetPicture(QuadrantPicture(32, 32));
  const HWND pane = BlackPane(64, 32);
  const SHORT slot = CreateFor("/image.jpg", pane, 1000000);
  mux_.ChangeFeedInterval(slot, 0);
  // The 32 pixel wide picture is doubled across, so column 40 shows source column 20, in the green
  // quadrant. Painted unstretched, the picture would end at column 31 and leave this point black.
  ASSERT_TRUE(WaitFor([&] { return Near(ReadPane(pane).At(40, 8), Opaque(kQuadrants[1])); }));
  // Stops further fetching, and the short sleep lets a grab under way finish. Otherwise an
  // ordinary repaint could restore the picture and hide a ForceRefresh that does nothing.
  mux_.ChangeFeedInterval(slot, 1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int requests = camera_.RequestCount();
  const RECT whole{0, 0, 64, 32};
  HDC dc = GetDC(pane);
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(pane, dc);
  EXPECT_EQ(mux_.ForceRefresh(slot), S_OK);
  // Read without waiting, so the repaint has to be complete when ForceRefresh returns.
  const mux_test::Pane shown = ReadPane(pane);
  EXPECT_TRUE(Near(shown.At(8, 8), Opaque(kQuadrants[0])));
  EXPECT_TRUE(Near(shown.At(56, 24), Opaque(kQuadrants[3])));
  EXPECT_EQ(camera_.RequestCount(), requests);
}

TEST_F(MultiplexerTest, ACameraThatChangesItsResolutionShowsEachWholePictureWithItsOwnBars) {
  const HWND pane = BlackPane(64, 64);
  camera_.SetPicture(QuadrantPicture(64, 32, 0));
  const SHORT slot = CreateFor("/image.jpg", pane);
  mux_.SetMaintainAspectRatio(slot, kTrue);
  // Sizes and where each goes in a 64 x 64 pane, worked out by hand: wide, tall, larger than the
  // pane, then the first again after a picture that covered the whole pane.
  struct Step {
    int width, height;
    RECT area;
  };
  // The first keeps its size, with (64 - 32) / 2 = 16 rows of bar above and below; the second has
  // the same bars at the sides. 48 x 48 grows by 64 / 48 to fill the pane, so the last step must
  // paint its white bars over that picture.
  const Step steps[] = {{64, 32, {0, 16, 64, 48}},
                        {32, 64, {16, 0, 48, 64}},
                        {48, 48, {0, 0, 64, 64}},
                        {64, 32, {0, 16, 64, 48}}};
  // The index also turns the colours, so the first and last pictures differ although they have the
  // same size.
  for (int turn = 0; turn < 4; ++turn) {
    const Step& step = steps[turn];
    camera_.SetPicture(QuadrantPicture(step.width, step.height, turn));
    EXPECT_TRUE(WaitFor([&] { return ShowsQuadrantsIn(pane, step.area, turn); }))
        << step.width << " x " << step.height;
  }
}

TEST_F(MultiplexerTest, AStalledCameraDoesNotHoldUpTheOtherPanes) {
  const HWND stalledPane = BlackPane(32, 32);
  const HWND livePane = BlackPane(32, 32);
  // The stalled slot comes first, so if slots were fetched one after another the live pane would
  // wait behind it.
  CreateFor("/stall", stalledPane);
  camera_.SetPicture(QuadrantPicture(32, 32, 0));
  CreateFor("/image.jpg", livePane);
  ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount("/stall") == 1; }));
  // While the first camera holds its request, the other pane keeps fetching and shows each new picture.
  for (int turn = 0; turn < 4; ++turn) {
    // Each turn moves all four colours, so a pane stuck on the previous picture fails the next
    // wait.
    camera_.SetPicture(QuadrantPicture(32, 32, turn));
    EXPECT_TRUE(WaitFor([&] { return ShowsQuadrantsIn(livePane, RECT{0, 0, 32, 32}, turn); })) << turn;
  }
  EXPECT_EQ(camera_.RequestCount("/stall"), 1) << "the stalled request is still held";
  EXPECT_TRUE(ShowsEverywhere(stalledPane, kBlack)) << "nothing arrived for the stalled pane";
}

TEST_F(MultiplexerTest, SlotWithoutSourceShowsNoFeedConfiguredStretchedEvenWhenKeepingShape) {
  const HWND pane = BlackPane(300, 300);
  const SHORT slot = Create(nullptr, pane);
  mux_.SetMaintainAspectRatio(slot, kTrue);  // no letterbox without a usable source
  const std::string picture = Placeholder(103);
  // The whole pane is covered although 192 x 144 is wider than it is tall; keeping the shape would
  // leave bars.
  const auto expected =
      ExpectedPane(300, 300, reinterpret_cast<const std::uint8_t*>(picture.data()), 192, 144, RECT{0, 0, 300, 300});
  EXPECT_TRUE(WaitFor([&] { return Shows(pane, expected); }));
  EXPECT_EQ(GrabDone(mux_, slot), 0);
}

TEST_F(MultiplexerTest, ErrorBeforeAnyPictureShowsFeedErrorLetterboxed) {
  const HWND pane = BlackPane(300, 300);
  const SHORT slot = CreateFor("/status/404", pane);
  mux_.SetMaintainAspectRatio(slot, kTrue);
  const std::string picture = Placeholder(204);
  // 192 x 144 scaled by 300 / 192 is 300 x 225, centred: 37 rows of bar above, 38 below.
  auto expected =
      ExpectedPane(300, 300, reinterpret_cast<const std::uint8_t*>(picture.data()), 192, 144, RECT{0, 37, 300, 262});
  EXPECT_TRUE(WaitFor([&] { return Shows(pane, expected); }));
  // The black start of the pane makes these two points tell: a bar that was left unpainted would
  // still be black.
  EXPECT_EQ(ReadPane(pane).At(150, 10), kWhite) << "bar above the picture";
  EXPECT_EQ(ReadPane(pane).At(150, 290), kWhite) << "bar below the picture";
}

TEST_F(MultiplexerTest, UnreachableServerAndUndecodableBodiesShowWhite) {
  // None of the three yields a picture: one gets no connection, one an answer that cannot be
  // decoded, one has an empty URL. They end in plain white, unlike the 404 answer, which shows the
  // error picture.
  const HWND unreachable = BlackPane(40, 30);
  Url nowhere("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/image.jpg");
  Create(&nowhere, unreachable);
  camera_.SetPicture("garbage, not a JPEG");
  const HWND undecodable = BlackPane(40, 30);
  CreateFor("/image.jpg", undecodable);
  const HWND empty = BlackPane(40, 30);
  Url emptyUrl("");
  Create(&emptyUrl, empty);
  EXPECT_TRUE(WaitFor([&] { return ShowsEverywhere(unreachable, kWhite); }));
  EXPECT_TRUE(WaitFor([&] { return ShowsEverywhere(undecodable, kWhite); }));
  EXPECT_TRUE(WaitFor([&] { return ShowsEverywhere(empty, kWhite); }));
}

TEST_F(MultiplexerTest, CmykPictureIsPaintedWithFullInksGiving254) {
  camera_.SetPicture(EncodeJpeg(16, 16, Layout::Cmyk, [](int, int, std::uint8_t* p) { std::fill(p, p + 4, 255); }, 100));
  const HWND pane = BlackPane(16, 16);
  CreateFor("/image.jpg", pane);
  // The check is exact: 254 in each channel is one below kWhite, so a pane painted plain white
  // would not pass.
  EXPECT_TRUE(WaitFor([&] { return ShowsEverywhere(pane, 0xFFFEFEFEu); }));
}

TEST_F(MultiplexerTest, GreyPictureIsPaintedAsGrey) {
  camera_.SetPicture(EncodeJpeg(16, 16, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0x60; }, 100));
  const HWND pane = BlackPane(16, 16);
  CreateFor("/image.jpg", pane);
  // One flat colour at quality 100 leaves almost no coding loss, so a tolerance of 1 is enough.
  EXPECT_TRUE(WaitFor([&] { return Near(ReadPane(pane).At(8, 8), 0xFF606060u, 1); }));
}

struct MarkCase {
  int width, height;
};

// Test lists show a pane by its size rather than the bytes of the case.
void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.width << 'x' << c.height; }

// Combines the shared fixture with a pane size as parameter. SetUp and TearDown work as for the
// other tests.
class PauseMarkPaneTest : public MultiplexerTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(PauseMarkPaneTest, GreenBarsSitAtTheSamePlaceFromTheRightEdge) {
  const int width = GetParam().width, height = GetParam().height;
  // A black picture of the pane's own size, so whatever is not black belongs to the mark.
  camera_.SetPicture(EncodeJpeg(width, height, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0; }, 100));
  const HWND pane = Pane(width, height);
  const SHORT slot = CreateFor("/image.jpg", pane, 0);
  mux_.SetDrawPause(slot, kTrue);
  constexpr std::uint32_t kGreen = 0xFF00FF00u;
  auto marked = [&](int x, int y) {
    // Two bars, each four columns wide with four between them, in rows 4 to 11. For a width of 64
    // they take columns 49 to 52 and 57 to 60. For a width of 10 the left bar would span -5 to -2,
    // so only the right one shows, in columns 3 to 6.
    const bool inBar = (x >= width - 15 && x < width - 11) || (x >= width - 7 && x < width - 3);
    return y >= 4 && y < 12 && inBar;
  };
  // Column width - 5 lies in the right bar, the one that fits in the narrowest pane too, so the
  // same point serves all sizes.
  ASSERT_TRUE(WaitFor([&] { return ReadPane(pane).At(width - 5, 6) == kGreen; }));
  const mux_test::Pane shown = ReadPane(pane);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (marked(x, y)) {
        ASSERT_EQ(shown.At(x, y), kGreen) << x << "," << y;
      } else {
        ASSERT_TRUE(Near(shown.At(x, y), kBlack, 2)) << x << "," << y;
      }
    }
  }
}

// Width 161 gives rows of 483 bytes, which padding to four bytes makes 484, so a row offset that
// forgets the padding would show. Width 10 has room for only one of the two bars.
INSTANTIATE_TEST_SUITE_P(Widths, PauseMarkPaneTest,
                         ::testing::Values(MarkCase{64, 32}, MarkCase{161, 20}, MarkCase{10, 16}));

// ---- paused slots ------------------------------------------------------------------------------

TEST_F(MultiplexerTest, PausedSlotFetchesUntilItsFirstUsableStatus) {
  camera_.SetPicture(QuadrantPicture(16, 16));
  const HWND pane = Pane(16, 16);
  CreateFor("/image.jpg", pane, 0, kTrue);
  CreateFor("/status/503", pane, 0, kTrue);
  // Both slots are created paused and still fetch. The failing one must reach three requests
  // before the sleep, so the fourth expected below is made while it is still paused.
  ASSERT_TRUE(WaitFor([&] { return camera_.RequestCount("/image.jpg") >= 1 && camera_.RequestCount("/status/503") >= 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(camera_.RequestCount("/image.jpg"), 1) << "paused after its first good answer";
  EXPECT_GE(camera_.RequestCount("/status/503"), 4) << "a failing paused slot keeps trying";
}

// ---- without the image source ----------------------------------------------------------------

TEST_F(MultiplexerTest, WithoutARegisteredImageSourceTheSlotShowsNoFeedConfigured) {
  HMODULE orvisca = LoadLibraryA("Orvisca.dll");
  ASSERT_NE(orvisca, nullptr);
  auto unregister = reinterpret_cast<DllUnregisterServerFn>(GetProcAddress(orvisca, "DllUnregisterServer"));
  auto reregister = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(orvisca, "DllRegisterServer"));
  // The whole process shares this registration, so it is missing only around the CreateFeed call.
  // The results are checked after it is restored, because a failed ASSERT in between would leave
  // later tests without an image source.
  ASSERT_EQ(unregister(), S_OK);
  // The pane has the size of the placeholder, so the picture is expected pixel for pixel without
  // stretching.
  const HWND pane = BlackPane(192, 144);
  Url url(camera_.Url("/image.jpg"));
  SHORT slot = -1;
  const HRESULT created = mux_.CreateFeed(&url, &slot, static_cast<LONG>(pane), 0, 0);
  ASSERT_EQ(reregister(), S_OK);
  EXPECT_EQ(created, S_OK);
  EXPECT_EQ(slot, 0);
  const std::string picture = Placeholder(103);
  const auto expected =
      ExpectedPane(192, 144, reinterpret_cast<const std::uint8_t*>(picture.data()), 192, 144, RECT{0, 0, 192, 144});
  EXPECT_TRUE(WaitFor([&] { return Shows(pane, expected); }));
  EXPECT_EQ(camera_.RequestCount(), 0);
  FreeLibrary(orvisca);
}

// Rows that hold dark (text) pixels, grouped into bands, and the columns the text spans.
struct TextLayout {
  std::vector<std::pair<int, int>> bands;  // [first, last] rows
  // Start values for no text at all: the first dark pixel replaces both, since its column is below
  // 192 and above -1.
  int left = 192, right = -1;
};
TextLayout LayoutOf(const std::string& picture) {
  TextLayout layout;
  int bandStart = -1;
  // Runs one row past the picture. Row 144 reads no pixels and counts as blank, which closes a
  // band that reaches the bottom row.
  for (int y = 0; y <= 144; ++y) {
    bool dark = false;
    for (int x = 0; y < 144 && x < 192; ++x) {
      // Rows follow each other without padding, because 192 * 3 = 576 bytes is already a multiple
      // of four.
      const auto* p = reinterpret_cast<const std::uint8_t*>(&picture[static_cast<std::size_t>((y * 192 + x) * 3)]);
      const bool black = p[0] < 128 && p[1] < 128 && p[2] < 128;
      if (black) {
        dark = true;
        layout.left = std::min(layout.left, x);
        layout.right = std::max(layout.right, x);
      }
    }
    if (dark && bandStart < 0) bandStart = y;
    if (!dark && bandStart >= 0) {
      // The band ended on the row before this blank one. Text with dark rows 60 to 70 is closed at
      // y = 71 and stored as {60, 70}.
      layout.bands.emplace_back(bandStart, y - 1);
      bandStart = -1;
    }
  }
  return layout;
}

TEST(MultiplexerPlaceholders, BlackWordsCentredOnWhiteInOneOrTwoLines) {
  SetUpComponents();
  ASSERT_NE(LoadLibraryA("Tessellor.dll"), nullptr);
  struct Case {
    int id;
    std::size_t lines;
  };
  for (const Case c : {Case{103, 2}, Case{204, 1}}) {
    const std::string picture = Placeholder(c.id);
    // 192 * 144 * 3 bytes. LayoutOf indexes by these sizes without checking, so a wrong length has
    // to stop the test here.
    ASSERT_EQ(picture.size(), 82944u) << c.id;
    EXPECT_EQ(picture.substr(0, 3), std::string(3, '\xFF')) << "white around the words";
    const TextLayout layout = LayoutOf(picture);
    ASSERT_EQ(layout.bands.size(), c.lines) << c.id;
    // Columns run from 0 to 191, so equal margins make the outer columns add up to 191: text from
    // 60 to 131 is centred exactly. The rows below use the same sum with 143.
    EXPECT_NEAR(layout.left + layout.right, 191, 4) << "centred across, picture " << c.id;
    EXPECT_NEAR(layout.bands.front().first + layout.bands.back().second, 143, 6) << "centred down, picture " << c.id;
  }
}

TEST(MultiplexerObject, StubSanityIsZeroWithThePrimitivesInTheProgramFolder) {
  // Starts at -1, so the expected 0 has to be written by the call.
  SHORT stage = -1;
  EXPECT_EQ(SharedMultiplexer().get_StubSanity(&stage), S_OK);
  EXPECT_EQ(stage, 0);
}

TEST(MultiplexerObject, DispatchFindsTheMembersByName) {
  IMultiplexer& mux = SharedMultiplexer();
  struct Member {
    const char* name;
    DISPID dispid;
  };
  // The odd capitals are deliberate input: lookup by name has to ignore case, as Automation
  // clients expect.
  for (const Member& m : {Member{"createfeed", 1}, Member{"DeleteFeed", 3}, Member{"CHANGEFEEDSOURCE", 4},
                          Member{"ChangeFeedInterval", 5}, Member{"ForceRefresh", 6}, Member{"SetDrawPause", 7},
                          Member{"SetMaintainAspectRatio", 8}, Member{"SetFeedPaused", 9}, Member{"Tidy", 10},
                          Member{"Shutdown", 11}, Member{"GrabDone", 12}, Member{"StubSanity", 13}}) {
    BSTR name = BstrFromUtf8(m.name);
    // None of the expected ids is 0, so a lookup that writes nothing fails the comparison.
    DISPID id = 0;
    EXPECT_EQ(mux.GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << m.name;
    EXPECT_EQ(id, m.dispid) << m.name;
    SysFreeString(name);
  }
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Reads the property with id 13 through late binding, without arguments. The SHORT has to come
  // back as VT_I2 in the result.
  ASSERT_EQ(mux.Invoke(13, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I2);
  EXPECT_EQ(result.iVal, 0);
}

TEST(MultiplexerRegistration, RegistersTheClassItsProgIdsAndTypeLibraryAndRemovesThemAgain) {
  SetUpComponents();
  HMODULE tessellor = LoadLibraryA("Tessellor.dll");
  ASSERT_NE(tessellor, nullptr);
  const std::string clsid = "CLSID\\{9C106A00-8152-4B4C-B343-5421BDFD4031}";
  const std::string libid = "TypeLib\\{C6C2FE60-9848-4C4C-88BA-8B5F0BD9EFA4}";
  struct Value {
    std::string key, name, data;
  };
  const std::vector<Value> values = {
      {"Tessellor.Multiplexer.1", "", "Multiplexer Class"},
      {"Tessellor.Multiplexer.1\\CLSID", "", "{9C106A00-8152-4B4C-B343-5421BDFD4031}"},
      {"Tessellor.Multiplexer", "", "Multiplexer Class"},
      {"Tessellor.Multiplexer\\CLSID", "", "{9C106A00-8152-4B4C-B343-5421BDFD4031}"},
      {"Tessellor.Multiplexer\\CurVer", "", "Tessellor.Multiplexer.1"},
      {clsid, "", "Multiplexer Class"},
      {clsid + "\\ProgID", "", "Tessellor.Multiplexer.1"},
      {clsid + "\\VersionIndependentProgID", "", "Tessellor.Multiplexer"},
      {clsid + "\\InprocServer32", "", ModuleFilePath(tessellor)},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\TypeLib", "", "{C6C2FE60-9848-4C4C-88BA-8B5F0BD9EFA4}"},
  };
  for (const Value& v : values) {
    // An absent value reads as "<missing>", so it fails as a plain mismatch that names the key.
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, v.key, v.name).value_or("<missing>"), v.data) << v.key;
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, clsid + "\\Programmable"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, libid + "\\1.0"));
  char name[32] = {};
  // LoadStringA returns the number of characters without the terminator, and "Tessellor" has nine.
  EXPECT_EQ(LoadStringA(tessellor, 100, name, sizeof name), 9);
  EXPECT_STREQ(name, "Tessellor");

  auto unregister = reinterpret_cast<DllUnregisterServerFn>(GetProcAddress(tessellor, "DllUnregisterServer"));
  auto reregister = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(tessellor, "DllRegisterServer"));
  // From here until the second registration the class is gone for the whole process. The key
  // checks in between are EXPECTs, so a failure there still reaches the call that puts it back.
  ASSERT_EQ(unregister(), S_OK);
  for (const std::string& key : {std::string("Tessellor.Multiplexer"), std::string("Tessellor.Multiplexer.1"), clsid, libid}) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, key)) << key;
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID")) << "the CLSID key itself stays";
  ASSERT_EQ(reregister(), S_OK);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, clsid + "\\InprocServer32"));
  // Comes last, because both function pointers point into the library.
  FreeLibrary(tessellor);
}

TEST(MultiplexerObjectDeathTest, FinalReleaseShutsDownAndEndsTheProcessWithExitCodeZero) {
  // This style runs the test in a freshly started copy of the program instead of going on from a
  // fork, where only the calling thread would exist. The Multiplexer's worker threads make that
  // necessary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells how the child ended: 3 when no object was created, 4 when Release came
  // back, and only 0 passes. The slot has fetched once and goes on at interval 0, so the release
  // happens with a live worker. The object is a new one, since releasing the shared one would end
  // the other tests' process.
  EXPECT_EXIT(
      {
        IMultiplexer* mux = CreateMultiplexer();
        if (mux == nullptr) std::_Exit(3);
        rovovez::test::CameraServer camera;
        camera.SetPicture(QuadrantPicture(16, 16));
        const HWND pane = CreatePaintSurface(16, 16);
        Url url(camera.Url("/image.jpg"));
        SHORT slot = -1;
        mux->CreateFeed(&url, &slot, static_cast<LONG>(pane), 0, 0);
        TidyUntil(*mux, [&] { return GrabDone(*mux, slot) == 1; });
        mux->Release();
        std::_Exit(4);  // not reached: the release ends the process
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
