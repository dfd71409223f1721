#pragma once
// Window routines the viewer's windows share.

#include <QString>

#include "platform/forms/vb.h"

namespace viewer {

// Whether a loaded window has that name (compared without regard to case). Loads nothing.
bool IsFormLoaded(const QString& name);
// Brings the window with that handle to the front and shows it, restoring it when minimised. True
// when the window system was asked to make it the active window.
bool ForceForeground(forms::Long hWnd);

}  // namespace viewer
