#pragma once
// The per-user folder of the files the viewer writes: the settings file and the feed-list
// acquisition's temporary files. The program's own folder may not be writable, and these files hold
// camera passwords, so they live in $XDG_CONFIG_HOME/rovovez/ (~/.config/rovovez/ when that is unset
// or not an absolute path), made readable by the user only.

#include <filesystem>
#include <string>

namespace viewer {

// The folder, created (mode 0700) when missing. Creation failures are not reported here: the writes
// into the folder fail and report then.
std::filesystem::path UserFolder();

// Makes `folder` fit to hold this user's files: when it is the user's own and open to more than
// the user (wider than 0700), it is narrowed to 0700; then it and every folder above it must pass
// the trust check the registry uses (kernel::WhyUntrustedPath: owned by the user or root, writable
// by nobody else). "" when it may be used; else why not, naming the path, for the user.
std::string SecureUserFolder(const std::filesystem::path& folder);

}  // namespace viewer
