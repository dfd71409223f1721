// The real program on a real display: starts its own Xvfb (-displayfd) with openbox, a loopback
// camera serving four pictures, and a settings file made with rovovez-feeds (quad view, one feed per
// view, pictures stretched). Once every pane shows its picture the display is grabbed (saved as
// `xvfb_check OUTPUT.png`) and each pane compared with what the multiplexer should paint; then the
// window is closed as a user closes it. The program must end with exit code 0 and have written its
// settings file again. Exit code 0 when all of that held.
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/pane/pane_rig.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/screen_panes.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using viewer_test::Check;
using viewer_test::Run;
using viewer_test::Spawn;
using viewer_test::Stop;
using viewer_test::WaitFor;

bool PaneShown(const QImage& screen, const pane_test::Served& picture, int view, bool report) {
  const viewer_test::PaneOnScreen pane = viewer_test::FindPane(screen, picture);
  if (report) Check(pane.Shown(), "view " + std::to_string(view) + " shows its picture " + pane.Describe());
  return pane.Shown();
}

bool AllPanesShown(const QImage& screen, const std::vector<pane_test::Served>& pictures, bool report) {
  bool all = true;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    all = PaneShown(screen, pictures[i], static_cast<int>(i + 1), report) && all;
  }
  return all;
}

// Asks the window called `title` to close, as the window manager's close button does.
bool CloseWindow(const char* title) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return false;
  auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  std::vector<xcb_window_t> pending{xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root};
  xcb_window_t target = XCB_WINDOW_NONE;
  while (!pending.empty() && target == XCB_WINDOW_NONE) {
    const xcb_window_t window = pending.back();
    pending.pop_back();
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                            static_cast<std::size_t>(xcb_get_property_value_length(name))) == title) {
      target = window;
    }
    std::free(name);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
  }
  if (target != XCB_WINDOW_NONE) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip: the server has handled the event before the connection goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  xcb_disconnect(connection);
  return target != XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "OUTPUT.png");
  viewer_test::DisplaySession& session = checkProgram.session();
  const std::string bin = viewer_test::ProgramFolder();

  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    camera.SetPicture(pictures[i].target, pictures[i].jpeg);
    Check(Run({bin + "/rovovez-feeds", "add", "Camera " + std::to_string(i + 1), camera.Url(pictures[i].target),
               std::to_string(i + 1)}),
          "rovovez-feeds adds camera " + std::to_string(i + 1));
  }
  Check(Run({bin + "/rovovez-feeds", "quad", "on"}), "rovovez-feeds switches quad view on");
  // No tip of the day: its window may come up in front of a pane.
  viewer::StoreShowTipsAtStartup(false);
  Check(session.RegisterComponents(), "the components are registered");
  const auto settings = viewer::SettingsFilePath();
  const auto writtenBefore = std::filesystem::last_write_time(settings);

  const auto started = std::chrono::steady_clock::now();
  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, "the viewer starts");
  QImage screen;
  bool shown = false;
  auto elapsedMs = [&] {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  };
  // How long from exec to view 1's first picture on the screen (to within one grab, some 20 ms).
  long long firstPictureMs = -1;
  while (!viewer_test::AnyCheckFailed() && !shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    QTest::qWait(firstPictureMs < 0 ? 5 : 250);
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (firstPictureMs < 0 && PaneShown(screen, pictures[0], 1, false)) firstPictureMs = elapsedMs();
    shown = firstPictureMs >= 0 && AllPanesShown(screen, pictures, false);
  }
  std::fprintf(stderr, "first picture in view 1 after %lld ms, all four after %lld ms (the splash covers the "
                       "middle of the screen for its 6 s)\n", firstPictureMs, elapsedMs());
  QTest::qWait(300);  // the last paints reach the screen
  screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  AllPanesShown(screen, pictures, true);
  for (const pane_test::Served& picture : pictures) {
    std::fprintf(stderr, "%s served %d times\n", picture.target.c_str(), camera.RequestCount(picture.target));
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(QFileInfo(path).absolutePath());
  Check(screen.save(path, "PNG"), "screenshot saved to " + path.toStdString());

  Check(CloseWindow("Kestrin Rovovez"), "the main window is asked to close");
  const std::optional<int> exitCode = viewer > 0 ? WaitFor(viewer, 20000) : std::nullopt;
  const std::string ending = !exitCode ? " (it did not end in time)" : *exitCode != 0 ? " (it ended with " + std::to_string(*exitCode) + ")" : "";
  Check(exitCode == 0, "the viewer ends with exit code 0" + ending);
  if (!exitCode && viewer > 0) Stop(viewer);  // a viewer that hangs is ended
  Check(std::filesystem::last_write_time(settings) > writtenBefore, "the settings file is written again");
  viewer::Common reread;
  (void)viewer::LoadSettings(reread);
  Check(reread.QuadView && reread.FeedCount == 4, "the settings survive: quad view, four feeds");

  session.Finish();
}
