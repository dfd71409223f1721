// The real program from an empty settings folder, driven as a person drives it: on its own Xvfb with
// openbox, with the pointer and the keyboard through the X server. A start before the components are
// registered says how to register them and writes nothing. The first start asks whether to
// add feeds (Yes), opens the Settings dialog on "Camera Feeds", where "Acquire..." is refused two
// hostile lists (too deep, a name too long: the message and its reason) and then fetches a console
// server's feed list from the loopback camera; OK, then the view list of view 1 gets two of the
// feeds; the tip of the day is told not to come again; the pane shows the first feed's picture; the
// Help window and the help file open; the window is closed (exit code 0, settings file written). The
// second start asks nothing and shows the same feed from the saved file.
// Every window met on the way is saved as a picture: `xvfb_first_run ARTIFACT_FOLDER`.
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
#include "tests/viewer/screen_panes.h"
#include "tests/viewer/x_desktop.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/window_steps.h"
#include "viewer/state/common.h"
#include "viewer/state/settings_file.h"

namespace {

using viewer_test::Check;
using viewer_test::Desktop;
using viewer_test::kAcquireTitle;
using viewer_test::kAddressPageTitle;
using viewer_test::kDefaultMessageTitle;
using viewer_test::kHelpTitle;
using viewer_test::kMainTitle;
using viewer_test::kSettingsTitle;
using viewer_test::kStartPageTitle;
using viewer_test::kTipTitle;
using viewer_test::kViewListTitle;

// The console server's list: names with and without ids; feed "Yard" is asked for by its name.
constexpr const char* kFeedList =
    "<?xml version=\"1.0\"?>\n<feeds>\n  <feed name=\"Front Door\" id=\"front\"/>\n  <feed name=\"Yard\"/>\n"
    "  <feed name=\"Gate\" id=\"gate\"/>\n</feeds>\n";

// Design places (twips) of the controls the test uses, within each window's client area: a control's
// place plus those of its containers, taken from the windows' control tables.
struct Place {
  int left, top, width, height;
  int x() const { return left + width / 2; }
  int y() const { return top + height / 2; }
};
constexpr int kTabsLeft = 120, kTabsTop = 960;  // the Settings dialog's page control
constexpr int kFeedsPageLeft = kTabsLeft + 105, kFeedsPageTop = kTabsTop + 405;
constexpr Place kSettingsAcquire{kFeedsPageLeft + 45, kFeedsPageTop + 2775, 1185, 300};
constexpr Place kSettingsOK{5040, 4680, 1215, 375};
constexpr Place kSettingsFeedURL{kFeedsPageLeft + 30 + 1110, kFeedsPageTop + 1200 + 735, 3645, 285};
constexpr Place kSettingsFeedList{kFeedsPageLeft + 5280 + 165, kFeedsPageTop + 60 + 255, 1575, 2205};
constexpr int kAcquireFrameLeft = 75, kAcquireFrameTop = 1320;
constexpr Place kAcquireAddress{kAcquireFrameLeft + 1290, kAcquireFrameTop + 705, 3045, 285};
constexpr Place kAcquireButton{4800, 2565, 1035, 360};
constexpr Place kViewMasterList{3480 + 135, 1050 + 285, 2025, 2400};
constexpr Place kViewAdd{2280, 1650, 1095, 330};
constexpr Place kViewOK{3690, 4605, 1005, 330};
constexpr Place kTipShowAtStartup{120, 2940, 2055, 315};
constexpr Place kTipOK{4080, 120, 1215, 375};
constexpr Place kMainHelpButton{2445, 210, 330, 315};  // in the toolbar frame at 0, 0
constexpr Place kHelpFilesButton{120, 2280, 1095, 375};
constexpr Place kHelpShowTipsButton{1320, 2280, 1095, 375};

// The steps of this test besides the shared ones: clicks at design places and answered questions.
class FirstRunTest : public viewer_test::WindowSteps {
 public:
  using WindowSteps::WindowSteps;

  void Click(xcb_window_t window, const Place& place, int clicks = 1) {
    desktop().ClickTwips(window, place.x(), place.y(), clicks);
  }

