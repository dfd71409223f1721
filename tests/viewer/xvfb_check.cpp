// The real program on a real display: starts its own Xvfb (-displayfd) with openbox, a loopback
// camera serving four pictures, and a settings file made with rovovez-feeds (quad view, one feed per
// view, pictures stretched). Once every pane shows its picture the display is grabbed (saved as
// `xvfb_check OUTPUT.png`) and each pane compared with what the multiplexer should paint; then the
// window is closed as a user closes it. The program must end with exit code 0 and have written its
// settings file again. Exit code 0 when all of that held.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/pane/pane_rig.h"
#include "tests/viewer/screen_panes.h"
#include "tests/viewer/x_desktop.h"
#include "tests/viewer/xvfb_session.h"
#include "viewer/state/settings_file.h"

namespace {

using xvfb_test::Check;

bool AllPanesShown(const QImage& screen, const std::vector<pane_test::Served>& pictures, bool report) {
  bool all = true;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const xvfb_test::PaneOnScreen pane = xvfb_test::FindPane(screen, pictures[i]);
    if (report) Check(pane.Shown(), "view " + std::to_string(i + 1) + " shows its picture " + pane.Describe());
    all = all && pane.Shown();
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xvfb_check OUTPUT.png\n");
    return 2;
  }
  const std::string bin = xvfb_test::ProgramFolder();
  xvfb_test::Session session;
  if (!session.Started()) session.Finish();
  QGuiApplication app(argc, argv);

  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    camera.SetPicture(pictures[i].target, pictures[i].jpeg);
    Check(xvfb_test::Run({bin + "/rovovez-feeds", "add", "Camera " + std::to_string(i + 1), camera.Url(pictures[i].target),
               std::to_string(i + 1)}),
          "rovovez-feeds adds camera " + std::to_string(i + 1));
  }
  Check(xvfb_test::Run({bin + "/rovovez-feeds", "quad", "on"}), "rovovez-feeds switches quad view on");
  Check(session.RegisterComponents(), "the components are registered");
  const auto settings = viewer::SettingsFilePath();
  const auto writtenBefore = std::filesystem::last_write_time(settings);

  const auto started = std::chrono::steady_clock::now();
  const pid_t viewer = xvfb_test::Spawn({bin + "/rovovez"});
  Check(viewer > 0, "the viewer starts");
  QImage screen;
  bool shown = false;
  while (!xvfb_test::AnyCheckFailed() && !shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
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

  xvfb_test::Desktop desktop;
  const std::vector<xcb_window_t> mains = desktop.Windows("Kestrin Rovovez");
  Check(!mains.empty(), "the main window is asked to close");
  if (!mains.empty()) desktop.Close(mains.front());
  const std::optional<int> exitCode = viewer > 0 ? xvfb_test::WaitFor(viewer, 20000) : std::nullopt;
  Check(exitCode == 0, "the viewer ends with exit code 0");
  if (!exitCode && viewer > 0) xvfb_test::Stop(viewer);  // a viewer that hangs is ended
  Check(std::filesystem::last_write_time(settings) > writtenBefore, "the settings file is written again");
  viewer::Common reread;
  (void)viewer::LoadSettings(reread);
  Check(reread.QuadView && reread.FeedCount == 4, "the settings survive: quad view, four feeds");

  session.Finish();
}
