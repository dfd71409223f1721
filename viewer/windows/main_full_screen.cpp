// The main window's full screen: entering it over the display (or half of it) and leaving it behind
// the password gate.
#include "platform/forms/screen.h"
#include "platform/forms/twips.h"
#include "viewer/windows/feed_source.h"
#include "viewer/windows/main_window.h"

namespace viewer {

using forms::False;
using forms::Integer;
using forms::Single;
using forms::True;

namespace {

constexpr Single kLampInset = 1.5;  // lamp sizes in from the pane's bottom-right corner
constexpr int kFrameWaitMs = 3000;  // how long the window manager may take to frame or place the window

enum HalfSpanSideKind : Integer { kLeftHalf = 0, kRightHalf = 1, kTopHalf = 2, kBottomHalf = 3 };

WindowRect FromQRect(const QRect& rect) {
  return WindowRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect ToQRect(const WindowRect& rect) {
  return QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

}  // namespace

// ---- the display rectangle ----

WindowRect HalfSpanRect(WindowRect display, Integer side) {
  const forms::Long halfWidth = forms::CLng((display.Right - display.Left) / 2.0);
  const forms::Long halfHeight = forms::CLng((display.Bottom - display.Top) / 2.0);
  switch (side) {
    case kLeftHalf: display.Right -= halfWidth; break;
    case kRightHalf: display.Left += halfWidth; break;
    case kTopHalf: display.Bottom -= halfHeight; break;
    case kBottomHalf: display.Top += halfHeight; break;
    default: break;
  }
  return display;
}

// The whole monitor, task bars included: full screen takes the window manager's full-screen state
// there, so nothing stays above the panes.
WindowRect GetDisplayRect(const forms::Form& window) {
  const WindowRect display = FromQRect(forms::MonitorOfWindow(window).value_or(forms::PrimaryScreenRect()));
  return common.HalfSpanEnabled ? HalfSpanRect(display, common.HalfSpanSide) : display;
}

// ---- the full-screen box and the panes ----

// Clearing the box only clears the request: whoever leaves full screen clears the box afterwards.
void Main::Check1_Click() {
  common.FullScreen = Check1.Value() == 1;
  if (common.FullScreen) ApplyFullScreen();
}

// A double click on any pane toggles full screen; leaving asks for the password first.
void Main::Pane_DblClick(int) {
  if (common.FullScreen) {
    common.FullScreen = false;
    ApplyFullScreen();
    if (common.FullScreen) return;  // the password was refused
    Check1.SetValue(0);
  } else {
    Check1.SetValue(1);
  }
}

// ---- the transitions ----

// FullScreen names the state wanted. A refused password leaves the window as it is, in full screen.
void Main::ApplyFullScreen() {
  if (!common.FullScreen && common.PasswordRequired && CheckPassword() != 0) {
    common.FullScreen = true;
    return;
  }
  Resizing = True;
  for (int v = 1; v <= kViewCount; ++v) {
    StatusLED(v).SetVisible(False);
    PauseFeed(v).SetVisible(False);
  }
  if (common.FullScreen) EnterFullScreenMode();
  else ReturnToWindow();
  PlaceStatusLamps();
  Resizing = False;
}

// No caption, frame or controls: the panes alone cover the display rectangle, one pane or four
// quarters.
void Main::EnterFullScreenMode() {
  common.SavedWindowRect = FromQRect(WindowRect());
  const QRect display = ToQRect(GetDisplayRect(*this));
  SetCaption(QString());
  SetBorderStyle(forms::kBorderFixedDialog);
  SetStyle(Style() & ~(forms::WS_CAPTION | forms::WS_THICKFRAME));
  SetWindowRect(display);
  // Brought to the top and activated; a window still loading is shown by its start-up. The window
  // manager's resizes arrive while Resizing still holds, so that none of them asks for the password.
  if (Visible()) {
    BringToFront();
    AwaitWindowRect(display, kFrameWaitMs);
  }
  SetBorderStyle(forms::kBorderFixedDialog);
  common.FullScreen = true;

  PictureFrame.SetTop(0);
  ButtonFrame.SetVisible(False);
  // The panes are sized from the display rectangle, which the frameless window covers exactly; the
  // window system may report the window's own new size only later.
  if (!common.QuadView) {
    PictureFrame.SetWidth(forms::PixelsToTwipsX(display.width()));
    PictureFrame.SetHeight(forms::PixelsToTwipsY(display.height()));
    CurrentFeedBox(1).SetVisible(False);
    ViewSettingsButton(1).SetVisible(False);
  } else {
    QV_TR.SetVisible(False);
    QV_BL.SetVisible(False);
    QV_BR.SetVisible(False);
    // An odd pixel count gives each pane half a pixel more or less.
    PictureFrame.SetWidth(static_cast<Single>(display.width() / 2.0 * forms::TwipsPerPixelX()));
    PictureFrame.SetHeight(static_cast<Single>(display.height() / 2.0 * forms::TwipsPerPixelY()));
    QV_TR.SetWidth(PictureFrame.Width());
    QV_TR.SetHeight(PictureFrame.Height());
    QV_BL.SetWidth(QV_TR.Width());
    QV_BL.SetHeight(QV_TR.Height());
    QV_BR.SetWidth(QV_BL.Width());
    QV_BR.SetHeight(QV_BL.Height());
    QV_TR.SetTop(PictureFrame.Top());
    QV_TR.SetLeft(PictureFrame.Left() + PictureFrame.Width());
    QV_BL.SetTop(PictureFrame.Top() + PictureFrame.Height());
    QV_BL.SetLeft(PictureFrame.Left());
    QV_BR.SetTop(QV_BL.Top());
    QV_BR.SetLeft(QV_TR.Left());
    for (int v = 1; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetVisible(False);
      CurrentFeedBox(v).SetVisible(False);
      CycleButton(v).SetVisible(False);
    }
    QV_TR.SetVisible(True);
    QV_BL.SetVisible(True);
    QV_BR.SetVisible(True);
  }
  CycleButton(1).SetVisible(False);
}

// Caption, sizable frame, toolbar and layout come back at the zoomed pane size; the window returns
// to its old position (its size follows the layout). The pause mark the cycling key may have drawn
// goes; the cycling switches stay as that key left them.
void Main::ReturnToWindow() {
  const bool quad = common.QuadView;
  auto showQuadPanes = [this](bool visible) {
    QV_TR.SetVisible(forms::ToBoolean(visible));
    QV_BL.SetVisible(forms::ToBoolean(visible));
    QV_BR.SetVisible(forms::ToBoolean(visible));
  };
  if (quad) {
    showQuadPanes(false);
    for (int v = 1; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetVisible(False);
      CurrentFeedBox(v).SetVisible(False);
      PauseFeed(v).SetVisible(False);
    }
  }
  SetCaption(QString::fromLatin1(kMainTitle));
  SetBorderStyle(forms::kBorderSizable);
  SetWindowState(forms::kWindowNormal);
  // The window manager gives the frame back, and the toolkit the size from before full screen, only
  // later: the layout's size and the old place come after them.
  AwaitFrame(kFrameWaitMs);
  ButtonFrame.SetVisible(True);
  PictureFrame.SetTop(kPaneTop);
  SizePanes(common.ZoomFactor);
  LayoutViews(quad ? 1 : 0);
  common.FullScreen = false;
  CurrentFeedBox(1).SetVisible(True);
  ViewSettingsButton(1).SetVisible(True);
  CycleButton(1).SetVisible(True);
  PauseFeed(1).SetVisible(True);
  Move(forms::PixelsToTwipsX(common.SavedWindowRect.Left), forms::PixelsToTwipsY(common.SavedWindowRect.Top));
  if (quad) {
    LayoutViews(1);
    showQuadPanes(true);
    for (int v = 1; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetVisible(True);
      CurrentFeedBox(v).SetVisible(True);
      CycleButton(v).SetVisible(True);
      PauseFeed(v).SetVisible(True);
    }
  }
  const int marked = quad ? 2 : 1;
  if (HasSlot(marked)) CheckCall(FeedMultiplexer->SetDrawPause(common.ViewSlotID[marked], 0));
}

// The lamps stay hidden; they keep their places in the panes' bottom-right corners.
void Main::PlaceStatusLamps() {
  for (int v = 1; v <= kViewCount; ++v) {
    forms::Image& lamp = StatusLED(v);
    lamp.SetLeft(Pane(v).Left() + Pane(v).Width() - kLampInset * lamp.Width());
    lamp.SetTop(Pane(v).Top() + Pane(v).Height() - kLampInset * lamp.Height());
  }
}

}  // namespace viewer