  // Answers the message box that opens next (titled `title`) with a key, after taking its picture.
  void Answer(const std::string& title, std::uint32_t key, const std::string& shot) {
    if (const auto box = Await(title)) {
      Shoot(*box, shot);
      desktop().Key(key);
      AwaitGone(*box, "the message box \"" + shot + "\"");
    }
  }
};

// Closes the main window as its close button does; the program must end with exit code 0.
void CloseAndExpectExit(Desktop& desktop, xcb_window_t main, pid_t viewer, const std::string& run) {
  desktop.Close(main);
  const std::optional<int> exitCode = viewer_test::WaitFor(viewer, 20000);
  Check(exitCode == 0, run + ": the viewer ends with exit code 0 when its window is closed");
  if (!exitCode) viewer_test::Stop(viewer);  // a viewer that hangs is ended
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "ARTIFACT_FOLDER");
  viewer_test::DisplaySession& session = checkProgram.session();
  Desktop& desktop = checkProgram.desktop();
  FirstRunTest test(desktop, argv[1]);

  rovovez::test::CameraServer camera;  // no default picture: unknown targets (/feedlist.txt) are 404
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  camera.SetPicture("/feedlist.xml", kFeedList);
  std::string deepList;  // well-formed, but nested 300 levels deep
  for (int i = 0; i < 300; ++i) deepList = "<a>" + deepList + "</a>";
  camera.SetPicture("/deep/feedlist.xml", deepList);
  camera.SetPicture("/long/feedlist.xml", "<feeds><feed name=\"" + std::string(127, 'n') + "\"/></feeds>");
  camera.SetPicture("/image.jpg?feed=front", pictures[0].jpeg);
  camera.SetPicture("/image.jpg?feed=Yard", pictures[1].jpeg);
  camera.SetPicture("/image.jpg?feed=gate", pictures[2].jpeg);
  const std::filesystem::path settings = viewer::SettingsFilePath();
  const std::string program = viewer_test::ProgramFolder() + "/rovovez";

  // ---- a start before the components are registered: it says so and leaves nothing behind ----
  pid_t unregistered = viewer_test::Spawn({program});
  Check(unregistered > 0, "the viewer starts before registration");
  test.Answer(kMainTitle, viewer_test::kReturn, "not-registered-message");
  const std::optional<int> refused = viewer_test::WaitFor(unregistered, 20000);
  Check(refused == 1, "before registration the viewer ends with exit code 1");
  if (!refused) viewer_test::Stop(unregistered);
  Check(!std::filesystem::exists(settings), "before registration no settings file is written");

  Check(session.RegisterComponents(), "the components are registered");
  Check(!std::filesystem::exists(settings), "no settings file before the first start");

  // ---- first start ----
  pid_t viewer = viewer_test::Spawn({program});
  Check(viewer > 0, "the viewer starts");
  test.Answer(kMainTitle, viewer_test::kReturn, "first-run-add-feeds-question");  // Yes is the default

