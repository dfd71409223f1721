#pragma once
// Whether a window manager runs on the X display: one that frames, places and stacks the top-level
// windows. Without one (a kiosk session) no frame ever comes, and nothing is worth waiting for after
// a window's frame or state changed. Nor has Qt's offscreen platform, whose frames come at once or not
// at all. Other platforms frame the windows themselves.

namespace forms {

// Asks the display each time: a window manager may start or end while the program runs.
bool WindowManagerRunning();

}  // namespace forms
