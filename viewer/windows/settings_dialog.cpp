#include "viewer/windows/settings_dialog.h"

namespace viewer {

// Hook for the Settings dialog: the dialog is not built yet, so nothing opens.
void RunSettingsDialog(Main&, forms::Integer) {}

}  // namespace viewer
