/*
 * Puts the main-window tests into a known starting state and lets them act while nested event
 * loops run. The recording multiplexer's module is loaded once per process, but its registration
 * and log are renewed at each request. Settings travel through a real file, written by the
 * viewer's own store, while the in-memory record is reset separately.
 */
#include "tests/viewer/viewer_env.h"

#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "platform/com/com.h"
#include "platform/forms/form.h"
#include "platform/kernel/kernel.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace viewer_test {

RecordingLog& RecordingMultiplexer() {
  struct Server {
    DllRegisterServerFn registerServer;
    RecordingLog* log;
  };
  // Initialised once, and the module is never freed, so the function and log pointers stay valid.
  // A throw in here leaves it uninitialised, and the next call tries again.
  static const Server server = [] {
    HMODULE module = LoadLibraryA(RECORDING_MULTIPLEXER_PATH);
    if (module == nullptr) throw std::runtime_error("cannot load the recording multiplexer");
    auto logOf = reinterpret_cast<RecordingLogFn>(GetProcAddress(module, kRecordingLogExport));
    return Server{reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer")),
                  logOf ? logOf() : nullptr};
  }();
  // Registered every time: a test may have taken the registration away.
  if (server.registerServer == nullptr || server.log == nullptr || FAILED(server.registerServer())) {
    throw std::runtime_error("cannot register the recording multiplexer");
  }
  RecordingLog* const log = server.log;
  // Each call hands out the same log, so clearing it also empties what earlier references see.
  log->calls.clear();
  log->observer = nullptr;
  log->stubSanity = 0;
  log->grabDone = 1;
  log->tidies = 0;
  log->failCreateFeed = false;
  return *log;
}

viewer::Common FreshRecord() { return viewer::Common{}; }

void RemoveSettings() {
  // The error code overload keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove(viewer::SettingsFilePath(), ignored);
}

void WriteSettings(viewer::Common record) {
  RemoveSettings();
  if (!viewer::SaveSettings(record, viewer::WindowRect{})) throw std::runtime_error("cannot write a settings file");
}

viewer::Common RecordWithFeeds(int count, bool quad) {
  viewer::Common record = FreshRecord();
  record.FeedCount = static_cast<forms::Integer>(count);
  // Entries count from 1 and element 0 stays blank: 3 feeds need 4 elements.
  record.Feeds.resize(static_cast<std::size_t>(count + 1));
  record.ViewFeeds.ReDimPreserve(1);
  for (int i = 1; i <= count; ++i) {
    viewer::FeedEntry entry{QStringLiteral("Camera %1").arg(i), QStringLiteral("http://camera.invalid/%1.jpg").arg(i), 0};
    record.Feeds[static_cast<std::size_t>(i)] = entry;
    // Feeds past the last view stay in the master list only.
    if (i <= viewer::kViewCount) {
      record.ViewFeeds(i, 1) = entry;
      record.ViewFeedCount[i] = 1;
    }
  }
  record.QuadView = quad;
  return record;
}

void ResetState() {
  viewer::common = viewer::Common{};
  // No tip of the day at start-up: its window would take the focus from the window under test.
  viewer::StoreShowTipsAtStartup(false);
}

MessageBoxes::MessageBoxes(std::function<forms::MsgBoxResult(const forms::MsgBoxRequest&)> answer)
    : shown_(std::make_shared<std::vector<forms::MsgBoxRequest>>()),
      handler_([shown = shown_, answer](const forms::MsgBoxRequest& request) {
        shown->push_back(request);
        if (answer) return answer(request);
        // The low three bits hold the button set: vbYesNo with a question icon is 36, and 36 & 7
        // gives 4, vbYesNo.
        return (request.style & 7) == forms::vbYesNo ? forms::vbNo : forms::vbOK;
      }) {}

void WhenFormLoads(const QString& name, std::function<void(forms::Form&)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, name, action] {
    forms::Form* form = forms::FindLoadedForm(name);
    if (form == nullptr || !form->Window()->isVisible()) return;
    // Stopped before the action, which may run an event loop where the timer would fire again.
    poll->stop();
    poll->deleteLater();
    action(*form);
  });
  poll->start(10);
}

int IndexOf(const std::vector<std::string>& calls, const std::string& prefix) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace viewer_test
