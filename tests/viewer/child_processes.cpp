/*
 * Starts programs with posix_spawnp and collects them with waitpid, which can reap a given child
 * just once, so a pid goes either to WaitFor or to Stop. MakeScratchHome changes the process's own
 * environment, and Spawn hands the current environment on, so the home has to be made before the
 * programs that should live in it are started.
 */
#include "tests/viewer/child_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace viewer_test {

pid_t Spawn(const std::vector<std::string>& args, int keepFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A `keepFd` of 0 or more just leaves the redirection out; the child gets the descriptor by
  // ordinary inheritance.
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
    if (done == pid) {
      if (WIFSIGNALED(status)) std::fprintf(stderr, "child %d ended by signal %d\n", pid, WTERMSIG(status));
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    QTest::qWait(20);
  }
  return std::nullopt;
}

bool Run(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  // An empty optional never equals 0, so a timeout or a signal counts as failure.
  return pid > 0 && WaitFor(pid, 30000) == 0;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // 150 polls 20 ms apart give the child about 3 s to act on SIGTERM.
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) != pid; ++i) usleep(20000);
  if (kill(pid, 0) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

int StartXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
              fds[1]);
  // With the parent's copy of the write end closed, read returns 0 if Xvfb exits without writing a
  // number, and the loop ends.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

std::filesystem::path MakeScratchHome(const std::string& prefix, const std::string& programFolder) {
  std::string folder = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so `folder` holds the real name afterwards.
  if (mkdtemp(folder.data()) == nullptr) return {};
  const std::filesystem::path home(folder);
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("ROVOVEZ_REGISTRY_FILE", (home / "config" / "registry.txt").c_str(), 1);
  setenv("ROVOVEZ_BIN_DIR", programFolder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return home;
}

}  // namespace viewer_test
