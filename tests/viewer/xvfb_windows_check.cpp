// The real program's windows as a person meets them from the keyboard and the mouse, on its own Xvfb
// with openbox against a loopback camera (quad view, one camera per view):
//  - the tip of the day at start-up in front of the main window, the splash notwithstanding, and
//    active: Escape closes it;
//  - view 1 paused: its pause switch is drawn pressed in under the pane;
//  - the view's popup menu, then its view dialog walked through with Tab (a picture per stop); a
//    double click on a master feed adds it once; "slow" typed into the interval box and Enter is
//    OK, which keeps the view's interval;
//  - the Settings dialog walked through with Tab on both pages, the question "Delete" asks, the
//    acquisition dialog walked through with Tab;
//  - the Help window and the help file's window, closed by the window manager: the Help window is
//    active again;
// The pictures are kept as `xvfb_windows_check ARTIFACT_FOLDER`/NAME.png; the saved settings tell
// what the view dialog did. Exit code 0 when all of that held.
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/pane/pane_rig.h"
#include "tests/support/camera_server.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/window_steps.h"
#include "tests/viewer/screen_panes.h"
#include "tests/viewer/x_desktop.h"
#include "viewer/state/common.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using viewer_test::Check;
using viewer_test::Desktop;
using viewer_test::kAcquireTitle;
using viewer_test::kHelpTitle;
using viewer_test::kMainTitle;
using viewer_test::kSettingsTitle;
using viewer_test::kStartPageTitle;
using viewer_test::kViewListTitle;

// Design places (twips) in the windows' client areas, from their control tables.
constexpr int kSettingsButtonX = 120 + 157, kSettingsButtonY = 210 + 157;  // in the toolbar frame at 0, 0
constexpr int kHelpButtonX = 2445 + 165, kHelpButtonY = 210 + 157;
constexpr int kAcquireButtonX = 120 + 105 + 45 + 592, kAcquireButtonY = 960 + 405 + 2775 + 150;  // "Acquire..."
constexpr int kHelpFilesX = 120 + 547, kHelpFilesY = 2280 + 187;
constexpr int kMasterListX = 3480 + 135 + 300, kMasterListY = 1050 + 285;  // the master list's first row
constexpr int kRowHeight = 195;                                              // a list row, in twips

// Pixels of the switches under a pane, right to left: the view's menu button, cycling, pause.
constexpr int kMenuButtonWidth = 17, kCycleWidth = 17, kPauseWidth = 18, kSwitchHeight = 16, kPaneBorder = 2;

// The shared steps, and a walk through a window with the Tab key.
class WindowsCheck : public viewer_test::WindowSteps {
 public:
  using WindowSteps::WindowSteps;

  // Presses Tab `stops` times and takes a picture of the window at each stop (and one before), once
  // the focus has moved and been painted.
  void WalkTab(xcb_window_t window, const std::string& name, int stops) {
    for (int i = 0; i <= stops; ++i) {
      if (i > 0) desktop().Key(viewer_test::kTab);
      QTest::qWait(150);
      Shoot(window, name + "-tab-" + std::to_string(i));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "ARTIFACT_FOLDER");
  viewer_test::DisplaySession& session = checkProgram.session();
  const std::string bin = viewer_test::ProgramFolder();
  Desktop& desktop = checkProgram.desktop();
  WindowsCheck check(desktop, argv[1]);

  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    camera.SetPicture(pictures[i].target, pictures[i].jpeg);
    Check(viewer_test::Run({bin + "/rovovez-feeds", "add", "Camera " + std::to_string(i + 1),
                            camera.Url(pictures[i].target), std::to_string(i + 1)}),
          "rovovez-feeds adds camera " + std::to_string(i + 1));
  }
  Check(viewer_test::Run({bin + "/rovovez-feeds", "quad", "on"}), "rovovez-feeds switches quad view on");
  viewer::StoreShowTipsAtStartup(true);
  Check(session.RegisterComponents(), "the components are registered");
  viewer::Common before;
  (void)viewer::LoadSettings(before);

