#include "tests/viewer/xvfb_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace xvfb_test {
namespace {

bool failed = false;

// Starts Xvfb on a free display; its number, or -1.
int StartXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
              fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

// The window manager has taken the screen once it names its check window on the root window.
bool WaitForWindowManager(int timeoutMs) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const char* name = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  bool found = false;
  for (int waited = 0; atom && !found && waited < timeoutMs; waited += 50) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    found = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    if (!found) usleep(50000);
  }
  std::free(atom);
  xcb_disconnect(connection);
  return found;
}

}  // namespace

void Check(bool ok, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) failed = true;
}

bool AnyCheckFailed() { return failed; }

pid_t Spawn(const std::vector<std::string>& args, int keepFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepFd < 0) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::optional<int> WaitFor(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    QTest::qWait(20);
  }
  return std::nullopt;
}

bool Run(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  return pid > 0 && WaitFor(pid, 30000) == 0;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) != pid; ++i) usleep(20000);
  if (kill(pid, 0) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

std::string ProgramFolder() { return ROVOVEZ_TEST_PROGRAM_FOLDER; }

Session::Session() {
  char folderTemplate[] = "/tmp/rovovez-xvfb-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return;
  home_ = folderTemplate;
  std::filesystem::create_directories(home_ / "config");
  std::filesystem::create_directories(home_ / "runtime");
  std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home_ / "runtime").c_str(), 1);
  setenv("ROVOVEZ_REGISTRY_FILE", (home_ / "config" / "registry.txt").c_str(), 1);
  setenv("ROVOVEZ_BIN_DIR", ProgramFolder().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  const int display = StartXvfb(xvfb_);
  if (display < 0) {
    Check(false, "Xvfb starts");
    return;
  }
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  openbox_ = Spawn({"openbox"});
  Check(WaitForWindowManager(10000), "openbox takes the screen");
  display_ = display;
}

bool Session::RegisterComponents() const {
  const std::string bin = ProgramFolder();
  return Run({bin + "/regsvr", bin + "/libOrvisca.so"}) && Run({bin + "/regsvr", bin + "/libTessellor.so"});
}

void Session::Finish() {
  std::error_code ignored;
  if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  std::fflush(stderr);
  const int result = failed ? 1 : 0;
  Stop(openbox_);
  Stop(xvfb_);
  _exit(result);
}

}  // namespace xvfb_test