  if (const auto dialog = test.Await(kSettingsTitle)) {
    test.Shoot(*dialog, "settings-camera-feeds-empty");
    // The "General" tab is the first one at the page control's left; the arrow key moves to the next.
    desktop.ClickTwips(*dialog, kTabsLeft + 450, kTabsTop + 150);
    test.Shoot(*dialog, "settings-general");
    // F1 on the "General" page opens the help file's start page.
    desktop.Key(viewer_test::kF1);
    if (const auto page = test.Await(kStartPageTitle)) {
      desktop.Close(*page);
      test.AwaitGone(*page, "the help file's window (start page)");
    }
    // The dialog is active again, its tabs still focused: the arrow key reaches them.
    desktop.Key(viewer_test::kRight);
    // An unsaved edit before "Acquire...": No stays with it and acquires nothing; Yes proceeds.
    test.Click(*dialog, kSettingsFeedURL);
    desktop.Type("cam.invalid/typed.jpg");
    test.Click(*dialog, kSettingsAcquire);
    test.Answer(kMainTitle, viewer_test::kEscape, "settings-acquire-unsaved-edit-question");
    QTest::qWait(500);
    Check(desktop.Windows(kAcquireTitle).empty(), "No to the unsaved-edit question opens no acquisition");
    test.Click(*dialog, kSettingsAcquire);
    test.Answer(kMainTitle, viewer_test::kReturn, "settings-acquire-unsaved-edit-question-yes");
    if (const auto acquire = test.Await(kAcquireTitle)) {
      test.Click(*acquire, kAcquireAddress);
      desktop.Type("http://127.0.0.1:" + std::to_string(camera.Port()));
      // First two servers whose lists are refused: the message with its reason below it. Each time
      // the five letters of the path are typed after the address and taken off again.
      for (const auto& [path, shot] : {std::pair{"/deep", "acquire-error-deep-list"}, {"/long", "acquire-error-long-name"}}) {
        test.Click(*acquire, kAcquireAddress);
        desktop.Key(viewer_test::kEnd);
        desktop.Type(path);
        test.Click(*acquire, kAcquireButton);
        test.Answer(kDefaultMessageTitle, viewer_test::kReturn, shot);
        test.Click(*acquire, kAcquireAddress);
        desktop.Key(viewer_test::kEnd);
        for (int i = 0; i < 5; ++i) desktop.Key(viewer_test::kBackSpace);
      }
      desktop.Type("/");
      test.Shoot(*acquire, "acquire");
      test.Click(*acquire, kAcquireButton);
      test.Answer(kDefaultMessageTitle, viewer_test::kReturn, "acquire-done-message");
      test.AwaitGone(*acquire, "the acquisition dialog");
    }
    Check(camera.RequestCount("/feedlist.xml") == 1, "the acquisition fetched /feedlist.xml once");
    QTest::qWait(300);
    test.Shoot(*dialog, "settings-camera-feeds-acquired");
    // F1 on the "Camera Feeds" page opens the help on feed addresses.
    desktop.Key(viewer_test::kF1);
    if (const auto page = test.Await(kAddressPageTitle)) {
      test.Shoot(*page, "help-file-addresses-page");
      desktop.Close(*page);
      test.AwaitGone(*page, "the help file's window");
    }
    // OK with an edit too long for the settings file: Yes to "Save now?" shows the refusal, and the
    // dialog stays open with the edit; choosing another feed in the list drops the edit.
    test.Click(*dialog, kSettingsFeedURL);
    desktop.Type(std::string(130, 'x'));
    test.Click(*dialog, kSettingsOK);
    test.Answer(kMainTitle, viewer_test::kReturn, "settings-ok-save-now-question");
    test.Answer(kMainTitle, viewer_test::kReturn, "settings-ok-save-refused");
    QTest::qWait(300);
    Check(desktop.Windows(kSettingsTitle).size() == 1, "a refused save keeps the Settings dialog open");
    test.Shoot(*dialog, "settings-after-refused-save");
    desktop.ClickTwips(*dialog, kSettingsFeedList.left + 300, kSettingsFeedList.top + 100 + 195);  // Yard
    test.Click(*dialog, kSettingsOK);
    test.AwaitGone(*dialog, "the Settings dialog");
  }
  test.Answer(kMainTitle, viewer_test::kReturn, "first-run-view-list-question");

  if (const auto dialog = test.Await(kViewListTitle)) {
    test.Click(*dialog, kViewAdd);  // the first master feed is selected on opening: Front Door
    // The second master feed, chosen with the keyboard from the first, is added by a double click.
    desktop.ClickTwips(*dialog, kViewMasterList.left + 300, kViewMasterList.top + 120);
    desktop.Key(viewer_test::kDown);
    test.Click(*dialog, kViewAdd);
    test.Shoot(*dialog, "view-feed-list");
    test.Click(*dialog, kViewOK);
    test.AwaitGone(*dialog, "the view feed-list dialog");
  }

  if (const auto tip = test.Await(kTipTitle)) {
    QTest::qWait(500);  // the main window shows meanwhile; the tip must stay in front of it
    test.Shoot(*tip, "tip-of-the-day-at-start");
    desktop.ClickTwips(*tip, kTipShowAtStartup.left + 120, kTipShowAtStartup.y());
    test.Click(*tip, kTipOK);
    test.AwaitGone(*tip, "the tip of the day");
  }

