#pragma once
// Twips, the unit forms and controls are placed in: 1440 to the logical inch, so a pixel is
// TwipsPerPixelX/Y twips (15 at 96 dots per inch). The factors come from the primary screen's logical
// dpi; conversions to pixels round to the nearest pixel, halves to even.

#include "platform/forms/vb.h"

namespace forms {

Single TwipsPerPixelX();
Single TwipsPerPixelY();
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
Single PixelsToTwipsX(int pixels);
Single PixelsToTwipsY(int pixels);

}  // namespace forms
