// The image source's trace hook. It records nothing: the texts mark the steps a developer may
// want to follow. It is never handed a URL, a user name or a password, and whatever is put behind
// it must keep it that way.
#pragma once

#include "platform/base/wintypes.h"

inline void LogMessage(const char* /*text*/, LONG /*value*/) {}
