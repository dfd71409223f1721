// The real program against cameras that hang (they take the request and answer nothing) or drip (two
// body bytes a second), on a display of its own (Xvfb with openbox) with a loopback camera:
//  1. full screen, single view; view 1's list is a hung or dripping camera, then a working one. Once
//     the first camera holds the view's fetch, numeric-keypad plus steps the view on: the working
//     camera's picture shows well before the held fetch would have timed out (5 s, 20 s dripping);
//  2. quad view with a hung or dripping camera in every view: closing the window ends the viewer well
//     before those fetches would have timed out, with exit code 0.
// Prints every time it measured; the screenshot of each switch is saved as
// `xvfb_hung_cameras_check OUTPUT-PREFIX`-switch-<kind>.png. Exit code 0 when all of that held.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/services/fonts.h"
#include "tests/pane/pane_rig.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/x_desktop.h"
#include "tests/viewer/xvfb_session.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using viewer_test::Check;
using viewer_test::Spawn;
using viewer_test::Stop;
using viewer_test::WaitFor;

constexpr std::uint32_t kKeypadPlus = 0xffab;
constexpr int kScreenHeight = 1024;  // the display StartXvfb makes
constexpr const char* kMainTitle = "Kestrin Rovovez";
// The splash stays over the middle of the screen, and may hold the keyboard, for 6 s after start-up.
constexpr auto kSplashTime = std::chrono::milliseconds(6500);
// Far below the fetch time-outs (5 s a step, 20 s for a whole exchange), far above what the steps
// themselves take (the next tidy pass, a fetch from the loopback camera, the 200 ms of the shut-down).
constexpr long long kSwitchBoundMs = 2000;
constexpr long long kCloseBoundMs = 3000;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QColor LeftColour(const pane_test::Served& picture) { return QColor(picture.bgr[2], picture.bgr[1], picture.bgr[0]); }

void WriteSettings(viewer::Common record) {
  std::error_code ignored;
  std::filesystem::remove(viewer::SettingsFilePath(), ignored);
  Check(static_cast<bool>(viewer::SaveSettings(record, viewer::WindowRect{100, 100, 700, 700})),
        "the settings file is written");
}

viewer::FeedEntry AddFeed(viewer::Common& record, const QString& name, const std::string& url) {
  const viewer::FeedEntry entry{name, QString::fromStdString(url), 0};
  if (record.Feeds.empty()) record.Feeds.resize(1);
  record.Feeds.push_back(entry);
  record.FeedCount = static_cast<viewer::Integer>(record.Feeds.size() - 1);
  return entry;
}

// Waits until `done` holds, for at most `timeoutMs`, running Qt's events in between.
template <typename Done>
bool WaitUntil(int timeoutMs, Done done) {
  const auto start = Clock::now();
  while (!done()) {
    if (MsSince(start) > timeoutMs) return false;
    QTest::qWait(20);
  }
  return true;
}

// Closes the viewer as its window's close button does; how long it took to end, or nothing.
std::optional<long long> CloseViewer(viewer_test::Desktop& desktop, pid_t viewer, const std::string& what) {
  const std::vector<xcb_window_t> windows = desktop.Windows(kMainTitle);
  Check(!windows.empty(), what + ": the main window is there");
  if (windows.empty()) {
    Stop(viewer);
    return std::nullopt;
  }
  const auto asked = Clock::now();
  desktop.Close(windows.back());
  const std::optional<int> exitCode = WaitFor(viewer, 40000);
  const long long took = MsSince(asked);
  Check(exitCode == 0, what + ": the viewer ends with exit code 0");
  if (!exitCode) {
    Stop(viewer);
    return std::nullopt;
  }
  return took;
}

