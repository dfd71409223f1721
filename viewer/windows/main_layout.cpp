// The main window's single and quad layouts and the zoom of its panes.
#include "platform/forms/twips.h"
#include "viewer/windows/feed_source.h"
#include "viewer/windows/main_window.h"

namespace viewer {

using forms::False;
using forms::Integer;
using forms::Long;
using forms::Single;
using forms::True;

namespace {

// The panes are 4:3. At 15 twips per pixel, used in the examples below, factor 1 is 5760 by 4320
// twips.
constexpr int kBasePaneWidth = 384;    // pixels at zoom factor 1
constexpr int kBasePaneHeight = 288;   // pixels at zoom factor 1
constexpr Single kMinimumWidth = 3900;     // twips: the window is never narrower
constexpr Integer kNarrowThreshold = 3388;  // twips: below it the button rows take the narrow places
constexpr Single kRightMargin = 96;         // twips
constexpr Single kNarrowColumnGap = 64;     // twips
constexpr Single kQuadExtraHeight = 32;     // twips
constexpr Single kLampInset = 1.5;          // lamp sizes in from the pane's bottom-right corner
constexpr Long kZoomSizeLimit = 32767;      // twips
constexpr Long kZoomWidthAllowance = 128;   // twips
constexpr Long kZoomHeightAllowance = 768;  // twips
constexpr Long kSmallestPaneHeight = 768;   // twips

enum ZoomIndex : Integer { kZoomOut = 0, kNoZoom = 1, kZoomIn = 2 };

Single PaneWidthAt(double factor) { return static_cast<Single>(factor * kBasePaneWidth * forms::TwipsPerPixelX()); }
Single PaneHeightAt(double factor) { return static_cast<Single>(factor * kBasePaneHeight * forms::TwipsPerPixelY()); }

// Whether panes of that factor, `across` side by side and down, fit the layout's arithmetic.
bool ZoomFits(double factor, int across) {
  // One pane is rounded to whole twips, then multiplied. Two across at factor 2 need 2 * 11520 +
  // 128 = 23168 twips and fit; at factor 4 they need 46208 and do not, while a single pane (23168)
  // does.
  const Long width = forms::CLng(factor * kBasePaneWidth * forms::TwipsPerPixelX()) * across;
  const Long height = forms::CLng(factor * kBasePaneHeight * forms::TwipsPerPixelY()) * across;
  return width + kZoomWidthAllowance <= kZoomSizeLimit && height + kZoomHeightAllowance <= kZoomSizeLimit;
}

}  // namespace

// Every pane takes the size of the given zoom factor; view 1's pane first, the others each from the
// one before.
void Main::SizePanes(double factor) {
  // Only sizes change here; the callers run LayoutViews next to move panes and controls to match.
  PictureFrame.SetWidth(PaneWidthAt(factor));
  QV_TR.SetWidth(PictureFrame.Width());
  QV_BL.SetWidth(QV_TR.Width());
  QV_BR.SetWidth(QV_BL.Width());
  PictureFrame.SetHeight(PaneHeightAt(factor));
  QV_TR.SetHeight(PictureFrame.Height());
  QV_BL.SetHeight(QV_TR.Height());
  QV_BR.SetHeight(QV_BL.Height());
}

// Places everything from view 1's pane, whose place and size must already be set: 1 lays out four
// views, 0 just the first. It also creates or deletes the feeds of views 2 to 4 and sets
// common.QuadView, so it switches the mode as well as arranging it. The window is sized before the
// button rows, because these read its new width.
void Main::LayoutViews(const Integer& Mode) {
  CurrentFeedBox(1).SetTop(PictureFrame.Top() + PictureFrame.Height());
  CycleButton(1).SetTop(CurrentFeedBox(1).Top());
  // What the frame and caption add to the client area; SetSize takes outer sizes, so both are
  // added back below.
  const Single border = Width() - ScaleWidth();
  const Single borderHeight = Height() - ScaleHeight();

  if (Mode == 1) {
    // While Resizing is set the caller has hidden these panes and shows them itself once the
    // layout is done.
    if (!Resizing) {
      QV_TR.SetVisible(True);
      QV_BL.SetVisible(True);
      QV_BR.SetVisible(True);
    }
    QV_TR.Move(PictureFrame.Left() + PictureFrame.Width(), PictureFrame.Top(), PictureFrame.Width(),
               PictureFrame.Height());
    QV_BL.Move(PictureFrame.Left(), PictureFrame.Top() + PictureFrame.Height() + CurrentFeedBox(3).Height(),
               QV_TR.Width(), QV_TR.Height());
    QV_BR.Move(QV_TR.Left(), QV_BL.Top(), QV_BL.Width(), QV_BL.Height());
    for (int v = 2; v <= kViewCount; ++v) {
      CurrentFeedBox(v).SetVisible(True);
      CurrentFeedBox(v).SetLeft(Pane(v).Left());
      CurrentFeedBox(v).SetTop(Pane(v).Top() + Pane(v).Height());
    }
    for (int v = 2; v <= kViewCount; ++v) {
      CurrentFeedBox(v).SetWidth(Pane(v).Width() -
                                 (ViewSettingsButton(v).Width() + CycleButton(v).Width() + PauseFeed(v).Width()));
    }
    for (int v = 2; v <= kViewCount; ++v) {
      CycleButton(v).SetTop(CurrentFeedBox(v).Top());
      CycleButton(v).SetVisible(True);
    }
    for (int v = 2; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetVisible(True);
      PauseFeed(v).SetVisible(True);
    }
    for (int v = 2; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetLeft(Pane(v).Left() + Pane(v).Width() - ViewSettingsButton(v).Width());
      ViewSettingsButton(v).SetTop(CurrentFeedBox(v).Top());
    }
    // Width and height in one step, so that the window sees one change of size.
    const Integer wide = forms::CInt(border + QV_TR.Width() + PictureFrame.Width());
    const Single height = PictureFrame.Height() + ButtonFrame.Height() + CurrentFeedBox(1).Height() +
                          QV_BL.Height() + CurrentFeedBox(3).Height() + borderHeight + kQuadExtraHeight;
    SetSize(wide >= kMinimumWidth ? static_cast<Single>(wide) : kMinimumWidth, height);

    // Feeds are created only when none of the three views has one, so a zoom or a return from full
    // screen in quad view keeps the running feeds.
    if (common.ViewSlotID[2] == NoSlot && common.ViewSlotID[3] == NoSlot && common.ViewSlotID[4] == NoSlot) {
      for (int v = 2; v <= kViewCount; ++v) {
        FeedSource source(CurrentEntry(v).URL);
        SHORT slot = common.ViewSlotID[v];
        // -1 and 0 are COM's true and false. CheckCall throws on failure, so the slot number is
        // stored only after a successful call.
        CheckCall(FeedMultiplexer->CreateFeed(source.get(), &slot, static_cast<LONG>(Pane(v).hWnd()),
                                              common.ViewInterval[v], PauseFeed(v).Value() == 1 ? -1 : 0));
        common.ViewSlotID[v] = slot;
        CheckCall(FeedMultiplexer->SetMaintainAspectRatio(slot, common.MaintainAspect[v] ? -1 : 0));
      }
      for (int v = 2; v <= kViewCount; ++v) CurrentFeedBox(v).SetCaption(CurrentEntry(v).Name);
    }
    common.QuadView = true;
  } else {
    QV_TR.SetVisible(False);
    QV_BL.SetVisible(False);
    QV_BR.SetVisible(False);
    for (int v = 2; v <= kViewCount; ++v) CurrentFeedBox(v).SetVisible(False);
    for (int v = 2; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetVisible(False);
      PauseFeed(v).SetVisible(False);
    }
    const Single height = borderHeight + CurrentFeedBox(1).Top() + CurrentFeedBox(1).Height();
    const Integer wide = forms::CInt(border + PictureFrame.Width());
    SetSize(wide >= kMinimumWidth ? static_cast<Single>(wide) : kMinimumWidth, height);
    for (int v = 2; v <= kViewCount; ++v) CycleButton(v).SetVisible(False);

    // A number below NoSlot is a slot in use. View 1's feed is left alone, and resetting the
    // others to NoSlot lets the next switch to quad view create their feeds afresh.
    if (common.ViewSlotID[2] < NoSlot && common.ViewSlotID[3] < NoSlot && common.ViewSlotID[4] < NoSlot) {
      for (int v = 2; v <= kViewCount; ++v) {
        CheckCall(FeedMultiplexer->DeleteFeed(common.ViewSlotID[v]));
        common.ViewSlotID[v] = NoSlot;
      }
    }
    common.QuadView = false;
  }

  // The button rows: under wide panes each view's buttons end at its pane's right edge; under
  // narrow ones they are placed from the window's width.
  const Integer x = forms::CInt(PictureFrame.Width() - (ViewSettingsButton(1).Width() + CycleButton(1).Width()));
  const bool wide = x >= kNarrowThreshold;
  const Single buttons = ViewSettingsButton(1).Width() + CycleButton(1).Width() + kRightMargin;
  if (Mode == 0) {
    CycleButton(1).SetLeft(wide ? PictureFrame.Left() + x : Width() - buttons);
  } else {
    if (wide) {
      CycleButton(1).SetLeft(PictureFrame.Left() + x);
      CycleButton(2).SetLeft(QV_TR.Left() + x);
      CycleButton(3).SetLeft(PictureFrame.Left() + x);
      CycleButton(4).SetLeft(QV_BR.Left() + x);
    } else {
      CycleButton(1).SetLeft(Width() / 2 - buttons);
      CycleButton(3).SetLeft(CycleButton(1).Left());
      CycleButton(2).SetLeft(Width() - buttons);
      CycleButton(4).SetLeft(CycleButton(2).Left());
    }
    for (int v = 2; v <= kViewCount; ++v) {
      PauseFeed(v).SetLeft(CycleButton(v).Left() - PauseFeed(v).Width());
      PauseFeed(v).SetVisible(True);
    }
    for (int v = 2; v <= kViewCount; ++v) PauseFeed(v).SetTop(CurrentFeedBox(v).Top());
    for (int v = 1; v <= kViewCount; ++v) {
      ViewSettingsButton(v).SetLeft(CycleButton(v).Left() + CycleButton(v).Width());
    }
    for (int v = 2; v <= kViewCount; ++v) CurrentFeedBox(v).SetWidth(CycleButton(v).Left() - CurrentFeedBox(v).Left());
    const Single gap = wide ? 0 : kNarrowColumnGap;
    // Under wide panes view 1's settings button ends at its pane's right edge, so the right column
    // keeps its place; under narrow ones the column, panes included, moves to start 64 twips after
    // that button.
    CurrentFeedBox(2).SetLeft(ViewSettingsButton(1).Left() + ViewSettingsButton(1).Width() + gap);
    CurrentFeedBox(4).SetLeft(ViewSettingsButton(3).Left() + ViewSettingsButton(3).Width() + gap);
    QV_TR.SetLeft(CurrentFeedBox(2).Left());
    QV_BR.SetLeft(CurrentFeedBox(4).Left());
  }

  // View 1's other controls are placed from its cycle button, and the box takes the width left of
  // the pause button, so the cycle button must already be in place.
  ViewSettingsButton(1).SetTop(CurrentFeedBox(1).Top());
  ViewSettingsButton(1).SetLeft(CycleButton(1).Left() + CycleButton(1).Width());
  PauseFeed(1).SetTop(CurrentFeedBox(1).Top());
  PauseFeed(1).SetLeft(CycleButton(1).Left() - PauseFeed(1).Width());
  PauseFeed(1).SetVisible(True);
  CurrentFeedBox(1).SetWidth(PauseFeed(1).Left() - CurrentFeedBox(1).Left());

  for (int v = 1; v <= kViewCount; ++v) StatusLED(v).SetVisible(False);
  // Placed last, as the right-hand panes may just have moved. In a pane ending at 5760 a lamp 240
  // wide gets left 5760 - 360 = 5400, which leaves 120 twips beside it.
  for (int v = 1; v <= kViewCount; ++v) {
    forms::Image& lamp = StatusLED(v);
    lamp.SetLeft(Pane(v).Left() + Pane(v).Width() - kLampInset * lamp.Width());
    lamp.SetTop(Pane(v).Top() + Pane(v).Height() - kLampInset * lamp.Height());
  }

  ButtonFrame.SetWidth(Width() - kRightMargin);
}

// Quad view cannot hold panes larger than its arithmetic allows: switching to it at such a factor
// first lowers the factor to the largest one it accepts.
void Main::QuadViewEnable_Click() {
  const Integer mode = QuadViewEnable.Value() == 1 ? 1 : 0;
  // A factor of 4, which a single view can hold, halves once to 2. Zooming in is enabled again
  // because it may have been switched off at the larger factor.
  if (mode == 1 && !ZoomFits(common.ZoomFactor, 2)) {
    while (!ZoomFits(common.ZoomFactor, 2)) common.ZoomFactor /= 2;
    SizePanes(common.ZoomFactor);
    ZoomButton(kZoomIn).SetEnabled(True);
    ZoomButton(kNoZoom).SetEnabled(forms::ToBoolean(common.ZoomFactor != 1.0));
  }
  LayoutViews(QuadViewEnable.Value());
}

// The new factor is tried first and put back if it does not fit, as when quad view goes from 2 to
// 4; sizes and layout change only after that check. The last switch then turns off a button whose
// next step would go too far.
void Main::ZoomButton_Click(Integer index) {
  const double before = common.ZoomFactor;
  switch (index) {
    case kZoomOut:
      common.ZoomFactor = common.ZoomFactor / 2;
      ZoomButton(kNoZoom).SetEnabled(True);
      ZoomButton(kZoomIn).SetEnabled(True);
      break;
    case kNoZoom:
      common.ZoomFactor = 1.0;
      ZoomButton(kNoZoom).SetEnabled(False);
      break;
    case kZoomIn:
      common.ZoomFactor = common.ZoomFactor * 2;
      ZoomButton(kNoZoom).SetEnabled(True);
      ZoomButton(kZoomOut).SetEnabled(True);
      break;
    default:
      break;
  }
  const bool quad = common.QuadView;
  auto showQuadPanes = [this](bool visible) {
    QV_TR.SetVisible(forms::ToBoolean(visible));
    QV_BL.SetVisible(forms::ToBoolean(visible));
    QV_BR.SetVisible(forms::ToBoolean(visible));
  };
  if (quad) showQuadPanes(false);

  if (!ZoomFits(common.ZoomFactor, quad ? 2 : 1)) {
    common.ZoomFactor = before;
    if (quad) showQuadPanes(true);
    return;
  }
  SizePanes(common.ZoomFactor);

  Resizing = True;
  LayoutViews(quad ? 1 : 0);
  Resizing = False;
  if (quad) showQuadPanes(true);

  switch (index) {
    case kZoomIn:
      // Looks one step ahead for one pane: at factor 4 the next would be 46080 twips wide, so the
      // button goes off. Quad view's tighter limit is left to ZoomFits above.
      if (forms::CLng(common.ZoomFactor * 2 * kBasePaneWidth * forms::TwipsPerPixelX()) > kZoomSizeLimit ||
          forms::CLng(common.ZoomFactor * 2 * kBasePaneHeight * forms::TwipsPerPixelY()) > kZoomSizeLimit) {
        ZoomButton(kZoomIn).SetEnabled(False);
        ZoomButton(kNoZoom).SetEnabled(True);
      }
      break;
    case kNoZoom:
      ZoomButton(kZoomOut).SetEnabled(True);
      ZoomButton(kNoZoom).SetEnabled(False);
      ZoomButton(kZoomIn).SetEnabled(True);
      break;
    case kZoomOut:
      // At 0.25 the next step would give a pane 540 twips high, under 768, so the button goes off;
      // at 0.5 it would be 1080.
      if (forms::CLng(common.ZoomFactor / 2 * kBasePaneHeight * forms::TwipsPerPixelY()) < kSmallestPaneHeight) {
        ZoomButton(kZoomOut).SetEnabled(False);
        ZoomButton(kNoZoom).SetEnabled(True);
      }
      break;
    default:
      break;
  }
}

// The first tick switches the timer off, so it ticks once each time it is enabled.
void Main::UnZoomTimer_Timer() { UnZoomTimer.SetEnabled(False); }

}  // namespace viewer