  const std::optional<xcb_window_t> main = test.Await(kMainTitle);
  QImage screen = test.ScreenWhen(20000, [&](const QImage& s) { return viewer_test::FindPane(s, pictures[0]).Shown(); });
  const viewer_test::PaneOnScreen pane = viewer_test::FindPane(screen, pictures[0]);
  Check(pane.Shown(), "first start: view 1 shows Front Door's picture " + pane.Describe());
  test.ShootScreen(screen, "first-run-main-window");

  if (main) {
    test.Click(*main, kMainHelpButton);
    if (const auto help = test.Await(kHelpTitle)) {
      test.Shoot(*help, "help");
      test.Click(*help, kHelpFilesButton);
      if (const auto page = test.Await(kStartPageTitle)) {
        test.Shoot(*page, "help-file-start-page");
        desktop.Close(*page);
        test.AwaitGone(*page, "the help file's window");
      }
      test.Click(*help, kHelpShowTipsButton);
      if (const auto tip = test.Await(kTipTitle)) {
        test.Shoot(*tip, "tip-of-the-day-from-help");
        desktop.Key(viewer_test::kEscape);
        test.AwaitGone(*tip, "the tip of the day (Escape)");
      }
      // Back in the Help window, active again as the window the tip was opened from, whose
      // activation focuses "&Close" again: Enter closes it.
      desktop.Key(viewer_test::kReturn);
      test.AwaitGone(*help, "the Help window (Enter)");
    }
    CloseAndExpectExit(desktop, *main, viewer, "first start");
  }

  viewer::Common saved;
  Check(std::filesystem::exists(settings), "the settings file is written");
  (void)viewer::LoadSettings(saved, settings);
  const bool master = saved.FeedCount == 3 && saved.Feeds.size() > 3 && saved.Feeds[1].Name == "Front Door" &&
                      saved.Feeds[2].Name == "Yard" && saved.Feeds[3].Name == "Gate" &&
                      saved.Feeds[1].URL == QString::fromStdString(camera.Url("/image.jpg?feed=front")) &&
                      saved.Feeds[2].URL == QString::fromStdString(camera.Url("/image.jpg?feed=Yard"));
  Check(master, "the saved master list holds the three acquired feeds with their picture addresses");
  const bool view1 = saved.ViewFeedCount[1] == 2 && saved.ViewFeeds(1, 1).Name == "Front Door" &&
                     saved.ViewFeeds(1, 2).Name == "Yard" && saved.ViewInterval[1] == 200;
  Check(view1, "the saved list of view 1 is Front Door, Yard at the Normal interval");

  // ---- second start: no questions, no tip, the same feeds ----
  const int frontBefore = camera.RequestCount("/image.jpg?feed=front");
  viewer = viewer_test::Spawn({program});
  Check(viewer > 0, "the viewer starts again");
  if (const auto again = test.Await(kMainTitle)) {
    QTest::qWait(1000);
    Check(desktop.Windows(kMainTitle).size() == 1 && desktop.Windows(kTipTitle).empty() &&
              desktop.Windows(kSettingsTitle).empty() && desktop.Windows(kViewListTitle).empty(),
          "second start: only the main window opens (no question, no tip of the day)");
    screen = test.ScreenWhen(20000, [&](const QImage& s) { return viewer_test::FindPane(s, pictures[0]).Shown(); });
    const viewer_test::PaneOnScreen front = viewer_test::FindPane(screen, pictures[0]);
    Check(front.Shown(), "second start: view 1 shows Front Door's picture " + front.Describe());
    test.ShootScreen(screen, "second-run-main-window");
    Check(camera.RequestCount("/image.jpg?feed=front") > frontBefore, "second start: Front Door is fetched again");
    CloseAndExpectExit(desktop, *again, viewer, "second start");
  } else {
    viewer_test::Stop(viewer);
  }
  session.Finish();
}
