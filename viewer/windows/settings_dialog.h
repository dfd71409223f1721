#pragma once
// The Settings dialog's entry point for the main window.

#include "platform/forms/vb.h"

namespace viewer {

class Main;

// Loads the Settings dialog anew, shows it modal on `page` of its tab control (0 for the page it
// opens on), and unloads it.
void RunSettingsDialog(Main& main, forms::Integer page = 0);

}  // namespace viewer
