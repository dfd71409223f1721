#pragma once
// Where the main window goes at start-up: the rectangle the settings file stored, when it still
// lies on a monitor. The stored numbers are whatever the file holds, so the arithmetic on them is
// done in 64 bits; a rectangle whose size no window can have is not taken.

#include <QRect>
#include <optional>
#include <vector>

#include "viewer/state/common.h"

namespace viewer {

// The stored rectangle (Right and Bottom exclusive, as the file keeps them) as a window rectangle,
// when it has a size of at least one pixel that fits a window's and overlaps one of `monitors`;
// nothing otherwise.
std::optional<QRect> StoredPlace(const WindowRect& stored, const std::vector<QRect>& monitors);

}  // namespace viewer
