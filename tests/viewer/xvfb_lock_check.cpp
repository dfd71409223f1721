// The real program's windows under a real window manager (its own Xvfb with openbox), driven as a
// person drives them:
//  1. the password lock: the viewer starts minimised; a restore from the task bar asks; the prompt
//     offers no maximise, and closed through the window manager (which offers closing to every
//     window) it is a refusal: the window stays minimised and the next restore asks again; the right password
//     opens it. In full screen Escape asks, a prompt closed the same way keeps full screen, and the
//     next Escape after the ignored one asks again;
//  2. the title-bar buttons of the main window (in and out of full screen), the Settings and Help
//     windows and the tip of the day as the window manager offers them: no maximising for any;
//  3. the Stopping notice while a camera that never answers holds the shut-down: no title bar, and
//     its text is on the screen while the viewer waits.
// Every window met is saved as a picture: `xvfb_lock_check ARTIFACT_FOLDER`.
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/pane/pane_rig.h"
#include "tests/support/camera_server.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/screen_panes.h"
#include "tests/viewer/window_steps.h"
#include "tests/viewer/x_desktop.h"
#include "viewer/state/common.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using viewer_test::Check;
using viewer_test::Desktop;
using viewer_test::kHelpTitle;
using viewer_test::kMainTitle;
using viewer_test::kSettingsTitle;
using viewer_test::kTipTitle;
constexpr const char* kPromptTitle = "Kestrin Rovovez is locked";
constexpr const char* kPassword = "secret";
const viewer::WindowRect kStoredPlace{200, 150, 700, 700};

// Design places (twips) in the main window's toolbar frame (at 0, 0) and in the Help window.
constexpr int kSettingsButtonX = 120 + 157, kButtonY = 210 + 157;
constexpr int kFullScreenBoxX = 2010 + 165;
constexpr int kHelpButtonX = 2445 + 165;
constexpr int kHelpShowTipsX = 1320 + 547, kHelpShowTipsY = 2280 + 187;

std::string Describe(const std::set<std::string>& actions) {
  std::string text;
  for (const std::string& action : actions) text += (text.empty() ? "" : " ") + action;
  return text.empty() ? "none" : text;
}

class LockCheck : public viewer_test::WindowSteps {
 public:
  using WindowSteps::WindowSteps;

  // The window manager offers exactly these of close, minimise and maximise (openbox offers closing
  // and minimising to every window it frames; maximising only to one it may size).
  void ExpectOffered(xcb_window_t window, const std::string& what, const std::set<std::string>& expected) {
    std::set<std::string> offered;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      offered.clear();
      for (const std::string& action : desktop().OfferedActions(window)) {
        if (action == "CLOSE" || action == "MINIMIZE" || action == "MAXIMIZE_HORZ") offered.insert(action);
      }
      if (offered == expected) break;
      QTest::qWait(100);
    } while (std::chrono::steady_clock::now() < deadline);
    Check(offered == expected, what + " offers " + Describe(expected) + " (offered: " + Describe(offered) + ")");
  }

  // The prompt that the next gesture opens, closed through the window manager: as a tool asks it
  // (wmctrl -c) or as its close button does. Openbox offers closing whatever the hints say; the
  // close is the prompt's Cancel, a refusal.
  void CloseNextPromptThroughTheWindowManager(const std::string& when, bool askTheWindowManager) {
    const auto prompt = Await(kPromptTitle);
    if (!prompt) return;
    Shoot(*prompt, "password-prompt-" + when);
    ExpectOffered(*prompt, "the password prompt (" + when + ")", {"CLOSE", "MINIMIZE"});
    if (askTheWindowManager) desktop().AskWindowManagerToClose(*prompt);
    else desktop().Close(*prompt);
    AwaitGone(*prompt, "the prompt closed through the window manager (" + when + ")");
  }
  void AnswerNextPrompt(const std::string& text) {
    if (const auto prompt = Await(kPromptTitle)) {
      desktop().Type(text);
      desktop().Key(viewer_test::kReturn);
      AwaitGone(*prompt, "the answered prompt");
    }
  }
};

void WriteSettings(viewer::Common record) {
  std::error_code ignored;
  std::filesystem::remove(viewer::SettingsFilePath(), ignored);
  Check(static_cast<bool>(viewer::SaveSettings(record, kStoredPlace)), "the settings file is written");
}

viewer::Common RecordWithFeed(const std::string& url) {
  viewer::Common record;
  record.Feeds.resize(1);
  const viewer::FeedEntry entry{QStringLiteral("Camera"), QString::fromStdString(url), 0};
  record.Feeds.push_back(entry);
  record.FeedCount = 1;
  record.ViewFeeds(1, 1) = entry;
  record.ViewFeedCount[1] = 1;
  return record;
}

