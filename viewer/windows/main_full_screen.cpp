// The main window's full screen: entering it over the display (or half of it) and leaving it behind
// the password gate.
//
// Hook: the full-screen box and the panes' double clicks are wired here but do nothing yet; full
// screen fills them in.
#include "viewer/windows/main_window.h"

namespace viewer {

void Main::Check1_Click() {}
void Main::Pane_DblClick(int) {}
void Main::ApplyFullScreen() {}

}  // namespace viewer