// 1. View 1 steps from the held camera to the working one.
void CheckSwitch(const std::string& bin, const rovovez::test::CameraServer& camera, const pane_test::Served& working,
                 const std::string& held, const std::string& kind, const std::string& artifact) {
  viewer::Common record;
  const viewer::FeedEntry first = AddFeed(record, QStringLiteral("Held camera"), camera.Url(held));
  const viewer::FeedEntry second = AddFeed(record, QStringLiteral("Working camera"), camera.Url(working.target));
  record.ViewFeeds.ReDimPreserve(2);
  record.ViewFeeds(1, 1) = first;
  record.ViewFeeds(1, 2) = second;
  record.ViewFeedCount[1] = 2;
  record.ViewInterval[1] = 0;
  record.CycleInterval = 60;  // no timed step while the check runs: only the key steps
  record.FullScreenOnStartup = true;
  WriteSettings(record);

  const int servedBefore = camera.RequestCount(working.target);
  const auto started = Clock::now();
  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, kind + " switch: the viewer starts");
  Check(WaitUntil(20000, [&] { return camera.RequestCount(held) >= 1; }), kind + " switch: the held camera is asked");
  const auto heldSince = Clock::now();
  QTest::qWait(static_cast<int>(std::max<long long>(500, (kSplashTime - (Clock::now() - started)) / std::chrono::milliseconds(1))));

  viewer_test::Desktop desktop;
  desktop.Click(QPoint(40, 40));  // the pane: the main window takes the keyboard
  QTest::qWait(300);
  const auto pressed = Clock::now();
  desktop.Key(kKeypadPlus);
  long long askedMs = -1;
  long long shownMs = -1;
  QImage screen;
  while (shownMs < 0 && MsSince(pressed) < 30000) {
    if (askedMs < 0 && camera.RequestCount(working.target) > servedBefore) askedMs = MsSince(pressed);
    screen = xvfb_test::GrabScreen();
    if (xvfb_test::FindColour(screen, LeftColour(working)).height() > kScreenHeight / 2) shownMs = MsSince(pressed);
    QTest::qWait(10);
  }
  std::fprintf(stderr,
               "%s switch: the key came %lld ms after the held camera was first asked; the working camera was asked %lld ms and its "
               "picture shown %lld ms after the key\n",
               kind.c_str(), static_cast<long long>((pressed - heldSince) / std::chrono::milliseconds(1)), askedMs, shownMs);
  Check(shownMs >= 0 && shownMs < kSwitchBoundMs,
        kind + " switch: the working camera's picture shows within " + std::to_string(kSwitchBoundMs) + " ms");
  QDir().mkpath(QFileInfo(QString::fromStdString(artifact)).absolutePath());
  Check(screen.save(QString::fromStdString(artifact), "PNG"), "screenshot saved to " + artifact);
  desktop.Key(viewer_test::kEscape);  // full screen has no caption: the window is found by it once it is back
  Check(desktop.WaitForWindow(kMainTitle).has_value(), kind + " switch: Escape leaves full screen");
  CloseViewer(desktop, viewer, kind + " switch");
}

// 2. Four held cameras, then the window is closed.
void CheckClose(const std::string& bin, const rovovez::test::CameraServer& camera, const std::string& heldPath,
                const std::string& kind) {
  viewer::Common record;
  std::vector<std::string> targets;
  record.ViewFeeds.ReDimPreserve(1);
  for (int v = 1; v <= 4; ++v) {
    targets.push_back(heldPath + "?camera=" + std::to_string(v));
    record.ViewFeeds(v, 1) = AddFeed(record, QStringLiteral("Camera %1").arg(v), camera.Url(targets.back()));
    record.ViewFeedCount[v] = 1;
    record.ViewInterval[v] = 0;
  }
  record.QuadView = true;
  WriteSettings(record);

  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, kind + " close: the viewer starts");
  Check(WaitUntil(20000,
                  [&] {
                    for (const std::string& target : targets) {
                      if (camera.RequestCount(target) < 1) return false;
                    }
                    return true;
                  }),
        kind + " close: every camera is asked");
  QTest::qWait(1000);  // the fetches are well under way
  viewer_test::Desktop desktop;
  const std::optional<long long> took = CloseViewer(desktop, viewer, kind + " close");
  std::fprintf(stderr, "%s close: the viewer ended %lld ms after it was asked to close\n", kind.c_str(), took.value_or(-1));
  Check(took && *took < kCloseBoundMs, kind + " close: the viewer ends within " + std::to_string(kCloseBoundMs) + " ms");
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "OUTPUT-PREFIX");
  viewer_test::DisplaySession& session = checkProgram.session();
  const std::string bin = viewer_test::ProgramFolder();
  forms::InstallFontSubstitutes();

  Check(session.RegisterComponents(), "the components are registered");
  viewer::StoreShowTipsAtStartup(false);  // no tip over the panes
  rovovez::test::CameraServer camera;
  const pane_test::Served working = pane_test::MakePictures().front();
  camera.SetPicture(working.target, working.jpeg);

  const std::string prefix = argv[1];
  CheckSwitch(bin, camera, working, "/stall?switch", "hung", prefix + "-switch-hung.png");
  CheckSwitch(bin, camera, working, "/drip?switch", "dripping", prefix + "-switch-dripping.png");
  CheckClose(bin, camera, "/stall", "hung");
  CheckClose(bin, camera, "/drip", "dripping");
  session.Finish();
}
