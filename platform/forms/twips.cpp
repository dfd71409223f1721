/*
 * Converts between twips and pixels separately for each axis, asking the primary screen for its
 * dpi on every call, so nothing is cached and a changed screen takes effect at once.
 */
#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace forms {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;  // no screen (no GUI application yet)

double LogicalDpiX() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchX() : kFallbackDpi;
}
double LogicalDpiY() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchY() : kFallbackDpi;
}

}  // namespace

Single TwipsPerPixelX() { return static_cast<Single>(kTwipsPerInch / LogicalDpiX()); }
Single TwipsPerPixelY() { return static_cast<Single>(kTwipsPerInch / LogicalDpiY()); }
// At 96 dpi, 22.5 twips are 1.5 pixels and give 2, while 37.5 twips are 2.5 pixels and also give
// 2.
int TwipsToPixelsX(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixelX())); }
int TwipsToPixelsY(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixelY())); }
Single PixelsToTwipsX(int pixels) { return static_cast<Single>(pixels) * TwipsPerPixelX(); }
Single PixelsToTwipsY(int pixels) { return static_cast<Single>(pixels) * TwipsPerPixelY(); }

}  // namespace forms
