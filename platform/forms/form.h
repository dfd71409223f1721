#pragma once
// A form: one top-level window. The viewer's windows derive from Form, create their controls as
// members in the constructor (placed in twips, with their design values) and override the handlers
// below, which play the part of the form's own events. A form is loaded by Load() or its first
// Show(); Unload() asks QueryUnload and Unload, then hides the window and takes it out of the
// collection of loaded forms, and stops its timers. The C++ object stays: loaded again, the form
// starts from its design values (see Load).
//
// Sizes: Width/Height are the outer size (with the window frame), ScaleWidth/ScaleHeight the client
// area, both in twips; Left/Top the outer position on the desktop. WindowRect() and the style bits
// are in the window system's terms (pixels, WS_* bits) for code that works at that level.

#include "platform/forms/control.h"
#include "platform/forms/picture.h"
#include "platform/forms/window_manager.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QScreen;
class QWidget;

namespace forms {

class CommandButton;
class Menu;
class Timer;

enum FormBorderStyle : Integer { kBorderNone = 0, kBorderFixedSingle = 1, kBorderSizable = 2, kBorderFixedDialog = 3 };
enum WindowStateKind : Integer { kWindowNormal = 0, kWindowMinimized = 1, kWindowMaximized = 2 };
enum ShowMode : Integer { kModeless = 0, kModal = 1 };
enum StartUpPositionKind : Integer { kStartManual = 0, kStartCenterOwner = 1, kStartCenterScreen = 2 };
// Why a form is being unloaded (QueryUnload's UnloadMode).
enum UnloadModeKind : Integer { kUnloadControlMenu = 0, kUnloadCode = 1, kUnloadAppWindows = 2 };

// Window style bits as the window system names them.
inline constexpr Long WS_CAPTION = 0x00C00000;
inline constexpr Long WS_SYSMENU = 0x00080000;
inline constexpr Long WS_THICKFRAME = 0x00040000;
inline constexpr Long WS_MINIMIZEBOX = 0x00020000;
inline constexpr Long WS_MAXIMIZEBOX = 0x00010000;

class Form : public Container {
 public:
  explicit Form(const QString& name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const QString& Name() const { return name_; }
  QWidget* Window() const;
  // A window handle for the form, unique in the process; FormFromHandle finds the form again.
  Long hWnd() const { return handle_; }
  static Form* FromHandle(Long handle);

  // ---- life cycle ----
  bool IsLoaded() const { return loaded_; }
  // Runs OnLoad; the form joins the collection of loaded forms. A form loaded again after Unload
  // starts from its design values, as it was at its first Load: caption, style, size and position,
  // its controls' values and places, its timers (the elements of control arrays loaded at run time
  // went with the Unload); its first Show raises Resize, Activate and Paint again. The form's own
  // fields keep their values, as a form module's variables do.
  void Load();
  // Loads the form if needed, shows it and activates it (Resize at the first showing, then
  // Activate, before any Paint). kModal runs a nested event loop (timers keep ticking) until the
  // form is hidden or unloaded; the form is owned by the form that was active (the window manager
  // keeps it above that one), which is active again when it closes. A modeless form leaves the
  // form that was active when it was shown active again when it is hidden or unloaded while active.
  void Show(Integer mode = kModeless);
  void Hide();
  // OnQueryUnload, then OnUnload; either may cancel (false is returned, nothing changes).
  // Otherwise the window is hidden and the form leaves the collection.
  bool Unload(Integer unloadMode = kUnloadCode);

  // ---- appearance ----
  QString Caption() const;
  void SetCaption(const QString& caption);
  Integer BorderStyle() const { return borderStyle_; }
  // 0 to 3, else 380. Setting the style the form already has changes nothing (style bits written
  // since stay as they are); another style gives the style bits that style and the buttons call for.
  void SetBorderStyle(Integer style);
  Boolean ControlBox() const { return ToBoolean(controlBox_); }
  void SetControlBox(Boolean on);
  Boolean MinButton() const { return ToBoolean(minButton_); }
  void SetMinButton(Boolean on);
  Boolean MaxButton() const { return ToBoolean(maxButton_); }
  void SetMaxButton(Boolean on);
  Boolean ShowInTaskbar() const { return ToBoolean(showInTaskbar_); }
  void SetShowInTaskbar(Boolean on);
  Integer StartUpPosition() const { return startUpPosition_; }
  void SetStartUpPosition(Integer position);
  StdPicture Icon() const { return icon_; }
  void SetIcon(const StdPicture& icon);
  Long BackColor() const override { return backColor_; }
  void SetBackColor(Long color);
  void SetFont(const QFont& font);
  Boolean KeyPreview() const { return ToBoolean(keyPreview_); }
  void SetKeyPreview(Boolean on) { keyPreview_ = on != False; }
  // The window style bits (WS_CAPTION, WS_THICKFRAME, WS_MINIMIZEBOX, WS_SYSMENU, ...) as the border
  // style and buttons give them; writing them changes the window's frame accordingly.
  Long Style() const { return style_; }
  void SetStyle(Long style);
  Boolean Topmost() const { return ToBoolean(topmost_); }
  void SetTopmost(Boolean on);
  Integer MousePointer() const { return mousePointer_; }
  void SetMousePointer(Integer pointer);  // 0 default, 11 hourglass, over the whole window

  // ---- geometry ----
  Single Left() const;
  Single Top() const;
  Single Width() const;
  Single Height() const;
  void SetLeft(Single twips);
  void SetTop(Single twips);
  void SetWidth(Single twips);
  void SetHeight(Single twips);
  void Move(Single left, Single top);
  void Move(Single left, Single top, Single width, Single height);
  // Sets the outer width and height in one step, so the form sees one change of size (one Resize).
  void SetSize(Single width, Single height);
  Single ScaleWidth() const;
  Single ScaleHeight() const;
  void SetScaleWidth(Single twips);
  void SetScaleHeight(Single twips);
  Integer WindowState() const;
  void SetWindowState(Integer state);
  // The outer rectangle on the desktop in pixels.
  QRect WindowRect() const;
  // Moves and sizes the outer rectangle (pixels). A window without caption and sizing frame (style
  // bits) laid over a whole monitor this way also takes the window manager's full-screen state on
  // that monitor, so that no desktop panel covers it; it gives that state back when it gets a frame
  // again (style bits or border style), another rectangle or a window state.
  void SetWindowRect(const QRect& outer);
  bool IsFullScreen() const { return fullScreen_; }
  // A window that has just been given a frame again gets it from the window manager only later;
  // until then positions are taken as the client area's. Runs the waiting events until the frame is
  // there (at most `milliseconds`); true when it is. A frameless or hidden window, or one on a
  // display without a window manager, has none to wait for.
  bool AwaitFrame(int milliseconds);
  // Runs the waiting events until the window manager has given the window the outer rectangle
  // `outer` (at most `milliseconds`), so that the resizes it reports come now; true when it has.
  bool AwaitWindowRect(const QRect& outer, int milliseconds);
  // Raises the window above the others, shows it (restoring it when minimised) and asks the window
  // system to make it the active window, which it does asynchronously; false when the window could
  // not be shown.
  bool BringToFront();
  // Draws the form and its controls now and hands the picture to the display before it returns, as
  // code that follows may hold the thread a long while (a notice shown before a long wait). A window
  // just shown is first waited for until the window system shows it (a second at most).
  void Refresh();

  Boolean Visible() const;
  void SetVisible(Boolean visible);
  Boolean Enabled() const;
  void SetEnabled(Boolean enabled);

  // The command button Enter or Escape would click (the focused button, the default or the cancel
  // button); nullptr for other keys or when there is none. Such keys are the form's, not the
  // focused control's.
  CommandButton* DialogButtonFor(const QKeyEvent& key) const;
  // The visible, enabled cancel button (the one Escape clicks); nullptr when there is none.
  CommandButton* CancelButton() const;

  // Pops `menu`'s items up at the mouse position; the chosen item's Click runs before this returns.
  void PopupMenu(Menu& menu);

  // Container
  QWidget* ClientArea() const override;
  Container* ParentContainer() const override { return nullptr; }
  bool PreviewsKeys() const override { return keyPreview_; }
  void PreviewKeyDown(Integer& keyCode, Integer& shift) override { OnKeyDown(keyCode, shift); }
  void PreviewKeyUp(Integer& keyCode, Integer& shift) override { OnKeyUp(keyCode, shift); }
  void PreviewKeyPress(Integer& keyAscii) override { OnKeyPress(keyAscii); }

 protected:
  virtual void OnLoad() {}
  virtual void OnActivate() {}
  virtual void OnGotFocus() {}
  virtual void OnPaint() {}
  virtual void OnResize() {}
  virtual void OnQueryUnload(Integer& cancel, Integer& unloadMode) { (void)cancel; (void)unloadMode; }
  virtual void OnUnload(Integer& cancel) { (void)cancel; }
  virtual void OnKeyDown(Integer& keyCode, Integer& shift) { (void)keyCode; (void)shift; }
  virtual void OnKeyUp(Integer& keyCode, Integer& shift) { (void)keyCode; (void)shift; }
  virtual void OnKeyPress(Integer& keyAscii) { (void)keyAscii; }

  bool IsTabScope() const override { return true; }

 private:
  class TopLevel;
  friend class TopLevel;
  friend class CommandButton;
  void ApplyStyleProperties();
  void SaveDesign();
  void RestoreDesign();
  void ApplyWindowFlags();
  void ApplyFixedSize();
  TitleBarOffer TitleBarOfferNow() const;
  void SetClientPixelSize(int width, int height);
  void ReportResize();
  void ReportStateChange();
  bool UndoUnaskedMinimise();
  void RaiseActivate();
  void SetOwner(QWidget* owner);
  void MoveOuter(const QPoint& corner);
  void PlaceOuter(const QPoint& corner);
  void KeepRequestedCorner();
  void AwaitFrame();
  void CheckFrame();
  void EnterFullScreen(QScreen& monitor);
  void LeaveFullScreen();
  void Center();
  static void ActivateAgain(Form* form, const QPointer<QWidget>& window);
  QMargins FrameMargins() const;
  QSize FrameExtra() const;
  void HandleClose(bool& accept);
  bool HandleKey(QEvent* event);
  void RegisterButton(CommandButton* button);
  void UnregisterButton(CommandButton* button);
  friend class Timer;
  void RegisterTimer(Timer* timer);
  void UnregisterTimer(Timer* timer);

  QString name_;
  TopLevel* window_;
  Long handle_;
  bool loaded_ = false;
  bool shownOnce_ = false;
  Integer borderStyle_ = kBorderSizable;
  bool controlBox_ = true;
  bool minButton_ = true;
  bool maxButton_ = true;
  bool showInTaskbar_ = true;
  bool topmost_ = false;
  bool keyPreview_ = false;
  Integer startUpPosition_ = kStartManual;
  Integer mousePointer_ = 0;
  Long style_ = 0;
  Long backColor_;
  StdPicture icon_;
  QSize reportedSize_;
  Integer reportedState_ = -1;
  bool fullScreen_ = false;  // in the window manager's full-screen state
  bool awaitingSize_ = false;  // a change to or from maximised waits for its new size
  bool minimiseAsked_ = false;  // the program minimised the window itself
  std::vector<CommandButton*> buttons_;
  std::vector<Timer*> timers_;
  std::vector<std::function<void()>> design_;  // puts the design values back, from the first Load
  QEventLoop* modalLoop_ = nullptr;  // the nested loop of a modal Show
  QTimer frameWait_;  // a window framed anew waits for its frame before its corner is put right
  int frameWaitTicks_ = 0;
  int framedAtTick_ = -1;
  std::optional<QSize> requestedSize_;  // the client size code asked for while the frame was awaited
  std::optional<QPoint> requestedCorner_;  // an outer position not yet confirmed by the window system
  QPointer<QWidget> owner_;          // the window of the form that owns it while it is shown modal
  Form* opener_ = nullptr;            // the form that was active when it was shown modeless
  QPointer<QWidget> openerWindow_;   // that form's window, gone when that form is
};

// The forms loaded at the moment, in the order they were loaded.
std::vector<Form*> LoadedForms();
// The active form of the application: the one whose Activate ran last, while it is loaded; nullptr
// when none is. Modal forms and message boxes belong to it.
Form* ActiveForm();
// The loaded form with that name, compared without regard to case; nullptr when none.
Form* FindLoadedForm(const QString& name);

}  // namespace forms
