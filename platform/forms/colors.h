#pragma once
// Colour values as the forms code stores them: a Long 0x00BBGGRR, or a system colour 0x800000nn
// (nn the system colour index, e.g. 0x80000008 window text, 0x8000000F button face), which follows
// the desktop's palette.

#include "platform/forms/vb.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace forms {

inline constexpr Long kSystemWindowBackground = static_cast<Long>(0x80000005u);
inline constexpr Long kSystemWindowText = static_cast<Long>(0x80000008u);
inline constexpr Long kSystemButtonFace = static_cast<Long>(0x8000000Fu);
inline constexpr Long kSystemButtonText = static_cast<Long>(0x80000012u);

constexpr Long RGB(int red, int green, int blue) noexcept {
  return static_cast<Long>((static_cast<unsigned>(blue & 0xFF) << 16) |
                           (static_cast<unsigned>(green & 0xFF) << 8) | static_cast<unsigned>(red & 0xFF));
}
// The colour a value stands for; a system colour is looked up in the application's palette (an
// unknown system index gives the window text colour).
QColor ToQColor(Long value);
// The plain (non-system) value of a colour.
Long FromQColor(const QColor& color);
// Gives a widget its text and background colours for the active and inactive states; the disabled
// state keeps the desktop's greyed text.
void SetWidgetColors(QWidget& widget, QPalette::ColorRole textRole, Long text, QPalette::ColorRole backRole, Long back);

}  // namespace forms
