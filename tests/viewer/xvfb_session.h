#pragma once
// What the checks of the real program on a real display share besides their session
// (display_session.h): colours compared with the codec's tolerance and the screen's contents.

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>

namespace xvfb_test {

// Whether a screen pixel shows the colour, within what the JPEG codec may change.
bool Close(const QColor& colour, QRgb pixel);
// The bounding rectangle of the screen's pixels that show the colour; empty when none does.
QRect FindColour(const QImage& screen, const QColor& colour);

// The display's contents now.
QImage GrabScreen();

}  // namespace xvfb_test
