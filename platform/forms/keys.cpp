/*
 * Turns Qt key codes into Windows virtual-key codes and Qt modifiers into the Shift mask. Keys
 * marked as keypad keys go through KeypadCode first; what it does not know, and every other key,
 * is looked up by range and then in a table. Nothing here keeps state.
 */
#include "platform/forms/keys.h"

#include <QKeyEvent>

namespace forms {
namespace {

// Keypad 7 gives 96 + 7 = 103. A result of 0 sends the caller on to the general table, so a keypad
// Left arrow still becomes 37.
Integer KeypadCode(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Integer>(96 + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 110;
    case Qt::Key_Slash: return 111;
    case Qt::Key_Enter: return 13;
    default: return 0;
  }
}

}  // namespace

Integer VirtualKeyCode(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (const Integer code = KeypadCode(key)) return code;
  }
  // Qt names a letter key by its capital whether or not Shift is held, so C gives 65 + 2 = 67
  // either way.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Integer>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Integer>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Integer>(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Key_Backtab; it is the same key, and Shift shows only in ShiftState.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon: return 186;
    // This Plus is the main keyboard's; the keypad's has already returned 107.
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    default: return 0;
  }
}

Integer VirtualKeyCode(const QKeyEvent& event) { return VirtualKeyCode(event.key(), event.modifiers()); }

// The bits combine: Shift with Alt gives 1 + 4 = 5. Other modifiers are dropped.
Integer ShiftState(Qt::KeyboardModifiers modifiers) {
  Integer mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= kShiftMask;
  if (modifiers & Qt::ControlModifier) mask |= kCtrlMask;
  if (modifiers & Qt::AltModifier) mask |= kAltMask;
  return mask;
}

}  // namespace forms
