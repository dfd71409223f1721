// Two viewers on one settings file, on the real display (Xvfb with openbox): the second says that
// one is running and ends (exit code 1) without touching the file; rovovez-feeds writes nothing while
// the first runs and writes again once it has closed. Then the settings file is given to another
// user: a viewer says so and ends without reading it. The message boxes are kept as pictures:
// `xvfb_second_viewer ARTIFACT_FOLDER`.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/support/file_owner.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/x_desktop.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using viewer_test::Check;

constexpr const char* kMainTitle = "Kestrin Rovovez";  // the main window's and its message boxes' title

// Starts a viewer that must refuse its settings: its message box (a window titled as the main
// window, not among `known`) is kept as a picture at `picture` and answered; it ends with exit code 1.
void RefusedStart(viewer_test::Desktop& desktop, const std::set<xcb_window_t>& known, const std::string& picture,
                  const std::string& who) {
  const pid_t viewer = viewer_test::Spawn({viewer_test::ProgramFolder() + "/rovovez"});
  const std::optional<xcb_window_t> box = desktop.WaitForWindow(kMainTitle, 15000, known);
  Check(box.has_value(), who + " shows a message");
  if (box) {
    QTest::qWait(300);  // painted
    Check(desktop.GrabWindow(*box).save(QString::fromStdString(picture), "PNG"), "screenshot " + picture);
    desktop.Key(viewer_test::kReturn);
  }
  const std::optional<int> exitCode = viewer_test::WaitFor(viewer, 20000);
  Check(exitCode == 1, who + " ends with exit code 1");
  if (!exitCode) viewer_test::Stop(viewer);
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "ARTIFACT_FOLDER");
  viewer_test::DisplaySession& session = checkProgram.session();
  viewer_test::Desktop& desktop = checkProgram.desktop();
  const std::string artifacts = argv[1];
  QDir().mkpath(QString::fromStdString(artifacts));

  const std::string bin = viewer_test::ProgramFolder();
  // A feed at a port where nothing answers: the viewer starts without first-run questions.
  Check(viewer_test::Run({bin + "/rovovez-feeds", "add", "Gate", "http://127.0.0.1:9/image.jpg"}),
        "rovovez-feeds adds a feed");
  viewer::StoreShowTipsAtStartup(false);
  Check(session.RegisterComponents(), "the components are registered");
  const std::filesystem::path settings = viewer::SettingsFilePath();

  const pid_t first = viewer_test::Spawn({bin + "/rovovez"});
  const std::optional<xcb_window_t> main = desktop.WaitForWindow(kMainTitle);
  Check(main.has_value(), "the first viewer's window opens");
  if (!main) {
    viewer_test::Stop(first);
    session.Finish();
  }
  const auto before = std::filesystem::last_write_time(settings);

  Check(!viewer_test::Run({bin + "/rovovez-feeds", "add", "Yard", "http://127.0.0.1:9/yard.jpg"}),
        "rovovez-feeds refuses to write while the viewer runs");

  QTest::qWait(6500);  // the first viewer's splash, topmost for its 6 s, would cover the message
  RefusedStart(desktop, {*main}, artifacts + "/second-viewer-message.png", "the second viewer");
  Check(std::filesystem::last_write_time(settings) == before, "the second viewer leaves the settings file alone");
  Check(desktop.Windows(kMainTitle).size() == 1, "the first viewer's window stays");

  desktop.Close(*main);
  const std::optional<int> firstExit = viewer_test::WaitFor(first, 20000);
  Check(firstExit == 0, "the first viewer ends with exit code 0 when its window is closed");
  if (!firstExit) viewer_test::Stop(first);
  Check(viewer_test::Run({bin + "/rovovez-feeds", "add", "Yard", "http://127.0.0.1:9/yard.jpg"}),
        "rovovez-feeds writes once the viewer has ended");
  viewer::Common record;
  (void)viewer::LoadSettings(record);
  Check(record.FeedCount == 2, "both feeds are in the settings");

  // Settings another user could have planted: the viewer says so and ends without reading them.
  if (rovovez::test::GiveToAnotherUser(settings.string())) {
    const auto given = std::filesystem::last_write_time(settings);
    RefusedStart(desktop, {}, artifacts + "/untrusted-settings-message.png", "a viewer on another user's settings");
    Check(std::filesystem::last_write_time(settings) == given, "it leaves the file alone");
  } else {
    std::fprintf(stderr, "not tried: another user's settings file (only root can give files away)\n");
  }
  session.Finish();
}
