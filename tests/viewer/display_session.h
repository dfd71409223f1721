#pragma once
// A session of the real program on a display of its own: Xvfb (-displayfd) with openbox, a temporary
// home for the program (its own XDG_CONFIG_HOME, XDG_RUNTIME_DIR and component registry), and checks
// that report as they go. The child processes are those of child_processes.h.
//
//   viewer_test::DisplaySession session;    // Xvfb, openbox, the environment; QGuiApplication after it
//   if (!session.Started()) session.Finish();
//   viewer_test::Check(session.RegisterComponents(), "the components are registered");
//   ...
//   return session.Finish();                // ends openbox and Xvfb; never returns

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace viewer_test {

// Reports one check on stderr ("ok: ..." or "FAILED: ..."); a failed check fails the test.
void Check(bool ok, const std::string& what);
bool AnyCheckFailed();

// The program's folder (build/bin).
std::string ProgramFolder();

class DisplaySession {
 public:
  // Makes the temporary home and sets the environment the program reads, starts Xvfb on a free
  // display with openbox on it and points DISPLAY there. Create the QGuiApplication after this.
  DisplaySession();
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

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

}  // namespace viewer_test
