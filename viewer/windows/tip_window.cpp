#include "viewer/windows/tip_window.h"

namespace viewer {

// Hook for the tip window: the window is not built yet, so nothing opens.
void ShowTipWindow() {}

}  // namespace viewer
