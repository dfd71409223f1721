#pragma once
// The per-user folder of the files the viewer writes: the settings file and the feed-list
// acquisition's temporary files. The program's own folder may not be writable, and these files hold
// camera passwords, so they live in $XDG_CONFIG_HOME/rovovez/ (~/.config/rovovez/ when that is unset
// or not an absolute path), made readable by the user only.

#include <filesystem>

namespace viewer {

// The folder, created (mode 0700) when missing. Creation failures are not reported here: the writes
// into the folder fail and report then.
std::filesystem::path UserFolder();

}  // namespace viewer