  const pid_t viewer = viewer_test::Spawn({bin + "/rovovez"});
  Check(viewer > 0, "the viewer starts");
  const std::optional<xcb_window_t> tip = check.Await(viewer_test::kTipTitle);
  const std::optional<xcb_window_t> main = check.Await(kMainTitle);
  if (tip) {
    QTest::qWait(1500);  // the main window, shown after the tip, has been activated meanwhile
    check.ShootScreen(desktop.GrabScreen(), "tip-of-the-day-at-start");
    desktop.Key(viewer_test::kEscape);
    check.AwaitGone(*tip, "the tip of the day at start-up (Escape)");
  }
  QImage screen = check.ScreenWhen(20000, [&](const QImage& s) { return viewer_test::FindPane(s, pictures[0]).Shown(); });
  const viewer_test::PaneOnScreen pane = viewer_test::FindPane(screen, pictures[0]);
  Check(pane.Shown(), "view 1 shows its picture " + pane.Describe());
  if (main && pane.Shown()) {
    // The switches lie under the pane's right end, the pane's border around the picture.
    const int right = pane.place.right() + 1 + kPaneBorder;
    const int middle = pane.place.bottom() + 1 + kPaneBorder + kSwitchHeight / 2;
    desktop.Click(QPoint(right - kMenuButtonWidth - kCycleWidth - kPauseWidth / 2, middle));
    QTest::qWait(400);
    check.Shoot(*main, "main-window-view-1-paused");

    desktop.Click(QPoint(right - kMenuButtonWidth / 2, middle));
    QTest::qWait(500);
    check.ShootScreen(desktop.GrabScreen(), "view-popup-menu");
    desktop.Key(viewer_test::kDown);  // "Settings", the first entry
    desktop.Key(viewer_test::kReturn);
    if (const auto dialog = check.Await(kViewListTitle)) {
      // Its list, "<-- Add", the master list, the interval, OK, Cancel ("Remove ->" waits for a choice).
      check.WalkTab(*dialog, "view-dialog", 6);
      desktop.ClickTwips(*dialog, kMasterListX, kMasterListY + kRowHeight + kRowHeight / 2, 2);  // Camera 2
      QTest::qWait(300);
      check.Shoot(*dialog, "view-dialog-after-double-click");
      desktop.Key(viewer_test::kTab);  // from the master list to the interval box
      desktop.Type("slow");
      QTest::qWait(300);
      check.Shoot(*dialog, "view-dialog-typed-interval");
      desktop.Key(viewer_test::kReturn);
      check.AwaitGone(*dialog, "the view dialog (Enter in the interval box)");
    }

    desktop.ClickTwips(*main, kSettingsButtonX, kSettingsButtonY);
    if (const auto dialog = check.Await(kSettingsTitle)) {
      // General: the pages, full screen, aspect, the interval, OK, Cancel, the password box, half span.
      check.WalkTab(*dialog, "settings-general", 8);
      desktop.Key(viewer_test::kRight);  // on the page captions: "Camera Feeds"
      // The pages, the list, name, URL, "Delete", "Acquire...", OK, Cancel ("Save " is disabled).
      check.WalkTab(*dialog, "settings-camera-feeds", 8);
      desktop.Key(viewer_test::kTab);
      desktop.Key(viewer_test::kDown);  // the first feed
      for (int i = 0; i < 3; ++i) desktop.Key(viewer_test::kTab);
      desktop.Key(viewer_test::kSpace);  // "Delete"
      QTest::qWait(500);
      const std::vector<xcb_window_t> asking = desktop.Windows(kMainTitle);
      Check(asking.size() == 2, "\"Delete\" asks its question");
      if (asking.size() == 2) {
        check.Shoot(asking.back(), "settings-delete-question");
        desktop.Key(viewer_test::kEscape);  // No
        Check(desktop.WaitUntilGone(asking.back()), "the question closes");
      }
      desktop.ClickTwips(*dialog, kAcquireButtonX, kAcquireButtonY);
      if (const auto acquire = check.Await(kAcquireTitle)) {
        // The source, the address, "Acquire", "Close", the credentials box.
        check.WalkTab(*acquire, "acquire", 5);
        desktop.Key(viewer_test::kEscape);
        check.AwaitGone(*acquire, "the acquisition dialog");
      }
      desktop.Key(viewer_test::kEscape);
      check.AwaitGone(*dialog, "the Settings dialog");
    }

    desktop.ClickTwips(*main, kHelpButtonX, kHelpButtonY);
    if (const auto help = check.Await(kHelpTitle)) {
      check.Shoot(*help, "help");
      desktop.ClickTwips(*help, kHelpFilesX, kHelpFilesY);
      if (const auto page = check.Await(kStartPageTitle)) {
        check.Shoot(*page, "help-file-start-page");
        desktop.AskWindowManagerToClose(*page);  // as its Alt+F4 does
        check.AwaitGone(*page, "the help file's window");
      }
      // The Help window is active again once the help file's window has gone: Escape reaches it.
      desktop.Key(viewer_test::kEscape);
      check.AwaitGone(*help, "the Help window");
    }
    desktop.Close(*main);
  }
  const std::optional<int> exitCode = viewer > 0 ? viewer_test::WaitFor(viewer, 20000) : std::nullopt;
  Check(exitCode == 0, "the viewer ends with exit code 0");
  if (!exitCode && viewer > 0) viewer_test::Stop(viewer);

  viewer::Common saved;
  (void)viewer::LoadSettings(saved);
  const bool added = saved.ViewFeedCount[1] == 2 && saved.ViewFeeds(1, 1).Name == "Camera 1" &&
                     saved.ViewFeeds(1, 2).Name == "Camera 2";
  Check(added, "the double click added Camera 2 to view 1 once (view 1 holds " +
                   std::to_string(saved.ViewFeedCount[1]) + " feeds)");
  Check(saved.ViewInterval[1] == before.ViewInterval[1],
        "the typed \"slow\" kept view 1's interval of " + std::to_string(before.ViewInterval[1]) + " ms (now " +
            std::to_string(saved.ViewInterval[1]) + ")");
  session.Finish();
}
