/*
 * Implements the multiplexer interface without any video: its calls become lines of text in one
 * log that the whole module shares. The constructor and destructor log "Create" and "Release", and
 * the methods between them format their arguments and pass the line to Record. Two settings in the
 * log, stubSanity and failCreateFeed, steer the answers, so a test sets them before the window
 * makes its calls. The test reads the same log through the exported function.
 */
#include "tests/viewer/recording_multiplexer.h"

#include <string>

#include "interfaces/multiplexer.h"

namespace {

// Made at first use and shared by every object, so it keeps its lines after an object is
// destroyed.
RecordingLog& Log() {
  static RecordingLog log;
  return log;
}

void Record(const std::string& call) {
  RecordingLog& log = Log();
  if (log.observer) log.observer(call);
  log.calls.push_back(call);
}

std::string Url(const VARIANT* source) {
  if (source == nullptr || source->vt != VT_BSTR || source->bstrVal == nullptr) return "<none>";
  return Utf8FromBstr(source->bstrVal);
}

class RecordingMultiplexer
    : public com::Object<RecordingMultiplexer, com::DispatchImpl<IMultiplexer, &DescribeIMultiplexer>> {
 public:
  RecordingMultiplexer() {
    // Counted before recording, so an observer of "Create" already sees the new object and one of
    // "Release" no longer sees the old.
    ++Log().live;
    Record("Create");
  }
  ~RecordingMultiplexer() override {
    --Log().live;
    Record("Release");
  }

  HRESULT CreateFeed(VARIANT* FeedSource, SHORT* SlotID, LONG hWnd, LONG UTime, LONG Paused) override {
    // A failure leaves *SlotID and next_ untouched, so the next successful call still gets the
    // number this one would have had.
    if (Log().failCreateFeed) {
      Record("CreateFeed failed");
      return E_FAIL;
    }
    const SHORT slot = next_++;
    *SlotID = slot;
    Record("CreateFeed(" + Url(FeedSource) + "," + std::to_string(hWnd) + "," + std::to_string(UTime) + "," +
           std::to_string(Paused) + ")=" + std::to_string(slot));
    return S_OK;
  }
  HRESULT DeleteFeed(SHORT SlotID) override { return Note("DeleteFeed", SlotID); }
  HRESULT ChangeFeedSource(VARIANT* FeedSource, SHORT SlotID) override {
    Record("ChangeFeedSource(" + Url(FeedSource) + "," + std::to_string(SlotID) + ")");
    return S_OK;
  }
  HRESULT ChangeFeedInterval(SHORT SlotID, LONG Interval) override { return Note("ChangeFeedInterval", SlotID, Interval); }
  HRESULT ForceRefresh(SHORT SlotID) override { return Note("ForceRefresh", SlotID); }
  HRESULT SetDrawPause(SHORT SlotID, LONG Val) override { return Note("SetDrawPause", SlotID, Val); }
  HRESULT SetMaintainAspectRatio(SHORT SlotID, LONG Val) override { return Note("SetMaintainAspectRatio", SlotID, Val); }
  HRESULT SetFeedPaused(SHORT SlotID, LONG Val) override { return Note("SetFeedPaused", SlotID, Val); }
  HRESULT Tidy() override { return S_OK; }  // every 100 ms: not worth a line
  HRESULT Shutdown() override {
    Record("Shutdown");
    return S_OK;
  }
  // Answers 1 at once and leaves no line, so these calls never disturb an expected list.
  HRESULT get_GrabDone(SHORT, LONG* pVal) override {
    *pVal = 1;
    return S_OK;
  }
  HRESULT get_StubSanity(SHORT* pVal) override {
    *pVal = Log().stubSanity;
    Record("StubSanity");
    return S_OK;
  }

 private:
  HRESULT Note(const char* name, SHORT slot, LONG value) {
    Record(std::string(name) + "(" + std::to_string(slot) + "," + std::to_string(value) + ")");
    return S_OK;
  }
  HRESULT Note(const char* name, SHORT slot) {
    Record(std::string(name) + "(" + std::to_string(slot) + ")");
    return S_OK;
  }
  // Counts up per object and is not lowered by DeleteFeed: after slots 0 to 3, a new feed gets 4
  // even if slot 2 was deleted.
  SHORT next_ = 0;
};

const com::ClassEntry kClasses[] = {
    {CLSID_Multiplexer, &RecordingMultiplexer::CreateInstance, 101},
};

}  // namespace

ROVOVEZ_COM_MODULE(kClasses, false)

extern "C" [[gnu::visibility("default")]] RecordingLog* RecordingMultiplexerLog() { return &Log(); }
