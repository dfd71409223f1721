#pragma once
// What the main-window tests share: the recording multiplexer registered under the Multiplexer's
// CLSID in the test process's registry, settings files prepared through the settings store, message
// boxes answered and recorded, and the main window started as the program starts it.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/services/msgbox.h"
#include "tests/viewer/recording_multiplexer.h"
#include "tests/viewer_state/state_printers.h"
#include "viewer/state/common.h"
#include "viewer/windows/main_window.h"

namespace viewer_test {

// Registers the recording multiplexer (again, should a test have removed it) and returns its log, emptied,
// answering StubSanity 0.
RecordingLog& RecordingMultiplexer();

// The record as the state store would load it from no file, for a test to fill and write.
viewer::Common FreshRecord();
// Writes `record` as the settings file the viewer reads; removes any file first.
void WriteSettings(viewer::Common record);
void RemoveSettings();
// A record of `count` feeds named "Camera 1"... at "http://camera.invalid/1.jpg"..., feed v in view v's list.
viewer::Common RecordWithFeeds(int count, bool quad);
// Resets the viewer's state record to the values a fresh process has.
void ResetState();

// Every message box answered by `answer` (default: No to questions, OK otherwise) and recorded.
class MessageBoxes {
 public:
  explicit MessageBoxes(std::function<forms::MsgBoxResult(const forms::MsgBoxRequest&)> answer = {});
  const std::vector<forms::MsgBoxRequest>& Shown() const { return *shown_; }

 private:
  std::shared_ptr<std::vector<forms::MsgBoxRequest>> shown_;
  forms::ScopedMsgBoxHandler handler_;
};

// Runs `action` on the first loaded form of that name once it appears (within a nested loop).
void WhenFormLoads(const QString& name, std::function<void(forms::Form&)> action);

// Index of the first call in `calls` that starts with `prefix`; -1 when none.
int IndexOf(const std::vector<std::string>& calls, const std::string& prefix);

}  // namespace viewer_test
