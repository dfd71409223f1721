// The registry file shared by the processes of one user (internal to the registry stand-in).
#pragma once

#include <functional>
#include <string>

#include "platform/registry/tree.h"

namespace registry {

// ROVOVEZ_REGISTRY_FILE, else $XDG_CONFIG_HOME/rovovez/registry.txt, else $HOME/.config/...;
// "" when neither names a full path (Read and Write then fail with ERROR_REGISTRY_IO_FAILED).
std::string FilePath();

// Runs `reader` on the current content (re-read first when the file changed on disk).
// ERROR_REGISTRY_CORRUPT / ERROR_REGISTRY_IO_FAILED with the reason in LastProblem().
LONG Read(const std::function<LONG(const Tree&)>& reader);
// Runs `writer` on a copy of the current content under the file's exclusive lock and, when it
// succeeds and changed something, replaces the file atomically with the result.
LONG Write(const std::function<LONG(Tree&)>& writer);

// Runs `steps` as one change of the file: the Read and Write calls they make on this thread see
// each other's effects, and reach the file together when `steps` returns ERROR_SUCCESS, or not
// at all. Other threads and processes wait meanwhile. Nested transactions join the outer one.
LONG Transact(const std::function<LONG()>& steps);

std::string& LastProblem();

}  // namespace registry
