// Whether a file may hold this user's code or settings (internal to the platform stand-ins): the
// module loader and the registry refuse what another local user could have put there or could
// still change.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kernel {

// "" when the entry `path`, examined as `st` (lstat or fstat), belongs to this user or to root and
// nobody else can write it; else why not ("the folder /x is writable by others"). Writable by its
// group is fine when the group is its owner's own (the usual one-user group), and so is a folder
// with the sticky bit such as /tmp, where others may add entries but not replace ours.
std::string WhyUntrusted(const std::string& path, const struct stat& st);
// The same for the absolute `path` and every folder above it, each examined without following
// a symbolic link (a resolved path has none).
std::string WhyUntrustedPath(const std::string& path);

}  // namespace kernel
