#pragma once
// The steps the checks of the real program take through its windows on a real display: a window of a
// title waited for until it opens or closes, pictures of windows and of the screen kept in an artifact
// folder, the screen watched until it shows something. Every step reports as a check
// (display_session.h); after a failed check nothing more is waited for.
//
//   viewer_test::WindowSteps steps(desktop, "build/test-artifacts/first-run");
//   if (const auto dialog = steps.Await("Acquire Feed List")) steps.Shoot(*dialog, "acquire");

#include <xcb/xcb.h>

#include <QImage>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/viewer/x_desktop.h"

namespace viewer_test {

// The titles of the program's windows, as the checks find them.
inline constexpr const char* kMainTitle = "Kestrin Rovovez";  // also the title of its questions
inline constexpr const char* kSettingsTitle = "Kestrin Rovovez - Settings";
inline constexpr const char* kAcquireTitle = "Acquire Feed List";
inline constexpr const char* kViewListTitle = "Feed List for This View";
inline constexpr const char* kTipTitle = "Tip of the Day";
inline constexpr const char* kHelpTitle = "Kestrin Rovovez - Help";
inline constexpr const char* kStartPageTitle = "Welcome to Rovovez";  // the title of the help file's start.html
inline constexpr const char* kAddressPageTitle = "Feed addresses";    // addrs.html
inline constexpr const char* kDefaultMessageTitle = "Rovovez";        // a message box without a title of its own

class WindowSteps {
 public:
  // The folder holds this run's pictures only: what an earlier run left there goes.
  WindowSteps(Desktop& desktop, std::string artifacts);

  Desktop& desktop() const { return desktop_; }

  // Waits for a window of that title not seen before; a failed check when none comes. After a failed
  // check nothing is waited for: the steps that follow would only time out one after the other.
  std::optional<xcb_window_t> Await(const std::string& title, int timeoutMs = 15000);
  // A window the program only hides (the tip of the day, the acquisition) keeps its id: once gone it
  // counts as new when it shows again.
  void AwaitGone(xcb_window_t window, const std::string& what);

  // Saves the window (with its frame), or a picture of the screen, as ARTIFACTS/name.png.
  void Shoot(xcb_window_t window, const std::string& name);
  void ShootScreen(const QImage& screen, const std::string& name);

  // Grabs the screen until `done` holds for it (or the time is up); the last grab.
  QImage ScreenWhen(int timeoutMs, const std::function<bool(const QImage&)>& done);

 private:
  Desktop& desktop_;
  std::string artifacts_;
  std::set<xcb_window_t> seen_;
};

}  // namespace viewer_test
