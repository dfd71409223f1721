#pragma once
// Whether a window manager runs on the X display: one that frames, places and stacks the top-level
// windows. Without one (a kiosk session) no frame ever comes, and nothing is worth waiting for after
// a window's frame or state changed. Nor has Qt's offscreen platform, whose frames come at once or not
// at all. Other platforms frame the windows themselves.

class QWidget;

namespace forms {

// Asks the display each time: a window manager may start or end while the program runs.
bool WindowManagerRunning();

// What a framed window's title bar offers beyond what Qt's hints say. Window managers read the
// buttons from the Motif hints Qt writes, but openbox ignores their close, minimise and maximise
// and offers all three to every window it frames; only a window's type takes them away there, and
// the types that do (toolbar, menu, splash) also keep a click into the window from focusing it. So
// only a framed window without title bar (a notice) is typed a splash: openbox then offers nothing
// but moving it, and draws no frame (the form draws its own edge).
enum class TitleBarOffer { AsQtSays, NothingButMoving };
// Writes the window's type for `offer` on its native window (through Qt's own connection, so that
// it comes before a mapping Qt asks for afterwards); AsQtSays leaves Qt's type alone.
void OfferOnTitleBar(QWidget& window, TitleBarOffer offer);

}  // namespace forms
