/*
 * Converts stored colour values to QColor and back, and applies them to widgets. The top bit
 * decides the path in ToQColor: set, the low byte is looked up in the application palette through
 * SystemRole; clear, the three low bytes are the colour itself. SetWidgetColors writes resolved
 * colours into the widget's palette, so a system colour stays as found until the next call.
 */
#include "platform/forms/colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace forms {
namespace {

QPalette::ColorRole SystemRole(unsigned index) {
  switch (index) {
    case 1: return QPalette::Window;          // desktop
    case 4: return QPalette::Window;          // menu
    case 5: return QPalette::Base;            // window background
    case 7: return QPalette::Text;            // menu text
    case 8: return QPalette::Text;            // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;         // button face
    case 16: return QPalette::Mid;            // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;          // button highlight
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Text;
  }
}

}  // namespace

QColor ToQColor(Long value) {
  const auto bits = static_cast<unsigned>(value);
  if (bits & 0x80000000u) {
    const QPalette palette = QGuiApplication::palette();
    // Index 17 needs the disabled group; through SystemRole it would come out as the active text
    // colour.
    if ((bits & 0xFFu) == 17) return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    return palette.color(QPalette::Active, SystemRole(bits & 0xFFu));
  }
  // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

Long FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

void SetWidgetColors(QWidget& widget, QPalette::ColorRole textRole, Long text, QPalette::ColorRole backRole, Long back) {
  QPalette palette = widget.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, textRole, ToQColor(text));
    palette.setColor(group, backRole, ToQColor(back));
  }
  palette.setColor(QPalette::Disabled, backRole, ToQColor(back));
  widget.setPalette(palette);
}

}  // namespace forms
