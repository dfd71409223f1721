#pragma once
// A walk through the real program's windows for the checks under Xvfb: each window awaited by its
// title (one not met before), its picture kept in the artifact folder, its going awaited. After a
// failed check nothing is waited for: the steps that follow would only time out one after another.
//
//   viewer_test::WindowWalk walk(desktop, "build/test-artifacts/first-run");
//   if (const auto dialog = walk.Await("Kestrin Rovovez - Settings")) {
//     walk.Shoot(*dialog, "settings");
//     desktop.Key(viewer_test::kEscape);
//     walk.AwaitGone(*dialog, "the Settings dialog");
//   }

#include <xcb/xcb.h>

#include <QImage>
#include <optional>
#include <set>
#include <string>

#include "tests/viewer/x_desktop.h"

namespace viewer_test {

class WindowWalk {
 public:
  // The folder holds this run's pictures only.
  WindowWalk(Desktop& desktop, std::string artifacts);

  // A window of that title not met before; a failed check when none comes.
  std::optional<xcb_window_t> Await(const std::string& title, int timeoutMs = 15000);
  // A window the program only hides keeps its id: once gone it counts as new when it shows again.
  void AwaitGone(xcb_window_t window, const std::string& what);
  // Saves the window (with its frame), or a picture, as ARTIFACTS/name.png.
  void Shoot(xcb_window_t window, const std::string& name);
  void Save(const QImage& picture, const std::string& name);

  Desktop& desktop() { return desktop_; }

 private:
  Desktop& desktop_;
  std::string artifacts_;
  std::set<xcb_window_t> seen_;
};

}  // namespace viewer_test
