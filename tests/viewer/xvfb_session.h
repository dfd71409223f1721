#pragma once
// What the checks of the real program on a real display share besides their child processes
// (child_processes.h): the verdicts printed as they come, colours compared with the codec's tolerance
// and the screen's contents.

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>

namespace xvfb_test {

// Prints "ok: what" or "FAILED: what"; Failed() tells whether any check failed.
void Check(bool ok, const std::string& what);
bool Failed();

// Whether a screen pixel shows the colour, within what the JPEG codec may change.
bool Close(const QColor& colour, QRgb pixel);
// The bounding rectangle of the screen's pixels that show the colour; empty when none does.
QRect FindColour(const QImage& screen, const QColor& colour);

// The display's contents now.
QImage GrabScreen();

}  // namespace xvfb_test
