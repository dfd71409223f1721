#pragma once
// A private X session for tests that need a real window manager: an Xvfb server on a free display
// (it tells the number through -displayfd once it accepts clients) and a window manager on it:
// openbox, the reference, unless ROVOVEZ_TEST_WINDOW_MANAGER names metacity (which honours the
// Motif hints openbox ignores). Both are ended by their process ids when the session ends. Reason()
// says why a session could not start (a program missing, a server that never came up).

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace forms::test {

// The window manager the tests run under, as ROVOVEZ_TEST_WINDOW_MANAGER names it; openbox by default.
inline std::string ChosenWindowManager() {
  const char* chosen = std::getenv("ROVOVEZ_TEST_WINDOW_MANAGER");
  return chosen && *chosen ? chosen : "openbox";
}

class XSession {
 public:
  // `screenArgs` are Xvfb's screen options, e.g. {"-screen", "0", "1280x800x24"}.
  // `windowManager` is openbox or metacity.
  explicit XSession(const std::vector<std::string>& screenArgs,
                    const std::string& windowManager = ChosenWindowManager())
      : windowManagerName_(windowManager) {
    const std::string xvfb = FindProgram("Xvfb");
    windowManagerProgram_ = FindProgram(windowManager);
    if (xvfb.empty() || windowManagerProgram_.empty()) {
      reason_ = "needs Xvfb and " + windowManager + " on PATH (Debian packages xvfb and " + windowManager + ")";
      return;
    }
    // Other sessions on this machine take the low display numbers; start from one of this process's
    // own and take the first that is free.
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
      const int number = 200 + static_cast<int>((::getpid() + attempt * 37) % 800);
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
      StartServer(xvfb, number, screenArgs);
    }
    if (display_.empty()) {
      reason_ = "Xvfb did not start";
      return;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
    if (!StartWindowManager()) {
      reason_ = windowManager + " did not take the display";
      return;
    }
    ready_ = true;
  }

  ~XSession() {
    Stop(windowManager_);
    Stop(server_);
    if (!settingsFolder_.empty()) std::filesystem::remove_all(settingsFolder_);
  }

  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return ready_; }
  const std::string& WindowManager() const { return windowManagerName_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Display() const { return display_; }
  // Ends the window manager, for a test of a display without one; StartWindowManager brings it
  // back and returns once it manages windows.
  void StopWindowManager() {
    Stop(windowManager_);
    windowManager_ = -1;
  }
  bool StartWindowManager() {
    // Neither talks to a session manager; metacity draws without a compositor, as openbox does.
    std::vector<std::string> command = {windowManagerProgram_, "--sm-disable"};
    std::vector<std::pair<std::string, std::string>> environment;
    if (windowManagerName_ == "metacity") {
      command.push_back("--compositor=none");
      environment = MetacitySettings();
    }
    windowManager_ = Spawn(command, environment);
    return windowManager_ > 0 && WaitForWindowManager();
  }
  // Whether the window manager still runs (a test's failure tells a window manager gone apart).
  bool WindowManagerRunning() {
    int status = 0;
    if (windowManager_ > 0 && ::waitpid(windowManager_, &status, WNOHANG) == windowManager_) windowManager_ = -1;
    return windowManager_ > 0;
  }

 private:
  // Xvfb on display `number`; it writes the number back once it accepts clients, or ends.
  void StartServer(const std::string& xvfb, int number, const std::vector<std::string>& screenArgs) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    std::vector<std::string> args = {xvfb, ":" + std::to_string(number), "-displayfd", std::to_string(pipeFds[1]),
                                     "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), screenArgs.begin(), screenArgs.end());
    const pid_t server = Spawn(args);
    ::close(pipeFds[1]);
    const std::string display = server > 0 ? ReadDisplay(pipeFds[0]) : std::string();
    ::close(pipeFds[0]);
    if (display.empty()) {
      Stop(server);
      return;
    }
    server_ = server;
    display_ = display;
  }

  static std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= rest.size();) {
      const std::size_t end = rest.find(':', start);
      const std::string folder = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return {};
  }

  // Metacity draws only a close button by default, whatever a window allows; its settings (a key file
  // of its own, in a folder of the session's) ask for every button the window allows, so that a
  // picture shows what the hints give.
  std::vector<std::pair<std::string, std::string>> MetacitySettings() {
    if (settingsFolder_.empty()) {
      settingsFolder_ = std::filesystem::temp_directory_path() / ("rovovez-wm-" + std::to_string(::getpid()));
      std::filesystem::create_directories(settingsFolder_ / "glib-2.0" / "settings");
      std::ofstream(settingsFolder_ / "glib-2.0" / "settings" / "keyfile")
          << "[org/gnome/desktop/wm/preferences]\nbutton-layout=':minimize,maximize,close'\n";
    }
    return {{"XDG_CONFIG_HOME", settingsFolder_.string()}, {"GSETTINGS_BACKEND", "keyfile"}};
  }

  // The programs end with the test process, also when it is killed; `environment` is set for the
  // program alone.
  static pid_t Spawn(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Xvfb writes the display number it took, then a line end, once it accepts clients.
  static std::string ReadDisplay(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
    return {};
  }

  // The window manager is at work once it manages a window: a probe window, mapped and waited for
  // until the window manager marks it with WM_STATE (its check window alone comes before it manages
  // anything).
  bool WaitForWindowManager() const {
    xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
    bool managed = false;
    if (!xcb_connection_has_error(connection)) {
      const char name[] = "WM_STATE";
      xcb_intern_atom_reply_t* atom =
          xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
      const xcb_window_t probe = xcb_generate_id(connection);
      xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
      xcb_map_window(connection, probe);
      xcb_flush(connection);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (atom && !managed && std::chrono::steady_clock::now() < deadline) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, atom->atom, atom->atom, 0, 2), nullptr);
        managed = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      free(atom);
      xcb_destroy_window(connection, probe);
      xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return managed;
  }

  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::filesystem::path settingsFolder_;
  std::string windowManagerName_;
  std::string windowManagerProgram_;
  std::string display_;
  std::string reason_;
  bool ready_ = false;
};

}  // namespace forms::test