void EndViewer(Desktop& desktop, xcb_window_t main, pid_t viewer, const std::string& what) {
  desktop.Close(main);
  const std::optional<int> exitCode = viewer_test::WaitFor(viewer, 60000);
  Check(exitCode == 0, what + ": the viewer ends with exit code 0");
  if (!exitCode) viewer_test::Stop(viewer);
}

// 1 and 2: the lock, and the title bars of the windows met on the way.
void CheckLockAndTitleBars(LockCheck& check, const std::string& program, const std::string& url,
                           const pane_test::Served& picture) {
  Desktop& desktop = check.desktop();
  viewer::Common record = RecordWithFeed(url);
  record.PasswordRequired = true;
  Check(viewer::SetSettingsPassword(record, QString::fromLatin1(kPassword)), "the password is set");
  WriteSettings(record);
  const pid_t viewer = viewer_test::Spawn({program});
  Check(viewer > 0, "the viewer starts");

  std::optional<xcb_window_t> main;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(main = desktop.ManagedWindow(kMainTitle)) || !desktop.Minimised(*main)) {
    if (std::chrono::steady_clock::now() > deadline) break;
    QTest::qWait(100);
  }
  Check(main && desktop.Minimised(*main), "the locked viewer starts minimised");
  if (!main) return;
  QTest::qWait(6500);  // the splash has gone

  desktop.Activate(*main);  // restored from the task bar
  check.CloseNextPromptThroughTheWindowManager("restore", true);
  QTest::qWait(500);
  Check(desktop.Minimised(*main), "a prompt closed through the window manager keeps the window minimised");
  desktop.Activate(*main);
  Check(desktop.WaitForWindow(kPromptTitle, 10000).has_value(), "the next restore asks again");
  QTest::qWait(1500);  // the camera's pictures keep coming while the prompt is up
  const QImage behindThePrompt = desktop.GrabScreen();
  check.ShootScreen(behindThePrompt, "restore-prompt-screen");
  const viewer_test::PaneOnScreen hidden = viewer_test::FindPane(behindThePrompt, picture);
  Check(hidden.place.isEmpty(), "the restored window shows no camera behind the prompt " + hidden.Describe());
  check.AnswerNextPrompt(kPassword);
  Check(desktop.WaitForWindow(kMainTitle, 10000).has_value() && !desktop.Minimised(*main),
        "the right password opens the window");
  const QImage opened = check.ScreenWhen(10000, [&](const QImage& s) { return viewer_test::FindPane(s, picture).Shown(); });
  const viewer_test::PaneOnScreen shown = viewer_test::FindPane(opened, picture);
  Check(shown.Shown(), "after the right password the camera shows " + shown.Describe());
  check.Shoot(*main, "main-window");
  check.ExpectOffered(*main, "the main window", {"CLOSE", "MINIMIZE"});

  desktop.ClickTwips(*main, kSettingsButtonX, kButtonY);
  if (const auto settings = check.Await(kSettingsTitle)) {
    check.Shoot(*settings, "settings");
    check.ExpectOffered(*settings, "the Settings dialog", {"CLOSE", "MINIMIZE"});
    desktop.Key(viewer_test::kEscape);
    check.AwaitGone(*settings, "the Settings dialog");
  }
  desktop.ClickTwips(*main, kHelpButtonX, kButtonY);
  if (const auto help = check.Await(kHelpTitle)) {
    check.Shoot(*help, "help");
    check.ExpectOffered(*help, "the Help window", {"CLOSE", "MINIMIZE"});
    desktop.ClickTwips(*help, kHelpShowTipsX, kHelpShowTipsY);
    if (const auto tip = check.Await(kTipTitle)) {
      check.Shoot(*tip, "tip-of-the-day");
      check.ExpectOffered(*tip, "the tip of the day", {"CLOSE", "MINIMIZE"});
      desktop.Key(viewer_test::kEscape);
      check.AwaitGone(*tip, "the tip of the day");
    }
    desktop.Key(viewer_test::kEscape);
    check.AwaitGone(*help, "the Help window");
  }

  // Full screen: Escape asks; a prompt closed through the window manager keeps full screen.
  desktop.ClickTwips(*main, kFullScreenBoxX, kButtonY);
  QTest::qWait(1500);
  check.ShootScreen(desktop.GrabScreen(), "full-screen");
  desktop.Key(viewer_test::kEscape);  // the one Escape the answered prompt left to ignore
  QTest::qWait(500);
  Check(desktop.Windows(kPromptTitle).empty(), "the Escape after the answered prompt is ignored");
  desktop.Key(viewer_test::kEscape);
  check.CloseNextPromptThroughTheWindowManager("full-screen", false);
  QTest::qWait(500);
  Check(desktop.FrameRect(*main).size() == desktop.GrabScreen().size(), "the refusal keeps full screen");
  desktop.Key(viewer_test::kEscape);  // the one Escape the prompt leaves to ignore
  QTest::qWait(500);
  Check(desktop.Windows(kPromptTitle).empty(), "the Escape after the prompt is ignored");
  desktop.Key(viewer_test::kEscape);
  check.AnswerNextPrompt(kPassword);
  QTest::qWait(1500);
  Check(desktop.FrameRect(*main).size() != desktop.GrabScreen().size(), "the right password leaves full screen");
  check.Shoot(*main, "main-window-after-full-screen");
  check.ExpectOffered(*main, "the main window after full screen", {"CLOSE", "MINIMIZE"});
  // Openbox still draws its maximise button (left of the close button); a click on it does nothing.
  const QRect before = desktop.FrameRect(*main);
  desktop.Click(QPoint(before.right() - 27, before.top() + 10));
  QTest::qWait(800);
  Check(desktop.FrameRect(*main) == before, "the maximise button leaves the window as it is");
  EndViewer(desktop, *main, viewer, "the lock");
}

