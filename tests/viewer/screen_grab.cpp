// Saves a screenshot of the whole display as a PNG: `screen_grab OUTPUT.png` (for looking at a real
// window under Xvfb). Exit code 0 when the file was written.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_grab OUTPUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  return !screen.isNull() && screen.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
