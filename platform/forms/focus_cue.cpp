/*
 * Tests a widget's focus state and paints the cue, restoring the painter's pen and brush
 * afterwards.
 */
#include "platform/forms/focus_cue.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace forms {

bool ShowsFocusCue(const QWidget& widget) {
  return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void DrawFocusCue(QPainter& painter, const QRect& rect, const QColor& color) {
  painter.save();
  painter.setPen(QPen(color, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline covers width + 1 pixels, so a 10-pixel rect is drawn as 9.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace forms
