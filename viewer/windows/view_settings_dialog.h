#pragma once
// The view feed-list dialog's entry point for the main window.

namespace viewer {

class Main;

// Loads the view feed-list dialog anew for `view`, shows it modal and unloads it.
void RunViewSettingsDialog(Main& main, int view);

}  // namespace viewer
