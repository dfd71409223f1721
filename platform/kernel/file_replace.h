// Replacing a file of this user's in one step (internal to the platform stand-ins and the viewer's
// own files): the registry, the viewer's settings file and the files of the feed-list acquisition.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace kernel {

// Writes `data` to a new file "<path>.tmp.<pid>.XXXXXX" beside `path` (a name nobody can foresee,
// created only where nothing has that name yet, so no symbolic link is followed; mode 0600),
// flushes it and renames it over `path`, so that a reader sees either the old or the new file
// whole. The rename is flushed too. On failure the old file stays as it was, no temporary file is
// left, and `problem` says what failed. `written`, when given, receives the new file's status.
// The temporaries that writers no longer running left beside `path` are removed first.
bool ReplaceFileContents(const std::string& path, std::string_view data, std::string& problem,
                         struct stat* written = nullptr);

// Removes "<path>.tmp.<pid>[.<anything>]" files of processes that no longer run. Files of live
// processes (or of a process id now taken by another), and anything that is no plain file of
// this user, are left alone.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace kernel
