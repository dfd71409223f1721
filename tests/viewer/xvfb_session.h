#pragma once
// What the tests of the real program under Xvfb share: child processes started and waited for, a
// display of their own (Xvfb -displayfd with openbox), a temporary home for the program (its own
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and component registry) and checks that report as they go.
//
//   xvfb_test::Session session;             // Xvfb, openbox, the environment; QGuiApplication after it
//   if (!session.Started()) return 1;
//   xvfb_test::Check(session.RegisterComponents(), "the components are registered");
//   ...
//   return session.Finish();                // ends openbox and Xvfb; never returns

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xvfb_test {

// Reports one check on stderr ("ok: ..." or "FAILED: ..."); a failed check fails the test.
void Check(bool ok, const std::string& what);
bool AnyCheckFailed();

// Starts a program found on PATH (or by path), its stdout to /dev/null unless keepFd is given (which
// the child then inherits). The child's id, or -1.
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1);
// Waits for the child while Qt's events run; its exit code, or nothing when it did not end in time or
// ended by a signal.
std::optional<int> WaitFor(pid_t pid, int timeoutMs);
// Runs a program to its end (30 s at most); true on exit code 0.
bool Run(const std::vector<std::string>& args);
// Ends a child: SIGTERM, then SIGKILL after 3 s. Runs no Qt events (the display may be going away).
void Stop(pid_t pid);

// The program's folder (build/bin).
std::string ProgramFolder();

class Session {
 public:
  // Makes the temporary home and sets the environment the program reads, starts Xvfb on a free
  // display with openbox on it and points DISPLAY there. Create the QGuiApplication after this.
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Started() const { return display_ >= 0; }
  const std::filesystem::path& Home() const { return home_; }
  // Registers the image source and the multiplexer in the session's registry with regsvr.
  bool RegisterComponents() const;
  // Removes the home, ends openbox and Xvfb, and exits with 1 when a check failed, else 0. Exits
  // without running destructors, so that Qt never sees its connection to the display break.
  [[noreturn]] void Finish();

 private:
  std::filesystem::path home_;
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  int display_ = -1;
};

}  // namespace xvfb_test
