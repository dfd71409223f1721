// Build-time tool: paints a placeholder picture, black words centred on white, and writes it as
// raw top-down B, G, R pixels with rows of width x 3 bytes and no header, the form in which the
// multiplexer copies a placeholder straight into a feed's pixel buffer.
//
//   paint_placeholder OUTPUT WIDTH HEIGHT LINE...
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

QImage Paint(int width, int height, const QStringList& lines) {
  QImage picture(width, height, QImage::Format_RGB888);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font("DejaVu Sans");
  font.setPixelSize(height / 7);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, lines.join('\n'));
  return picture;
}

bool WriteBgr(const QImage& picture, const char* path) {
  std::vector<char> bytes;
  bytes.reserve(static_cast<std::size_t>(picture.width()) * picture.height() * 3);
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* rgb = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      bytes.push_back(static_cast<char>(rgb[3 * x + 2]));
      bytes.push_back(static_cast<char>(rgb[3 * x + 1]));
      bytes.push_back(static_cast<char>(rgb[3 * x]));
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUTPUT WIDTH HEIGHT LINE...\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  if (width < 1 || height < 1) {
    std::fprintf(stderr, "%s: width and height must be positive\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QStringList lines;
  for (int i = 4; i < argc; ++i) lines << QString::fromUtf8(argv[i]);
  if (!WriteBgr(Paint(width, height, lines), argv[1])) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
