#pragma once
// The Help window's entry point for the main window, and the program's help file.

#include <QString>

namespace viewer {

// The program's help file: set at start-up to the program's folder followed by "Help/Rovovez.chm".
QString& HelpFile();

// Shows the Help window modeless.
void ShowHelpWindow();

}  // namespace viewer
