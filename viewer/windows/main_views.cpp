// The main window's per-view feed control: timed cycling, the per-view popup menus, the pause and
// cycling switches, the feed names under the panes, repaints and the keys of full screen.
//
// Hook: these handlers are wired to their controls and timers but do nothing yet; the per-view feed
// control fills them in.
#include "viewer/windows/main_window.h"

namespace viewer {

void Main::CycleTimer_Timer() {}
void Main::TidyTimer_Timer() {}
void Main::ViewSettingsButton_Click(forms::Integer) {}
void Main::MenuFeed_Click(forms::Integer) {}
void Main::MenuSettings_Click() {}
void Main::PauseFeed_Click(forms::Integer) {}
void Main::CycleButton_Click(forms::Integer) {}
void Main::EnableAudio_Click() {}
void Main::Pane_Paint(int) {}
void Main::Form_GotFocus() {}
void Main::Form_KeyUp(forms::Integer&, forms::Integer&) {}

}  // namespace viewer
