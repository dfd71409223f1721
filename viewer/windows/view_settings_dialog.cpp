#include "viewer/windows/view_settings_dialog.h"

namespace viewer {

// Hook for the view feed-list dialog: the dialog is not built yet, so nothing opens.
void RunViewSettingsDialog(Main&, int) {}

}  // namespace viewer
