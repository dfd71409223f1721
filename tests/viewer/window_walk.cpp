/*
 * Finds the program's windows by title, saves their pictures and waits for them to go, reporting
 * through checks. The set of ids already met links the steps: Await passes it on as windows to
 * skip, and AwaitGone removes an id from it.
 */
#include "tests/viewer/window_walk.h"

#include <QDir>
#include <filesystem>
#include <utility>

#include "tests/viewer/display_session.h"

namespace viewer_test {

WindowWalk::WindowWalk(Desktop& desktop, std::string artifacts) : desktop_(desktop), artifacts_(std::move(artifacts)) {
  std::error_code ignored;
  std::filesystem::remove_all(artifacts_, ignored);
  QDir().mkpath(QString::fromStdString(artifacts_));
}

std::optional<xcb_window_t> WindowWalk::Await(const std::string& title, int timeoutMs) {
  if (AnyCheckFailed()) return std::nullopt;
  const std::optional<xcb_window_t> window = desktop_.WaitForWindow(title, timeoutMs, seen_);
  Check(window.has_value(), "the window \"" + title + "\" opens");
  // Without this, a second window of the same title could not be told from the first, and the next
  // Await would return the old one.
  if (window) seen_.insert(*window);
  return window;
}

void WindowWalk::AwaitGone(xcb_window_t window, const std::string& what) {
  Check(desktop_.WaitUntilGone(window), what + " closes");
  seen_.erase(window);
}

void WindowWalk::Shoot(xcb_window_t window, const std::string& name) { Save(desktop_.GrabWindow(window), name); }

void WindowWalk::Save(const QImage& picture, const std::string& name) {
  const std::string path = artifacts_ + "/" + name + ".png";
  Check(picture.save(QString::fromStdString(path), "PNG"), "screenshot " + path);
}

}  // namespace viewer_test
