#pragma once
// The tip of the day's entry point for the main window's start-up.

namespace viewer {

// Loads the tip window and shows it modeless.
void ShowTipWindow();

}  // namespace viewer
