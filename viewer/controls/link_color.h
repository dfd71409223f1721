#pragma once
// The user's link colour: the per-user registry value "Anchor Color" (text "red,green,blue") under
// HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\Settings, the place the desktop keeps it.
// Blue when the value is missing, unreadable, has fewer than three parts or a part that is no
// colour component.

#include "platform/forms/vb.h"

namespace viewer {

inline constexpr char kLinkColorKey[] = "Software\\Microsoft\\Internet Explorer\\Settings";
inline constexpr char kLinkColorValue[] = "Anchor Color";

forms::Long UserLinkColor();

}  // namespace viewer
