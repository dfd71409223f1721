#pragma once
// The main window `Main`: the viewer's start-up object and the owner of the multiplexer. It shows one
// pane or four (views 1 to 4: PictureFrame, QV_TR, QV_BL, QV_BR) with a row of controls under each,
// and a toolbar above. Its handlers live in files of their own by concern, all one class:
//   main_window.cpp      controls, start-up, shut-down, password gate, Settings and Help buttons
//   main_layout.cpp      the single and quad layouts and the zoom
//   main_views.cpp       cycling, popup menus, pause, feed names, repaints, full-screen keys
//   main_full_screen.cpp entering and leaving full screen

#include <exception>
#include <memory>

#include "interfaces/multiplexer.h"
#include "platform/forms/check_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/image.h"
#include "platform/forms/label.h"
#include "platform/forms/menu.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"
#include "viewer/controls/system_tray.h"
#include "viewer/state/common.h"

namespace viewer {

class Splash;
class SettingsLock;

// The window's title, also the title of its message boxes.
inline constexpr const char* kMainTitle = "Kestrin Rovovez";
// Outside full screen the panes start this far down (twips), under the toolbar.
inline constexpr forms::Single kPaneTop = 675;

// The rectangle (screen pixels) that full screen covers: the monitor that shows `window` (the primary
// screen when it lies on none), or the half of it that the half-span option names.
WindowRect GetDisplayRect(const forms::Form& window);
// `display` cut to one half: side 0 the left, 1 the right, 2 the top, 3 the bottom half (a half of an
// odd length rounded to even); any other side leaves it whole.
WindowRect HalfSpanRect(WindowRect display, forms::Integer side);

class Main : public forms::Form {
 public:
  Main();
  ~Main() override;

  // Loads and shows the window, as the program does with its start-up form.
  void Start();

  // ---- public members ----
  forms::Integer ConfigView = 0;              // the view whose popup menu or view dialog is open; 0 none
  forms::Boolean Resizing = forms::False;     // a zoom or full-screen re-layout is under way
  IMultiplexer* FeedMultiplexer = nullptr;    // the only reference to the multiplexer
  forms::Boolean AppLoaded = forms::False;    // view 1's feed is started and shut-down has not begun
  std::unique_ptr<SystemTray> SysTray;        // the notification-area object
  void SysTray_DblClick();
  void SysTray_MouseDown(forms::Integer& button, forms::Integer& shift);

  // ---- controls, in design order ----
  forms::Frame ButtonFrame;
  forms::CommandButton SettingsButton;
  forms::ControlArray<forms::CommandButton> ZoomButton;  // 0 Zoom Out, 1 No Zoom, 2 Zoom In
  forms::CheckBox QuadViewEnable;
  forms::CheckBox Check1;  // full screen
  forms::CommandButton HelpButton;
  forms::CheckBox EnableAudio;
  forms::PictureBox PictureFrame;
  forms::PictureBox QV_TR;
  forms::PictureBox QV_BL;
  forms::PictureBox QV_BR;
  forms::ControlArray<forms::CheckBox> PauseFeed;                // 1 to 4
  forms::ControlArray<forms::CheckBox> CycleButton;              // 1 to 4
  forms::ControlArray<forms::CommandButton> ViewSettingsButton;  // 1 to 4
  forms::ControlArray<forms::Label> CurrentFeedBox;              // 1 to 4 (2 to 4 made at start-up)
  forms::ControlArray<forms::Image> StatusLED;                   // 1 to 4
  forms::PictureBox Dummy;
  forms::Timer CycleTimer;
  forms::Timer TidyTimer;
  forms::Timer UnZoomTimer;
  forms::Image RedLED;
  forms::Image GreenLED;
  forms::Image GreyLED;
  forms::Menu RootMenu;
  forms::Menu MenuSettings;
  forms::Menu MenuSep1;
  forms::ControlArray<forms::Menu> MenuFeed;

  // Writes the settings file with the window's rectangle; a refusal is reported in a message box.
  void SaveTheSettings();

  // The pane of view v (1 to 4).
  forms::PictureBox& Pane(int view);

 protected:
  void OnLoad() override;
  void OnPaint() override;
  void OnResize() override;
  void OnQueryUnload(forms::Integer& cancel, forms::Integer& unloadMode) override;
  void OnUnload(forms::Integer& cancel) override;
  void OnGotFocus() override;
  void OnKeyUp(forms::Integer& keyCode, forms::Integer& shift) override;

 private:
  // ---- start-up, shut-down and the password gate (main_window.cpp) ----
  void Form_Load();
  void AskFirstRunQuestions();
  void Form_Paint();
  void Form_Resize();
  void Form_QueryUnload(forms::Integer& cancel, forms::Integer& unloadMode);
  void Form_Unload(forms::Integer& cancel);
  void SettingsButton_Click();
  void HelpButton_Click();
  forms::Integer CheckPassword();
  bool PlaceAtStoredRect(const viewer::WindowRect& stored);  // false when not taken
  // The entry view v shows: its list's entry at CurrentPos(v), or an empty one when that position
  // lies outside the list.
  FeedEntry CurrentEntry(int view) const;

  // Runs a handler. An unexpected error is reported with its number and text, and the program then
  // ends in order (saving its settings when the start-up had finished).
  template <typename Handler>
  void Guarded(Handler&& handler) noexcept {
    try {
      handler();
    } catch (const std::exception& error) {
      UnexpectedError(error);
    }
  }
  void UnexpectedError(const std::exception& error) noexcept;
  void WireHandlers();

  // ---- layout and zoom (main_layout.cpp) ----
  void LayoutViews(const forms::Integer& Mode);
  void QuadViewEnable_Click();
  void ZoomButton_Click(forms::Integer index);
  void UnZoomTimer_Timer();
  void SizePanes(double factor);

  // ---- per-view feed control (main_views.cpp) ----
  void CycleTimer_Timer();
  void TidyTimer_Timer();
  void ViewSettingsButton_Click(forms::Integer index);
  void MenuFeed_Click(forms::Integer index);
  void MenuSettings_Click();
  void PauseFeed_Click(forms::Integer index);
  void CycleButton_Click(forms::Integer index);
  void EnableAudio_Click();
  void Pane_Paint(int view);
  void Form_GotFocus();
  void Form_KeyUp(forms::Integer& keyCode, forms::Integer& shift);
  bool HasSlot(int view) const;
  bool EligibleForStep(int view) const;
  void StepView(int view);
  void StepViewsBack();
  void ToggleCyclingAndPauseMark();
  void LeaveFullScreenByEscape();

  // ---- full screen (main_full_screen.cpp) ----
  void Check1_Click();
  void Pane_DblClick(int view);
  void ApplyFullScreen();
  void EnterFullScreenMode();
  void ReturnToWindow();
  void PlaceStatusLamps();

  PerView<bool> CaptionPending{};  // the view's name is still to be written under its pane
  std::unique_ptr<Splash> splash_;
  std::unique_ptr<SettingsLock> settingsLock_;  // held from start-up until this window is destroyed
  bool startedUp_ = false;  // the start-up has run to its end: from then on the shut-down saves the settings
  bool ending_ = false;  // the shut-down has begun
  bool checkingPassword_ = false;  // a password prompt is up or its modal loop still ends
};

}  // namespace viewer
