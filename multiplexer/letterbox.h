// Where a picture goes in a pane when its shape is kept: the whole picture fits inside the pane,
// centred, and white bars cover what it leaves uncovered.
#pragma once

#include "platform/base/wintypes.h"

struct Letterbox {
  RECT picture;   // where the whole picture is painted
  RECT bars[2];   // the uncovered rest (top and bottom, or left and right); empty ones paint nothing
};

// paneWidth x paneHeight and pictureWidth x pictureHeight must be positive.
Letterbox FitPicture(LONG paneWidth, LONG paneHeight, LONG pictureWidth, LONG pictureHeight);
