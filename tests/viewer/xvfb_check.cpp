// The real program on a real display: starts its own Xvfb (-displayfd) with openbox, a loopback
// camera serving four pictures, and a settings file made with rovovez-feeds (quad view, one feed per
// view, pictures stretched). Once every pane shows its picture the display is grabbed (saved as
// `xvfb_check OUTPUT.png`) and each pane compared with what the multiplexer should paint; then the
// window is closed as a user closes it. The program must end with exit code 0 and have written its
// settings file again. Exit code 0 when all of that held.
#include <sys/stat.h>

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
#include "tests/viewer/xvfb_session.h"
#include "viewer/state/settings_file.h"

namespace {

using namespace xvfb_test;

constexpr int kPaneClientWidth = 380;   // a 384 x 288 pane inside its 2-pixel border
constexpr int kPaneClientHeight = 284;
// The pane that shows the served picture: its left half's colour is found nowhere else on the screen
// (the right half's may be), and the picture is stretched over the whole pane.
QRect FindPicture(const QImage& screen, const pane_test::Served& picture) {
  const std::uint8_t* left = &picture.bgr[0];
  const QRect found = FindColour(screen, QColor(left[2], left[1], left[0]));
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
  const int display = StartXvfb(xvfb, 1280, 1024);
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
  while (!Failed() && !shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    QTest::qWait(250);
    screen = GrabScreen();
    shown = AllPanesShown(screen, pictures, false);
  }
  QTest::qWait(300);  // the last paints reach the screen
  screen = GrabScreen();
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
  const int result = Failed() ? 1 : 0;
  Stop(openbox);
  Stop(xvfb);
  _exit(result);
}
