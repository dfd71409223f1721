// The main window's per-view feed control: timed cycling, the per-view popup menus, the pause and
// cycling switches, the feed names under the panes, repaints and the keys of full screen.
#include <algorithm>

#include "platform/forms/screen.h"
#include "viewer/windows/feed_source.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/view_settings_dialog.h"

namespace viewer {

using forms::Integer;
using forms::Long;

namespace {

// Windows virtual-key codes of the full-screen commands.
constexpr Integer kKeyEscape = 27;
constexpr Integer kKeyP = 80;
constexpr Integer kKeyPause = 19;
constexpr Integer kKeySpace = 32;
constexpr Integer kKeyKeypadPlus = 107;
constexpr Integer kKeyKeypadMinus = 109;

constexpr Integer kHourglassPointer = 11;
constexpr Integer kDefaultPointer = 0;

// The multiplexer's Booleans are 32 bits wide: -1 or 0.
LONG AsLongBool(bool on) { return on ? -1 : 0; }

// A flag that follows a box: its stored bits stay as they are while it already agrees, so a value read
// from the settings file is written back unchanged.
void Follow(Bool16& flag, bool on) {
  if (bool(flag) != on) flag = on;
}

// The hourglass over the whole screen while a feed's source is being changed.
class HourglassPointer {
 public:
  HourglassPointer() { forms::SetScreenMousePointer(kHourglassPointer); }
  ~HourglassPointer() { forms::SetScreenMousePointer(kDefaultPointer); }
  HourglassPointer(const HourglassPointer&) = delete;
  HourglassPointer& operator=(const HourglassPointer&) = delete;
};

}  // namespace

bool Main::HasSlot(int view) const { return common.ViewSlotID[view] < NoSlot && FeedMultiplexer != nullptr; }

// Only views the operator is not working on, with a list to cycle through, take timed and keyboard
// steps. A view without a slot still steps: the multiplexer ignores its NoSlot.
bool Main::EligibleForStep(int view) const {
  return PauseFeed(view).Value() == 0 && common.CycleEnabled[view] && common.ViewFeedCount[view] >= 2 &&
         ConfigView != view;
}

// The view's slot fetches the entry at its (just moved) position; its name follows the first grab.
void Main::StepView(int view) {
  if (!FeedMultiplexer) return;
  FeedSource source(CurrentEntry(view).URL);
  CheckCall(FeedMultiplexer->ChangeFeedSource(source.get(), common.ViewSlotID[view]));
  CaptionPending[view] = true;
}

// ---- the timers ----

void Main::CycleTimer_Timer() {
  // Setting the interval restarts the countdown, so a changed cycle setting counts from this tick.
  CycleTimer.SetInterval(std::max<Long>(0, Long{common.CycleInterval} * 1000));
  const int last = common.QuadView ? kViewCount : 1;
  for (int v = 1; v <= last; ++v) {
    if (!EligibleForStep(v)) continue;
    Integer& position = common.CurrentPos[v];
    position = position + 1 > common.ViewFeedCount[v] ? Integer{1} : static_cast<Integer>(position + 1);
    StepView(v);
  }
}

void Main::StepViewsBack() {
  const int last = common.QuadView ? kViewCount : 1;
  for (int v = 1; v <= last; ++v) {
    if (!EligibleForStep(v)) continue;
    Integer& position = common.CurrentPos[v];
    position = position - 1 < 1 ? common.ViewFeedCount[v] : static_cast<Integer>(position - 1);
    StepView(v);
  }
}

// The name under a pane changes once the slot has grabbed from its new source. A pending view keeps
// being written while its slot reports a grab; a new source's grab clears that report until it comes.
void Main::TidyTimer_Timer() {
  if (AppLoaded && FeedMultiplexer) CheckCall(FeedMultiplexer->Tidy());
  for (int v = 1; v <= kViewCount; ++v) {
    if (!CaptionPending[v] || !HasSlot(v)) continue;
    LONG grabbed = 0;
    CheckCall(FeedMultiplexer->get_GrabDone(common.ViewSlotID[v], &grabbed));
    if (grabbed != 0) CurrentFeedBox(v).SetCaption(CurrentEntry(v).Name);
  }
}

// ---- the popup menu ----

// The menu holds "Settings", a separator and the view's feeds, loaded for this popup only. While it
// is open (and the view dialog it may open), ConfigView keeps the view out of cycling.
void Main::ViewSettingsButton_Click(Integer index) {
  ConfigView = index;
  const Integer loaded = std::max<Integer>(0, common.ViewFeedCount[index]);
  for (Integer i = 1; i <= loaded; ++i) {
    forms::Menu& item = MenuFeed.Load(i);
    item.SetCaption(common.ViewFeeds(index, i).Name);
    item.SetVisible(forms::True);
  }
  PopupMenu(RootMenu);
  // The items loaded above, also when the dialog has changed the view's list meanwhile.
  for (Integer i = 1; i <= loaded; ++i) MenuFeed.Unload(i);
  ConfigView = 0;
}

// The view goes on cycling from the chosen feed; the timer keeps its countdown.
void Main::MenuFeed_Click(Integer index) {
  const Integer v = ConfigView;
  common.CurrentPos[v] = index;
  FeedSource source(CurrentEntry(v).URL);
  HourglassPointer hourglass;
  CaptionPending[v] = true;
  CheckCall(FeedMultiplexer->ChangeFeedSource(source.get(), common.ViewSlotID[v]));
}

// Confirmed or not, the view's source and interval are set again afterwards (the slot reconnects).
// A view whose label is empty (its list was empty) starts at the last entry, the one added last.
void Main::MenuSettings_Click() {
  RunViewSettingsDialog(*this, ConfigView);
  const Integer v = ConfigView;
  const bool labelWasEmpty = CurrentFeedBox(v).Caption().isEmpty();
  const Integer count = common.ViewFeedCount[v];
  if (count < 1) {
    FeedSource empty{QString()};
    CheckCall(FeedMultiplexer->ChangeFeedSource(empty.get(), common.ViewSlotID[v]));
    CurrentFeedBox(v).SetCaption(QString());
  } else {
    if (common.CurrentPos[v] > count || labelWasEmpty) common.CurrentPos[v] = count;
    FeedSource source(CurrentEntry(v).URL);
    CheckCall(FeedMultiplexer->ChangeFeedSource(source.get(), common.ViewSlotID[v]));
    CheckCall(FeedMultiplexer->ChangeFeedInterval(common.ViewSlotID[v], common.ViewInterval[v]));
    CaptionPending[v] = true;
  }
  ConfigView = 0;
  for (int view = 1; view <= kViewCount; ++view) {
    if (HasSlot(view)) CheckCall(FeedMultiplexer->ForceRefresh(common.ViewSlotID[view]));
  }
}

// ---- the per-view switches ----

void Main::PauseFeed_Click(Integer index) {
  if (HasSlot(index)) {
    CheckCall(FeedMultiplexer->SetFeedPaused(common.ViewSlotID[index], AsLongBool(PauseFeed(index).Value() == 1)));
  }
}

void Main::CycleButton_Click(Integer index) { Follow(common.CycleEnabled[index], CycleButton(index).Value() > 0); }

// The box is never shown; only the window's mirroring of the option changes it.
void Main::EnableAudio_Click() { Follow(common.AudioAlarm, EnableAudio.Value() > 0); }

// ---- repaints ----

void Main::Pane_Paint(int view) {
  if (HasSlot(view)) CheckCall(FeedMultiplexer->ForceRefresh(common.ViewSlotID[view]));
}

void Main::Form_GotFocus() {
  for (int v = 1; v <= kViewCount; ++v) Pane_Paint(v);
}

// ---- the keys of full screen ----

// Outside full screen the keys belong to the window's controls. A held key raises one KeyUp, at its
// release, so it acts once.
void Main::Form_KeyUp(Integer& keyCode, Integer&) {
  if (!common.FullScreen) return;
  switch (keyCode) {
    case kKeyEscape: LeaveFullScreenByEscape(); break;
    case kKeyP:
    case kKeyPause:
    case kKeySpace: ToggleCyclingAndPauseMark(); break;
    case kKeyKeypadPlus: CycleTimer_Timer(); break;
    case kKeyKeypadMinus: StepViewsBack(); break;
    default: break;
  }
}

// The Escape that closed the password prompt reaches this window too: the prompt leaves one Escape
// to ignore.
void Main::LeaveFullScreenByEscape() {
  if (common.PasswordDialogOpen) return;
  if (common.EscapeIgnoreCount > 0) {
    --common.EscapeIgnoreCount;
    return;
  }
  common.FullScreen = false;
  ApplyFullScreen();
  if (!common.FullScreen) Check1.SetValue(0);
}

// Switches cycling off for every view when any view cycles, else on for all, and marks the pane in the
// top-right quarter of the screen (view 2 in quad view, else view 1) while cycling is off.
void Main::ToggleCyclingAndPauseMark() {
  bool anyOn = false;
  for (int v = 1; v <= kViewCount; ++v) anyOn = anyOn || common.CycleEnabled[v];
  for (int v = 1; v <= kViewCount; ++v) {
    common.CycleEnabled[v] = !anyOn;
    CycleButton(v).SetValue(anyOn ? 0 : 1);
  }
  const int marked = common.QuadView ? 2 : 1;
  if (HasSlot(marked)) CheckCall(FeedMultiplexer->SetDrawPause(common.ViewSlotID[marked], AsLongBool(anyOn)));
}

}  // namespace viewer
