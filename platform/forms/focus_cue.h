#pragma once
// The focus cue of the controls whose Qt style shows the focus faintly or not at all (command buttons,
// graphical check boxes, list boxes): the window system's dotted one-pixel rectangle. As there, it
// shows once the keyboard has moved the focus in the window, not after a click.

class QColor;
class QPainter;
class QRect;
class QWidget;

namespace forms {

// Whether `widget` has the focus and its window has seen the keyboard move it.
bool ShowsFocusCue(const QWidget& widget);
// A dotted rectangle just inside `rect`, in `color`.
void DrawFocusCue(QPainter& painter, const QRect& rect, const QColor& color);

}  // namespace forms
