/*
 * The constructor sizes the picture box to the splash picture; loading then fits the form to that
 * box, centres it and prints the build number over the picture. A single timer tick ends the
 * window through Unload.
 */
#include "viewer/windows/splash_window.h"

#include <QString>

#include "platform/forms/colors.h"
#include "platform/forms/screen.h"
#include "platform/forms/services/app.h"
#include "platform/forms/twips.h"
#include "viewer/resources/pictures.h"

namespace viewer {
namespace {

constexpr int kPictureWidth = 272;   // pixels
constexpr int kPictureHeight = 144;  // pixels
constexpr int kBuildTextRight = 255;  // pixels: where the build number's right edge lies
constexpr int kBuildTextTop = 14;     // pixels

}  // namespace

Splash::Splash() : Form(QStringLiteral("Splash")), SplashGraphic(*this, QStringLiteral("SplashGraphic")),
                   UnloadTimer(*this, QStringLiteral("UnloadTimer")) {
  SetBorderStyle(forms::kBorderNone);
  SetControlBox(forms::False);
  SetShowInTaskbar(forms::False);
  SetBackColor(forms::RGB(255, 255, 255));
  SplashGraphic.SetBorderStyle(0);
  SplashGraphic.SetPicture(EmbeddedPicture("splash"));
  SplashGraphic.Move(0, 0, forms::PixelsToTwipsX(kPictureWidth), forms::PixelsToTwipsY(kPictureHeight));
  SplashGraphic.SetForeColor(forms::RGB(255, 255, 255));
  UnloadTimer.SetInterval(6000);
  UnloadTimer.Tick = [this] { UnloadTimer_Timer(); };
}

void Splash::OnLoad() { Form_Load(); }

void Splash::Form_Load() {
  const forms::Single width = SplashGraphic.Width();
  const forms::Single height = SplashGraphic.Height();
  // Half of the space left over goes on each side; the sizes are in twips, as the constructor
  // converted them.
  Move((forms::ScreenWidth() - width) / 2, (forms::ScreenHeight() - height) / 2, width, height);

  QFont font = SplashGraphic.Font();
  const forms::Single twipsPerPixel = forms::TwipsPerPixelX();
  // The point size follows the screen scale: 15 twips per pixel (96 dpi) gives 8 points.
  font.setPointSizeF(twipsPerPixel == 15 ? 8 : twipsPerPixel == 12 ? 4 : 10);
  SplashGraphic.SetFont(font);

  const QString text = QStringLiteral("Build ") + QString::number(forms::App::Revision());
  // Font and pixel scale must be set before the text is measured, since the constants below are
  // pixels. A text 60 pixels wide starts at 255 - 60 = 195, so longer numbers grow leftwards.
  SplashGraphic.SetScaleMode(forms::kPixelScale);
  SplashGraphic.SetCurrentX(kBuildTextRight - SplashGraphic.TextWidth(text));
  SplashGraphic.SetCurrentY(kBuildTextTop);
  SplashGraphic.Print(text);
}

void Splash::UnloadTimer_Timer() { Unload(); }

}  // namespace viewer
