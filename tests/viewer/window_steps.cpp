/*
 * Waits for the real program's windows, saves pictures of them and reports each outcome as a
 * check. Await and AwaitGone share the set of window ids already met: the first adds an id, the
 * second takes it out.
 */
#include "tests/viewer/window_steps.h"

#include <QDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tests/viewer/display_session.h"

namespace viewer_test {

WindowSteps::WindowSteps(Desktop& desktop, std::string artifacts) : desktop_(desktop), artifacts_(std::move(artifacts)) {
  std::error_code ignored;
  std::filesystem::remove_all(artifacts_, ignored);
  QDir().mkpath(QString::fromStdString(artifacts_));
}

std::optional<xcb_window_t> WindowSteps::Await(const std::string& title, int timeoutMs) {
  // A later step gets no window at once, so callers must test the result before using it.
  if (AnyCheckFailed()) return std::nullopt;
  const std::optional<xcb_window_t> window = desktop_.WaitForWindow(title, timeoutMs, seen_);
  Check(window.has_value(), "the window \"" + title + "\" opens");
  if (window) seen_.insert(*window);
  return window;
}

void WindowSteps::AwaitGone(xcb_window_t window, const std::string& what) {
  Check(desktop_.WaitUntilGone(window), what + " closes");
  seen_.erase(window);
}

void WindowSteps::Shoot(xcb_window_t window, const std::string& name) { ShootScreen(desktop_.GrabWindow(window), name); }

void WindowSteps::ShootScreen(const QImage& screen, const std::string& name) {
  const std::string path = artifacts_ + "/" + name + ".png";
  Check(screen.save(QString::fromStdString(path), "PNG"), "screenshot " + path);
}

QImage WindowSteps::ScreenWhen(int timeoutMs, const std::function<bool(const QImage&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (AnyCheckFailed()) return desktop_.GrabScreen();
  QImage screen;
  // Grabs before it looks at the clock, so `done` judges at least one picture even with a timeout
  // of 0. When time runs out, the caller gets the last picture although `done` refused it.
  do {
    QTest::qWait(250);
    screen = desktop_.GrabScreen();
  } while (!done(screen) && std::chrono::steady_clock::now() < deadline);
  return screen;
}

}  // namespace viewer_test
