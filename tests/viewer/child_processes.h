#pragma once
// Child processes of the real-display checks: starting programs, waiting for them, and a display of
// their own (Xvfb on a free display number).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace viewer_test {

// Starts the program (looked up on PATH) with the process's environment; its standard output goes
// to /dev/null unless `keepFd` is given (a descriptor the child needs, such as Xvfb's -displayfd).
// -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1);
// Waits for the child, running Qt's events meanwhile; its exit code, or nothing when it did not end
// in time or ended by a signal (which is reported).
std::optional<int> WaitFor(pid_t pid, int timeoutMs);
// Runs the program to its end; true when it ended with exit code 0 within 30 s.
bool Run(const std::vector<std::string>& args);
// Ends the child (SIGTERM, then SIGKILL), without running Qt's events: the display may be going away.
void Stop(pid_t pid);
// Starts Xvfb on a free display; its number, or -1.
int StartXvfb(pid_t& pid);
// A fresh folder /tmp/PREFIX-XXXXXX (empty path when it cannot be made) that the process and its
// children take as their home: the XDG config and runtime folders and the registry file lie in it,
// the program's folder is `programFolder`, and Qt draws on X (the caller then sets DISPLAY).
std::filesystem::path MakeScratchHome(const std::string& prefix, const std::string& programFolder);

}  // namespace viewer_test
