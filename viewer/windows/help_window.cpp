#include "viewer/windows/help_window.h"

namespace viewer {

QString& HelpFile() {
  static QString file;
  return file;
}

// Hook for the Help window: the window is not built yet, so nothing opens.
void ShowHelpWindow() {}

}  // namespace viewer
