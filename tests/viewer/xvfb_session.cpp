/*
 * Grabs the primary screen as 32-bit RGB and grows a rectangle around the pixels close to a
 * colour. FindColour reads rows as QRgb, so its image must have four bytes per pixel, as
 * GrabScreen's conversion ensures.
 */
#include "tests/viewer/xvfb_session.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

namespace xvfb_test {
namespace {

constexpr int kTolerance = 24;

}  // namespace

// The limit is inclusive: red 100 matches 76 to 124.
bool Close(const QColor& a, QRgb b) {
  return std::abs(a.red() - qRed(b)) <= kTolerance && std::abs(a.green() - qGreen(b)) <= kTolerance &&
         std::abs(a.blue() - qBlue(b)) <= kTolerance;
}

QRect FindColour(const QImage& screen, const QColor& colour) {
  QRect found;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      if (Close(colour, row[x])) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

QImage GrabScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace xvfb_test
