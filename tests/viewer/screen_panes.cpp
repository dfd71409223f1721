#include "tests/viewer/screen_panes.h"

#include <QColor>
#include <cstdlib>

#include "tests/multiplexer/multiplexer_env.h"

namespace viewer_test {
namespace {

constexpr int kPaneClientWidth = 380;  // a 384 x 288 pane inside its 2-pixel border
constexpr int kPaneClientHeight = 284;
constexpr int kTolerance = 24;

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

}  // namespace

std::string PaneOnScreen::Describe() const {
  return "at " + std::to_string(place.x()) + "," + std::to_string(place.y()) + " " + std::to_string(place.width()) +
         "x" + std::to_string(place.height()) + ", " + std::to_string(match * 100) + "% of the pane as painted";
}

PaneOnScreen FindPane(const QImage& screen, const pane_test::Served& picture) {
  PaneOnScreen pane;
  pane.place = FindPicture(screen, picture);
  const bool sized = pane.place.height() == kPaneClientHeight && pane.place.right() < screen.width();
  pane.match = sized ? PaneMatch(screen, pane.place, picture) : 0.0;
  return pane;
}

}  // namespace viewer_test
