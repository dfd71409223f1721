#pragma once
// Keyboard codes as form code sees them: Windows virtual-key codes (27 Escape, 38 Up, 107 the
// keypad's plus...) and the Shift mask (1 Shift, 2 Ctrl, 4 Alt), derived from Qt's key events.

#include "platform/forms/vb.h"

#include <Qt>

class QKeyEvent;

namespace forms {

inline constexpr Integer kShiftMask = 1;
inline constexpr Integer kCtrlMask = 2;
inline constexpr Integer kAltMask = 4;

// The virtual-key code of a key; 0 for keys without one.
Integer VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
Integer VirtualKeyCode(const QKeyEvent& event);
Integer ShiftState(Qt::KeyboardModifiers modifiers);

}  // namespace forms
