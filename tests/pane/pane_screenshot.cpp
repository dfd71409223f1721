// Runs the four-pane form as a real window (meant for Xvfb), waits until the pictures show, and saves
// a screenshot of the display as a PNG: `pane_screenshot OUTPUT.png`. Exit code 0 when the pictures
// were shown and the file was written.
#include "tests/pane/pane_rig.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pane_screenshot OUTPUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (const auto& p : pictures) camera.SetPicture(p.target, p.jpeg);
  IMultiplexer& multiplexer = pane_test::Multiplexer();
  bool shown = false;
  bool saved = false;
  {
    pane_test::PaneForm form(multiplexer, camera, pictures);
    form.SetStartUpPosition(forms::kStartCenterScreen);
    form.Show();
    shown = QTest::qWaitFor(
        [&] {
          if (!form.AllGrabbed()) return false;
          const QImage image = form.Window()->grab().toImage();
          for (int i = 0; i < pane_test::kPanes; ++i) {
            if (pane_test::PaneMatch(form, i, image, pictures[static_cast<std::size_t>(i)], 24) < 0.98) return false;
          }
          return true;
        },
        20000);
    QTest::qWait(200);  // let the window system put the last paint on the screen
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    saved = !screen.isNull() && screen.save(path, "PNG");
    std::fprintf(stderr, "pictures %s, screenshot %s: %s\n", shown ? "shown" : "NOT shown", saved ? "saved" : "NOT saved",
                 argv[1]);
  }
  // The multiplexer is not released: its last release ends the process with exit code 0, whatever
  // happened here. The form's destruction has already shut its feeds down.
  pane_test::RemoveComponentRegistry();
  std::fflush(stderr);
  _exit(shown && saved ? 0 : 1);
}
