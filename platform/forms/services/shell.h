#pragma once
// The shell's "Open" for addresses: a web page in the user's browser, a "mailto:" address in the user's
// mail program. Only http, https and mailto addresses are handed on; anything else (a local path, a
// file: or script address) is refused, so a stored address can never start a program or open a file.
// Tests replace the opener (SetShellOpener / ScopedShellOpener) to observe what would be opened.

#include <functional>
#include <string>
#include <string_view>

class QUrl;

#include "platform/forms/services/scoped_hook.h"

namespace forms {

using ShellOpener = std::function<bool(const QUrl&)>;

// Opens the address; false when it was refused or the opener failed. An empty address opens nothing.
bool ShellOpen(std::string_view address);

// Replaces the opener (QDesktopServices by default; an empty one restores it); returns the old one.
ShellOpener SetShellOpener(ShellOpener opener);

using ScopedShellOpener = ScopedHook<ShellOpener, &SetShellOpener>;

}  // namespace forms
