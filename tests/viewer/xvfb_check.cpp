// The real program on a real display: starts its own Xvfb (-displayfd) with openbox, a loopback
// camera serving four pictures, and a settings file made with rovovez-feeds (quad view, one feed per
// view, pictures stretched). Once every pane shows its picture the display is grabbed (saved as
// `xvfb_check OUTPUT.png`) and each pane compared with what the multiplexer should paint; then the
// window is closed as a user closes it. The program must end with exit code 0 and have written its
// settings file again. Exit code 0 when all of that held.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include <thread>
#include <vector>

#include "tests/multiplexer/multiplexer_env.h"
#include "tests/pane/pane_rig.h"
#include "viewer/state/settings_file.h"

extern char** environ;

namespace {

constexpr int kPaneClientWidth = 380;   // a 384 x 288 pane inside its 2-pixel border
constexpr int kPaneClientHeight = 284;
constexpr int kTolerance = 24;

bool failed = false;
void Check(bool ok, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) failed = true;
}

pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepFd < 0) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child; its exit code, or nothing when it did not end in time or ended by a signal.
std::optional<int> WaitFor(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    QTest::qWait(20);
  }
  return std::nullopt;
}

bool Run(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  return pid > 0 && WaitFor(pid, 30000) == 0;
}

// Without running Qt's events: the display may be going away.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) != pid; ++i) usleep(20000);
  if (kill(pid, 0) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// Starts Xvfb on a free display; its number, or -1.
int StartXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
              fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

bool Close(const QColor& a, QRgb b) {
  return std::abs(a.red() - qRed(b)) <= kTolerance && std::abs(a.green() - qGreen(b)) <= kTolerance &&
         std::abs(a.blue() - qBlue(b)) <= kTolerance;
}

// The pane that shows the served picture: its left half's colour is found nowhere else on the screen
// (the right half's may be), and the picture is stretched over the whole pane.
QRect FindPicture(const QImage& screen, const pane_test::Served& picture) {
  const std::uint8_t* left = &picture.bgr[0];
  const QColor colour(left[2], left[1], left[0]);
  QRect found;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      if (Close(colour, row[x])) found |= QRect(x, y, 1, 1);
    }
  }
  return found.isEmpty() ? found : QRect(found.left(), found.top(), kPaneClientWidth, found.height());
}

// The share of the pane's pixels that show what the multiplexer paints there: the picture
// stretched over the whole pane.
double PaneMatch(const QImage& screen, const QRect& place, const pane_test::Served& picture) {
  const mux_test::Pane expected =
      mux_test::ExpectedPane(place.width(), place.height(), picture.bgr.data(), pane_test::kPictureWidth,
                             pane_test::kPictureHeight, RECT{0, 0, place.width(), place.height()});
  long matching = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const std::uint32_t e = expected.At(x, y);
      matching += Close(QColor((e >> 16) & 0xFF, (e >> 8) & 0xFF, e & 0xFF), screen.pixel(place.x() + x, place.y() + y));
    }
  }
  return static_cast<double>(matching) / (static_cast<double>(expected.width) * expected.height);
}

bool AllPanesShown(const QImage& screen, const std::vector<pane_test::Served>& pictures, bool report) {
  bool all = true;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QRect place = FindPicture(screen, pictures[i]);
    const bool sized = place.height() == kPaneClientHeight && place.right() < screen.width();
    const double match = sized ? PaneMatch(screen, place, pictures[i]) : 0.0;
    if (report) {
      Check(sized && match >= 0.98, "view " + std::to_string(i + 1) + " shows its picture at " +
                                        std::to_string(place.x()) + "," + std::to_string(place.y()) + " " +
                                        std::to_string(place.width()) + "x" + std::to_string(place.height()) +
                                        ", " + std::to_string(match * 100) + "% of the pane as painted");
    }
    all = all && sized && match >= 0.98;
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
    xcb_flush(connection);
  }
  xcb_disconnect(connection);
  return target != XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xvfb_check OUTPUT.png\n");
    return 2;
  }
  const std::string bin = ROVOVEZ_TEST_PROGRAM_FOLDER;
  char folderTemplate[] = "/tmp/rovovez-xvfb-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 2;
  const std::filesystem::path home(folderTemplate);
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("ROVOVEZ_REGISTRY_FILE", (home / "config" / "registry.txt").c_str(), 1);
  setenv("ROVOVEZ_BIN_DIR", bin.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  pid_t xvfb = -1;
  const int display = StartXvfb(xvfb);
  if (display < 0) {
    std::fprintf(stderr, "FAILED: Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  const pid_t openbox = Spawn({"openbox"});
  QGuiApplication app(argc, argv);
  QTest::qWait(500);  // the window manager takes the screen

  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    camera.SetPicture(pictures[i].target, pictures[i].jpeg);
    Check(Run({bin + "/rovovez-feeds", "add", "Camera " + std::to_string(i + 1), camera.Url(pictures[i].target),
               std::to_string(i + 1)}),
          "rovovez-feeds adds camera " + std::to_string(i + 1));
  }
  Check(Run({bin + "/rovovez-feeds", "quad", "on"}), "rovovez-feeds switches quad view on");
  Check(Run({bin + "/regsvr", bin + "/libOrvisca.so"}) && Run({bin + "/regsvr", bin + "/libTessellor.so"}),
        "the components are registered");
  const auto settings = viewer::SettingsFilePath();
  const auto writtenBefore = std::filesystem::last_write_time(settings);

  const auto started = std::chrono::steady_clock::now();
  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, "the viewer starts");
  QImage screen;
  bool shown = false;
  while (!failed && !shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    QTest::qWait(250);
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    shown = AllPanesShown(screen, pictures, false);
  }
  QTest::qWait(300);  // the last paints reach the screen
  screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  std::fprintf(stderr, "pictures after %lld ms\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count()));
  AllPanesShown(screen, pictures, true);
  for (const pane_test::Served& picture : pictures) {
    std::fprintf(stderr, "%s served %d times\n", picture.target.c_str(), camera.RequestCount(picture.target));
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(QFileInfo(path).absolutePath());
  Check(screen.save(path, "PNG"), "screenshot saved to " + path.toStdString());

  Check(CloseWindow("Kestrin Rovovez"), "the main window is asked to close");
  const std::optional<int> exitCode = viewer > 0 ? WaitFor(viewer, 20000) : std::nullopt;
  Check(exitCode == 0, "the viewer ends with exit code 0");
  if (!exitCode && viewer > 0) Stop(viewer);  // a viewer that hangs is ended
  Check(std::filesystem::last_write_time(settings) > writtenBefore, "the settings file is written again");
  viewer::Common reread;
  (void)viewer::LoadSettings(reread);
  Check(reread.QuadView && reread.FeedCount == 4, "the settings survive: quad view, four feeds");

  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::fflush(stderr);
  // Ends before the display goes, so that Qt never sees its connection break.
  const int result = failed ? 1 : 0;
  Stop(openbox);
  Stop(xvfb);
  _exit(result);
}
