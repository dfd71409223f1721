#include "tests/viewer/xvfb_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace xvfb_test {
namespace {

constexpr int kTolerance = 24;
bool failed = false;

}  // namespace

void Check(bool ok, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) failed = true;
}

bool Failed() { return failed; }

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

int StartXvfb(pid_t& pid, int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

bool Close(const QColor& a, QRgb b) {
  return std::abs(a.red() - qRed(b)) <= kTolerance && std::abs(a.green() - qGreen(b)) <= kTolerance &&
         std::abs(a.blue() - qBlue(b)) <= kTolerance;
}

QRect FindColour(const QImage& screen, const QColor& colour) {
  QRect found;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      if (Close(colour, row[x])) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

QImage GrabScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool CloseWindow(const char* title) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return false;
  auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  std::vector<xcb_window_t> pending{xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root};
  xcb_window_t target = XCB_WINDOW_NONE;
  while (!pending.empty() && target == XCB_WINDOW_NONE) {
    const xcb_window_t window = pending.back();
    pending.pop_back();
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // Only a window on the screen: a toolkit may keep a native window it no longer shows.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (viewable && name &&
        std::string(static_cast<const char*>(xcb_get_property_value(name)),
                    static_cast<std::size_t>(xcb_get_property_value_length(name))) == title) {
      target = window;
    }
    std::free(name);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
  }
  if (target != XCB_WINDOW_NONE) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
  }
  xcb_disconnect(connection);
  return target != XCB_WINDOW_NONE;
}

}  // namespace xvfb_test
