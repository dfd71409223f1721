#pragma once
// The desktop as forms code sees it: the primary screen's size in twips, the monitors' rectangles in
// pixels, the monitor a window lies on, and the mouse pointer shown over the whole application.

#include "platform/forms/vb.h"

#include <QRect>
#include <optional>
#include <vector>

namespace forms {

class Form;

// The primary screen's size in twips.
Single ScreenWidth();
Single ScreenHeight();
// The primary screen's rectangle in pixels (the whole screen, task bars included).
QRect PrimaryScreenRect();
// Every monitor's rectangle in pixels, the primary one first.
std::vector<QRect> MonitorRects();
// The monitor that holds the largest part of the window's outer rectangle; none when the window
// lies on no monitor.
std::optional<QRect> MonitorOfWindow(const Form& form);
// 0 default, 11 hourglass, over every window of the application; error 380 for other values.
void SetScreenMousePointer(Integer pointer);
Integer ScreenMousePointer();
// Runs the events that are waiting (input, paints, timers), then returns.
void DoEvents();

}  // namespace forms