// The notice as drawn: its face (light) around the dark pixels of its text. A notice not yet drawn
// shows black or nothing but its face.
bool ShowsText(const QImage& notice, std::string& counts) {
  int dark = 0, face = 0;
  for (int y = 0; y < notice.height(); ++y) {
    for (int x = 0; x < notice.width(); ++x) {
      const int grey = qGray(notice.pixel(x, y));
      dark += grey < 96;
      face += grey > 180;
    }
  }
  const int all = std::max(1, notice.width() * notice.height());
  counts = std::to_string(dark) + " dark and " + std::to_string(face) + " light pixels of " + std::to_string(all);
  return dark > 100 && face > all * 7 / 10;
}

// 3: the camera never answers; the shut-down ends its fetch and shows the notice meanwhile.
void CheckStoppingNotice(LockCheck& check, const std::string& program, const std::string& stallingUrl) {
  Desktop& desktop = check.desktop();
  WriteSettings(RecordWithFeed(stallingUrl));
  const pid_t viewer = viewer_test::Spawn({program});
  Check(viewer > 0, "the viewer starts");
  const auto main = desktop.WaitForWindow(kMainTitle, 20000);
  Check(main.has_value(), "the main window opens");
  if (!main) return;
  QTest::qWait(6500);  // the splash has gone
  desktop.Close(*main);
  // The notice has the program's name for a title on the X server. The held fetch ends at once, so
  // it stays for the shut-down's own fraction of a second: the viewer is held still (SIGSTOP) as
  // soon as the notice is there, and let run in slices of a few milliseconds until the screen shows
  // the notice's text; the checks then look at it while it cannot go.
  std::optional<xcb_window_t> notice;
  for (int i = 0; i < 10000 && !notice; ++i) {
    const std::vector<xcb_window_t> found = desktop.Windows("rovovez");
    if (!found.empty()) notice = found.front();
    else usleep(1000);
  }
  Check(notice.has_value(), "the Stopping notice opens");
  if (notice) {
    kill(viewer, SIGSTOP);
    std::string counts;
    bool text = false;
    QImage shown;
    for (int slice = 0; slice < 400 && !text && !desktop.Windows("rovovez").empty(); ++slice) {
      shown = desktop.GrabScreen().copy(desktop.ClientRect(*notice));
      text = ShowsText(shown, counts);
      if (!text) {
        kill(viewer, SIGCONT);
        usleep(5000);
        kill(viewer, SIGSTOP);
      }
    }
    if (!shown.isNull()) check.ShootScreen(shown, "stopping-notice");
    Check(text, "the notice's text is on the screen while the shut-down waits (" + counts + ")");
    Check(desktop.FrameRect(*notice) == desktop.ClientRect(*notice),
          "the notice has no title bar or frame of the window manager");
    check.ExpectOffered(*notice, "the Stopping notice", {});
    kill(viewer, SIGCONT);
  }
  const std::optional<int> exitCode = viewer_test::WaitFor(viewer, 60000);
  Check(exitCode == 0, "the stopping viewer ends with exit code 0");
  if (!exitCode) viewer_test::Stop(viewer);
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "ARTIFACT_FOLDER");
  viewer_test::DisplaySession& session = checkProgram.session();
  Desktop& desktop = checkProgram.desktop();
  LockCheck check(desktop, argv[1]);
  Check(session.RegisterComponents(), "the components are registered");
  viewer::StoreShowTipsAtStartup(false);  // the tip comes from Help here

  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  camera.SetPicture("/image.jpg", pictures[0].jpeg);
  const std::string program = viewer_test::ProgramFolder() + "/rovovez";
  CheckLockAndTitleBars(check, program, camera.Url("/image.jpg"), pictures[0]);
  CheckStoppingNotice(check, program, camera.Url("/stall"));
  session.Finish();
}
