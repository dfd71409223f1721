// A feed slot driven directly, with a clock and an image source of the test's own: when the
// worker grabs, and what a paused slot fetches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "multiplexer/feed_slot.h"

namespace {

// Milliseconds that move only when the test says so.
std::atomic<LONGLONG> testClockMs{0};
LONGLONG ReadTestClock() { return testClockMs.load(); }
const SlotClock kTestClock{&ReadTestClock, 1000};

// An image source that delivers no picture and answers the statuses it is given, one per fetch
// (the last one again once they run out).
class ScriptedSource final : public IKRImgSource_HTTP {
 public:
  explicit ScriptedSource(std::vector<LONG> statuses) : statuses_(std::move(statuses)) {}
  std::atomic<int> fetches{0};

  HRESULT get_Image(VARIANT* pVal) override {
    pVal->parray = nullptr;
    ++fetches;
    return S_OK;
  }
  HRESULT get_StatusCode(LONG* pVal) override {
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(fetches.load()), statuses_.size()) - 1;
    *pVal = statuses_[i];
    return E_NOTIMPL;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Initialise() override { return S_OK; }
  HRESULT RegisterFeed(VARIANT*) override { return S_OK; }
  HRESULT UnregisterFeed() override { return S_OK; }
  HRESULT get_ImageFormat(LONG*) override { return E_NOTIMPL; }
  HRESULT get_SourceDescription(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SourceName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_StatusText(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_UUID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ParamCount(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ParamType(INT, LONG*) override { return E_NOTIMPL; }
  HRESULT get_ParamName(INT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ParamHelp(INT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ParamValues(INT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_ParamValue(INT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_ParamValue(INT, VARIANT) override { return E_NOTIMPL; }
  HRESULT DumpData(BSTR) override { return E_NOTIMPL; }

 private:
  std::vector<LONG> statuses_;
};

// Waits (real time, generously) until `done`; false when it never came.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A grab has ended once the slot has restarted its clock at the test clock's present value.
bool GrabEnded(const FeedSlot& slot) { return slot.m_llLastGrab == testClockMs; }

// Lets the worker take several turns of its 5 ms loop.
void SeveralWorkerTurns() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

class FeedSlotTest : public ::testing::Test {
 protected:
  // The source outlives the slot: the fixture tears the slot down first.
  ScriptedSource& Start(std::vector<LONG> statuses, LONG interval, bool paused) {
    source_ = std::make_unique<ScriptedSource>(std::move(statuses));
    testClockMs = 0;
    window_ = CreatePaintSurface(32, 24);
    SetSurfaceChangedCallback(window_, [this] { ++paints_; });
    slot_ = std::make_unique<FeedSlot>(nullptr, 0, kTestClock);
    slot_->m_hWnd = window_;
    slot_->m_lInterval = interval;
    slot_->m_bPaused = paused ? TRUE : FALSE;
    slot_->m_bAwaitingStatus = TRUE;
    slot_->m_bSourceOk = TRUE;
    EXPECT_TRUE(slot_->Start());
    slot_->m_pSource = source_.get();
    slot_->m_bActive = TRUE;
    return *source_;
  }
  void TearDown() override {
    if (slot_) slot_->Teardown();
    DestroyPaintSurface(window_);
  }

  HWND window_ = 0;
  std::atomic<int> paints_{0};
  std::unique_ptr<ScriptedSource> source_;
  std::unique_ptr<FeedSlot> slot_;
};

TEST_F(FeedSlotTest, GrabsOnlyOnceMoreThanTheIntervalHasPassedSinceTheLastGrabEnded) {
  ScriptedSource& source = Start({StatusNoImage}, 1000, false);
  SeveralWorkerTurns();
  testClockMs = 1000;  // exactly the interval: not yet
  SeveralWorkerTurns();
  EXPECT_EQ(source.fetches, 0);
  EXPECT_EQ(slot_->m_lGrabDone, 0);

  // (Clock values are chosen to be exact in binary: the slot computes in double precision.)
  testClockMs = 1500;
  ASSERT_TRUE(Eventually([&] { return source.fetches == 1 && GrabEnded(*slot_); }));
  EXPECT_EQ(slot_->m_lGrabDone, 1);
  testClockMs = 2000;
  SeveralWorkerTurns();
  EXPECT_EQ(source.fetches, 1) << "the clock restarts when a grab ends";

  testClockMs = 3000;
  ASSERT_TRUE(Eventually([&] { return source.fetches == 2; }));
}

TEST_F(FeedSlotTest, PausedSlotFetchesUntilTheFirstUsableStatusThenOnlyRepaints) {
  ScriptedSource& source = Start({StatusFailed, 404, StatusImageReady}, 0, true);
  for (int tick = 1; tick <= 3; ++tick) {
    testClockMs = 10 * tick;
    ASSERT_TRUE(Eventually([&] { return source.fetches == tick && GrabEnded(*slot_); })) << "fetch " << tick;
  }
  ASSERT_TRUE(Eventually([&] { return slot_->m_bAwaitingStatus == FALSE; }));
  const int paintsBefore = paints_;
  for (int tick = 4; tick <= 8; ++tick) {
    testClockMs = 10 * tick;
    SeveralWorkerTurns();
  }
  EXPECT_EQ(source.fetches, 3);
  EXPECT_GT(paints_, paintsBefore) << "a paused slot still repaints at its interval";
}

TEST_F(FeedSlotTest, ResumedSlotFetchesAgain) {
  ScriptedSource& source = Start({StatusImageReady}, 0, true);
  testClockMs = 10;
  ASSERT_TRUE(Eventually([&] { return source.fetches == 1 && GrabEnded(*slot_); }));
  testClockMs = 20;
  SeveralWorkerTurns();
  EXPECT_EQ(source.fetches, 1);
  slot_->m_bPaused = FALSE;
  testClockMs = 30;
  ASSERT_TRUE(Eventually([&] { return source.fetches == 2; }));
}

}  // namespace
