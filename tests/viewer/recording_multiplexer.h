#pragma once
// A stand-in for the Multiplexer class for the viewer's tests: registered under the Multiplexer's
// CLSID in a test registry, it records every call in order (with its arguments) and answers them
// as the multiplexer does, handing out slot ids 0, 1, 2... Its final release only records itself.
// The test reaches the log through the module's export RecordingMultiplexerLog.

#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

struct RecordingLog {
  std::vector<std::string> calls;  // "Create", "StubSanity", "CreateFeed(url,hwnd,interval,paused)=slot", ...
  // Runs at each call before it is recorded (with the call's name), so a test can note what its
  // windows look like at that moment.
  std::function<void(const std::string& call)> observer;
  short stubSanity = 0;  // what StubSanity answers
  bool failCreateFeed = false;  // CreateFeed answers E_FAIL (and is recorded as failed)
  int live = 0;          // objects alive
};

using RecordingLogFn = RecordingLog* (*)();
inline constexpr const char* kRecordingLogExport = "RecordingMultiplexerLog";
