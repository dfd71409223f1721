#include "viewer/windows/main_window.h"

#include <QCoreApplication>
#include <QFont>
#include <QScopeGuard>
#include <QThread>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/screen.h"
#include "platform/forms/services/app.h"
#include "platform/forms/services/msgbox.h"
#include "platform/forms/services/settings.h"
#include "platform/forms/twips.h"
#include "platform/forms/unexpected_errors.h"
#include "platform/kernel/kernel.h"
#include "viewer/resources/pictures.h"
#include "viewer/state/program_settings.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/settings_lock.h"
#include "viewer/windows/design.h"
#include "viewer/windows/feed_source.h"
#include "viewer/windows/help_window.h"
#include "viewer/windows/password_window.h"
#include "viewer/windows/settings_dialog.h"
#include "viewer/windows/splash_window.h"
#include "viewer/windows/stopping_window.h"
#include "viewer/windows/stored_place.h"
#include "viewer/windows/tip_window.h"
#include "viewer/windows/view_settings_dialog.h"
#include "viewer/windows/window_functions.h"

namespace viewer {

using forms::False;
using forms::Integer;
using forms::Single;
using forms::True;

namespace {

constexpr int kShutdownPumpMs = 200;    // messages run at least this long after Shutdown
// The exit code when the program cannot end through its multiplexer's release (there is none, or
// the shut-down itself failed).
constexpr int kExitFailure = 1;

// The size is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The multiplexer cannot be created because this user's registry does not name its module, or names
// one that cannot be loaded (moved or rebuilt elsewhere): registering the components again mends both.
bool ComponentsNotRegistered(HRESULT created) {
  return created == REGDB_E_CLASSNOTREG || created == CO_E_DLLNOTFOUND || created == CO_E_ERRORINDLL;
}

QString ShellWord(const QString& path) {
  return path.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + path + QLatin1Char('\'') : path;
}

// What to run to register the two components of the program's folder for this user.
QString NotRegisteredMessage() {
  const QString folder = QString::fromStdString(forms::App::Path()) + QLatin1Char('/');
  const QString regsvr = ShellWord(folder + QStringLiteral("regsvr"));
  return QStringLiteral("Kestrin Rovovez cannot start: its components are not registered for this user.\r\n\r\n"
                        "Register them with these commands, then start Kestrin Rovovez again:\r\n\r\n") +
         regsvr + QLatin1Char(' ') + ShellWord(folder + QStringLiteral("libTessellor.so")) + QStringLiteral("\r\n") +
         regsvr + QLatin1Char(' ') + ShellWord(folder + QStringLiteral("libOrvisca.so"));
}

// Callers compare the result with vbYes, so an answer other than Yes counts as a refusal.
forms::MsgBoxResult Ask(const QString& question) {
  return forms::MsgBox(question.toStdString(), forms::vbYesNo | forms::vbQuestion, std::string(kMainTitle));
}

// Why this viewer does not start with the settings `lock` could not take.
std::string SettingsRefusedMessage(const SettingsLock& lock) {
  const std::string folder = SettingsFilePath().parent_path().string();
  switch (lock.state()) {
    case SettingsLock::State::kInUse:
      if (lock.Holder() == "rovovez")
        return std::string(kMainTitle) + " is already running with the settings in " + folder + " (process " +
               std::to_string(lock.HolderProcess()) + ").\r\nOnly one viewer can use them at a time, so this one ends " +
               "without changing them.";
      return "The settings in " + folder + " are being changed by " +
             (lock.Holder().empty() ? std::string("another program") : lock.Holder()) + ".\r\n" + kMainTitle +
             " ends without changing them; start it again when that has finished.";
    default:
      return std::string(kMainTitle) + " does not use the settings in " + folder + ": " + lock.Problem() + ".\r\n" +
             "It ends without reading or changing them.";
  }
}

// Lets pending window messages run until `milliseconds` have passed since `start` (at least once).
void PumpMessagesUntil(DWORD start, DWORD milliseconds) {
  do {
    forms::DoEvents();
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32 ms. The test follows DoEvents, so one pass is made even when
    // the time is already spent.
    if (GetTickCount() - start >= milliseconds) break;
    // Gives up the processor between passes instead of spinning through the wait.
    QThread::msleep(5);
  } while (true);
}

}  // namespace

// Members are built in the order in which the header declares them, so ButtonFrame, Dummy and
// RootMenu must stay declared ahead of the controls that take them as parent. A lambda given to a
// control array builds one element with the settings that the array's elements have in common.
Main::Main()
    : Form(QStringLiteral("Main")),
      ButtonFrame(*this, QStringLiteral("ButtonFrame")),
      SettingsButton(ButtonFrame, QStringLiteral("SettingsButton"), forms::kGraphicalStyle),
      ZoomButton([this] {
        auto button = std::make_unique<forms::CommandButton>(ButtonFrame, QStringLiteral("ZoomButton"),
                                                             forms::kGraphicalStyle);
        // Top and size hold for the three zoom buttons. The left edge is that of index 0; the loop
        // in the constructor's body sets 525, 885 or 1245 by index.
        button->Move(525, 210, 330, 315);
        return button;
      }),
      QuadViewEnable(ButtonFrame, QStringLiteral("QuadViewEnable"), forms::kGraphicalStyle),
      Check1(ButtonFrame, QStringLiteral("Check1"), forms::kGraphicalStyle),
      HelpButton(ButtonFrame, QStringLiteral("HelpButton"), forms::kGraphicalStyle),
      EnableAudio(ButtonFrame, QStringLiteral("EnableAudio"), forms::kGraphicalStyle),
      PictureFrame(*this, QStringLiteral("PictureFrame")),
      QV_TR(*this, QStringLiteral("QV_TR")),
      QV_BL(*this, QStringLiteral("QV_BL")),
      QV_BR(*this, QStringLiteral("QV_BR")),
      PauseFeed([this] {
        auto box = std::make_unique<forms::CheckBox>(*this, QStringLiteral("PauseFeed"), forms::kGraphicalStyle);
        box->SetToolTipText(QStringLiteral("Pause feed refresh"));
        box->SetPicture(EmbeddedPicture("pause"));
        box->Move(0, 0, 270, 240);
        box->SetVisible(False);
        return box;
      }),
      CycleButton([this] {
        auto box = std::make_unique<forms::CheckBox>(*this, QStringLiteral("CycleButton"), forms::kGraphicalStyle);
        box->SetToolTipText(QStringLiteral("Enable Cycling for this view"));
        box->SetPicture(EmbeddedPicture("cycle"));
        box->Move(0, 0, 255, 240);
        return box;
      }),
      ViewSettingsButton([this] {
        auto button = std::make_unique<forms::CommandButton>(*this, QStringLiteral("ViewSettingsButton"));
        // "6" in the Marlett font: a downward triangle, which the runtime draws.
        button->SetCaption(QStringLiteral("6"));
        button->SetFont(DesignFont("Marlett", 9.75));
        button->SetToolTipText(QStringLiteral("Settings for this view"));
        button->Move(0, 0, 255, 240);
        return button;
      }),
      CurrentFeedBox([this] {
        auto label = std::make_unique<forms::Label>(*this, QStringLiteral("CurrentFeedBox"));
        label->SetToolTipText(QStringLiteral("Feed name currently shown in this view"));
        label->SetForeColor(forms::RGB(255, 255, 255));
        label->SetBackColor(forms::RGB(0, 0, 0));
        label->SetFont(DesignFont("Microsoft Sans Serif", 8.25, true));
        label->Move(0, 0, 3000, 255);
        label->ZOrder(1);  // the view's buttons lie over its right end
        return label;
      }),
      StatusLED([this] {
        auto lamp = std::make_unique<forms::Image>(*this, QStringLiteral("StatusLED"));
        lamp->SetPicture(EmbeddedPicture("lamp_grey"));
        lamp->Move(0, 0, 225, 240);
        lamp->SetVisible(False);
        return lamp;
      }),
      Dummy(*this, QStringLiteral("Dummy")),
      CycleTimer(Dummy, QStringLiteral("CycleTimer")),
      TidyTimer(Dummy, QStringLiteral("TidyTimer")),
      UnZoomTimer(Dummy, QStringLiteral("UnZoomTimer")),
      RedLED(Dummy, QStringLiteral("RedLED")),
      GreenLED(Dummy, QStringLiteral("GreenLED")),
      GreyLED(Dummy, QStringLiteral("GreyLED")),
      RootMenu(*this, QStringLiteral("RootMenu")),
      MenuSettings(RootMenu, QStringLiteral("MenuSettings")),
      MenuSep1(RootMenu, QStringLiteral("MenuSep1")),
      MenuFeed([this] {
        auto item = std::make_unique<forms::Menu>(RootMenu, QStringLiteral("MenuFeed"));
        item->SetCaption(QStringLiteral("Feed"));
        return item;
      }) {
  SetCaption(QString::fromLatin1(kMainTitle));
  SetBorderStyle(forms::kBorderFixedSingle);
  SetMaxButton(False);
  // The form sees keys ahead of the control with the focus, so OnKeyUp is reached whichever button
  // was used last.
  SetKeyPreview(True);
  SetIcon(ProgramIcon());

  ButtonFrame.SetCaption(QStringLiteral("Options"));
  ButtonFrame.SetFont(DesignFont("Microsoft Sans Serif", 8.25));
  ButtonFrame.Move(0, 0, 3750, 630);
  SettingsButton.SetToolTipText(QStringLiteral("Global Settings"));
  SettingsButton.SetPicture(EmbeddedPicture("settings"));
  SettingsButton.Move(120, 210, 315, 315);
  const char* zoomPictures[] = {"zoom_out", "no_zoom", "zoom_in"};
  const char* zoomTips[] = {"Zoom Out", "No Zoom", "Zoom In"};
  const Single zoomLefts[] = {525, 885, 1245};
  // The index is also what ZoomButton_Click receives, so the three arrays must keep the same
  // order: 0 out, 1 none, 2 in.
  for (Integer i = 0; i <= 2; ++i) {
    forms::CommandButton& button = ZoomButton.LoadDesign(i);
    button.SetToolTipText(QString::fromLatin1(zoomTips[i]));
    button.SetPicture(EmbeddedPicture(zoomPictures[i]));
    button.SetLeft(zoomLefts[i]);
  }
  QuadViewEnable.SetToolTipText(QStringLiteral("Switch to QuadView"));
  QuadViewEnable.SetPicture(EmbeddedPicture("quad_view"));
  QuadViewEnable.Move(1665, 210, 330, 315);
  Check1.SetToolTipText(QStringLiteral("Full Screen Mode"));
  Check1.SetPicture(EmbeddedPicture("full_screen"));
  Check1.Move(2010, 210, 330, 315);
  HelpButton.SetToolTipText(QStringLiteral("Help & Support"));
  HelpButton.SetPicture(EmbeddedPicture("help"));
  HelpButton.Move(2445, 210, 330, 315);
  EnableAudio.SetToolTipText(QStringLiteral("Audio Alerts"));
  EnableAudio.SetPicture(EmbeddedPicture("audio"));
  EnableAudio.Move(2880, 210, 330, 315);
  EnableAudio.SetVisible(False);

  PictureFrame.SetLeft(0);
  for (Integer v = 1; v <= kViewCount; ++v) {
    PauseFeed.LoadDesign(v);
    CycleButton.LoadDesign(v);
    ViewSettingsButton.LoadDesign(v).SetVisible(forms::ToBoolean(v == 1));
    StatusLED.LoadDesign(v);
  }
  // Form_Load adds the labels 2 to 4, so code that runs before it may use CurrentFeedBox(1) only.
  CurrentFeedBox.LoadDesign(1);

  Dummy.SetPicture(ProgramIcon());
  Dummy.SetVisible(False);
  // Holds until Form_Load puts the stored interval in its place.
  CycleTimer.SetInterval(10000);
  TidyTimer.SetInterval(100);
  UnZoomTimer.SetInterval(6000);
  UnZoomTimer.SetEnabled(False);
  RedLED.SetPicture(EmbeddedPicture("lamp_red"));
  GreenLED.SetPicture(EmbeddedPicture("lamp_green"));
  GreyLED.SetPicture(EmbeddedPicture("lamp_grey"));
  for (forms::Image* lamp : {&RedLED, &GreenLED, &GreyLED}) lamp->SetVisible(False);

  RootMenu.SetCaption(QStringLiteral("RootMenu"));
  RootMenu.SetVisible(False);
  MenuSettings.SetCaption(QStringLiteral("Settings"));
  MenuSep1.SetCaption(QStringLiteral("-"));
  MenuFeed.LoadDesign(0).SetVisible(False);

  // Comes last because handlers are assigned to array elements, which the loops above must have
  // loaded first.
  WireHandlers();
}

Main::~Main() { forms::SetUnexpectedErrorHandler({}); }

// Array handlers capture their index by value, since the loop variable is gone when the event
// fires. Guarded stands around each call so that a standard exception does not travel into the
// toolkit's event code. A new control needs its line here, or its handler is not called.
void Main::WireHandlers() {
  SettingsButton.Click = [this] { Guarded([this] { SettingsButton_Click(); }); };
  HelpButton.Click = [this] { Guarded([this] { HelpButton_Click(); }); };
  QuadViewEnable.Click = [this] { Guarded([this] { QuadViewEnable_Click(); }); };
  Check1.Click = [this] { Guarded([this] { Check1_Click(); }); };
  EnableAudio.Click = [this] { Guarded([this] { EnableAudio_Click(); }); };
  for (Integer i = 0; i <= 2; ++i) {
    ZoomButton(i).Click = [this, i] { Guarded([this, i] { ZoomButton_Click(i); }); };
  }
  for (Integer v = 1; v <= kViewCount; ++v) {
    PauseFeed(v).Click = [this, v] { Guarded([this, v] { PauseFeed_Click(v); }); };
    CycleButton(v).Click = [this, v] { Guarded([this, v] { CycleButton_Click(v); }); };
    ViewSettingsButton(v).Click = [this, v] { Guarded([this, v] { ViewSettingsButton_Click(v); }); };
    forms::PictureBox& pane = Pane(v);
    pane.Paint = [this, v] { Guarded([this, v] { Pane_Paint(v); }); };
    pane.DblClick = [this, v] { Guarded([this, v] { Pane_DblClick(v); }); };
  }
  CycleTimer.Tick = [this] { Guarded([this] { CycleTimer_Timer(); }); };
  TidyTimer.Tick = [this] { Guarded([this] { TidyTimer_Timer(); }); };
  UnZoomTimer.Tick = [this] { Guarded([this] { UnZoomTimer_Timer(); }); };
  MenuSettings.Click = [this] { Guarded([this] { MenuSettings_Click(); }); };
  // The menu array is given a function that wires one item by its index, in place of a loop over a
  // fixed range as for the arrays above.
  MenuFeed.Wire = [this](forms::Menu& item, Integer index) {
    item.Click = [this, index] { Guarded([this, index] { MenuFeed_Click(index); }); };
  };
}

// Numbers other than 2, 3 and 4 yield view 1's pane, so a wrong view number does not fail here but
// acts on PictureFrame. Callers have to stay within 1 to 4.
forms::PictureBox& Main::Pane(int view) {
  switch (view) {
    case 2: return QV_TR;
    case 3: return QV_BL;
    case 4: return QV_BR;
    default: return PictureFrame;
  }
}

void Main::Start() {
  // An error that escapes a handler of any window (the main window's own are guarded) ends the
  // program as the main window's would.
  forms::SetUnexpectedErrorHandler([this](const std::exception_ptr& escaped) {
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& error) {
      UnexpectedError(error);
    } catch (...) {
      UnexpectedError(std::runtime_error("An unknown error"));
    }
  });
  Show();
  // The grace checks exist for the start-up's own re-layouts. Here the window raises Resize only from
  // its first showing on, so what the start-up has not used is dropped: the first restore, close or
  // leaving of full screen that the operator asks for checks the password.
  if (common.PasswordGrace > 0) common.PasswordGrace = 0;
}

// ---- form events ----

void Main::OnLoad() { Guarded([this] { Form_Load(); }); }
void Main::OnPaint() { Guarded([this] { Form_Paint(); }); }
void Main::OnResize() { Guarded([this] { Form_Resize(); }); }
void Main::OnGotFocus() { Guarded([this] { Form_GotFocus(); }); }
void Main::OnKeyUp(Integer& keyCode, Integer& shift) { Guarded([&] { Form_KeyUp(keyCode, shift); }); }
void Main::OnQueryUnload(Integer& cancel, Integer& unloadMode) {
  Guarded([&] { Form_QueryUnload(cancel, unloadMode); });
}
void Main::OnUnload(Integer& cancel) { Form_Unload(cancel); }

// ---- start-up ----

void Main::Form_Load() {
  AppLoaded = False;
  for (int v = 1; v <= kViewCount; ++v) common.ViewInterval[v] = 200;
  common.PasswordDialogOpen = false;
  common.FeedCount = 0;
  for (int v = 1; v <= kViewCount; ++v) common.CurrentPos[v] = 1;

  common.AppDir = QString::fromStdString(forms::App::Path());
  if (!common.AppDir.endsWith(QLatin1Char('/'))) common.AppDir += QLatin1Char('/');

  // One viewer per settings file: each writes its whole state at closing, so a second one would
  // undo the first one's changes. Settings that another user could have planted or could still
  // change are not used at all. Either way this viewer ends at once and writes nothing.
  settingsLock_ = std::make_unique<SettingsLock>("rovovez");
  if (!settingsLock_->Held()) {
    forms::MsgBox(SettingsRefusedMessage(*settingsLock_), forms::vbExclamation | forms::vbOKOnly, std::string(kMainTitle));
    Unload();
    return;
  }

  // Without a stored place on a monitor (a first start), the window opens in the middle of the screen.
  const std::optional<viewer::WindowRect> stored = LoadSettings(common);
  if (!stored || !PlaceAtStoredRect(*stored)) SetStartUpPosition(forms::kStartCenterScreen);

  splash_ = std::make_unique<Splash>();
  splash_->Load();
  splash_->Show();
  splash_->SetTopmost(True);
  forms::DoEvents();

  for (Integer v = 2; v <= kViewCount; ++v) CurrentFeedBox.Load(v);

  IMultiplexer* multiplexer = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_Multiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiplexer,
                                           reinterpret_cast<void**>(&multiplexer));
  if (ComponentsNotRegistered(created)) {
    forms::MsgBox(NotRegisteredMessage().toStdString(), forms::vbCritical | forms::vbOKOnly, std::string(kMainTitle));
    Unload();
    return;
  }
  CheckCall(created);
  FeedMultiplexer = multiplexer;
  SHORT stage = 0;
  CheckCall(FeedMultiplexer->get_StubSanity(&stage));
  if (stage > 0) {
    const QString message = QStringLiteral("IPP JPEG Stub code failed to load at stage ") + QString::number(stage) +
                            QStringLiteral(". Check your installation is correct and try again.\r\n") +
                            Text(SupportContactText);
    forms::MsgBox(message.toStdString(), forms::vbCritical | forms::vbOKOnly, std::string(kMainTitle));
    Unload();
    return;
  }

  // The tray object is attached and given its icon but never shown: no icon appears in the
  // notification area.
  SysTray = std::make_unique<SystemTray>();
  SysTray->Attach(Dummy);
  SysTray->SetIcon(Dummy.Picture());
  SysTray->DblClick = [this] { Guarded([this] { SysTray_DblClick(); }); };
  SysTray->MouseDown = [this](Integer& button, Integer& shift) {
    Guarded([&] { SysTray_MouseDown(button, shift); });
  };

  common.PasswordGrace = common.FullScreenOnStartup ? 3 : 2;
  HelpFile() = common.AppDir + QStringLiteral("Help/Rovovez.chm");
  // A damaged file's negative interval stops the cycling rather than the program.
  CycleTimer.SetInterval(std::max<forms::Long>(0, forms::Long{common.CycleInterval} * 1000));
  for (Integer v = 1; v <= kViewCount; ++v) CycleButton(v).SetValue(common.CycleEnabled[v] ? 1 : 0);
  EnableAudio.SetValue(common.AudioAlarm ? 1 : 0);

  PictureFrame.SetTop(kPaneTop);
  SizePanes(1.0);
  common.ZoomFactor = 1.0;
  for (int v = 1; v <= kViewCount; ++v) common.ViewSlotID[v] = NoSlot;
  LayoutViews(common.QuadView ? 1 : 0);

  SizePanes(1.0);
  QuadViewEnable.SetValue(common.QuadView ? 1 : 0);

  if (common.SettingsMissing) {
    splash_->Hide();
    AskFirstRunQuestions();
  }

  if (ShowTipsAtStartup()) ShowTipWindow();

  {
    FeedSource source(CurrentEntry(1).URL);
    SHORT slot = common.ViewSlotID[1];
    CheckCall(FeedMultiplexer->CreateFeed(source.get(), &slot, static_cast<LONG>(PictureFrame.hWnd()),
                                          common.ViewInterval[1], PauseFeed(1).Value() == 1 ? -1 : 0));
    common.ViewSlotID[1] = slot;
  }
  CheckCall(FeedMultiplexer->SetMaintainAspectRatio(common.ViewSlotID[1], common.MaintainAspect[1] ? -1 : 0));

  AppLoaded = True;
  CaptionPending[1] = true;

  Check1.SetValue(common.FullScreenOnStartup ? 1 : 0);
  if (!common.FullScreenOnStartup && common.PasswordRequired) SetWindowState(forms::kWindowMinimized);
  startedUp_ = true;
}

void Main::AskFirstRunQuestions() {
  if (Ask(QStringLiteral("There are currently no feeds defined in the master feed list.\r\n"
                         "Would you like to add feeds now?")) == forms::vbYes) {
    // Page 1 opens the dialog on the master feed list.
    RunSettingsDialog(*this, 1);
  }
  // FeedCount is read after the settings dialog has closed, so feeds added a moment ago count.
  // With an empty master list the second question is left out, as there would be nothing to choose
  // from.
  if (common.FeedCount > 0 &&
      Ask(QStringLiteral("There are no feeds specified for viewing in the main view.\r\n"
                         "Would you like to edit the view list now?")) == forms::vbYes) {
    ConfigView = 1;
    RunViewSettingsDialog(*this, 1);
    ConfigView = 0;
  }
}

// A stored place that lies on no monitor (a screen since removed) is not taken.
bool Main::PlaceAtStoredRect(const viewer::WindowRect& stored) {
  const std::optional<QRect> rect = StoredPlace(stored, forms::MonitorRects());
  if (rect) SetWindowRect(*rect);
  return rect.has_value();
}

// The position is held against the view's own count and against the bound of the table that the
// views share. With a count of 3, positions 1 to 3 can pass, while 0 and 4 give an empty entry
// with an empty address.
FeedEntry Main::CurrentEntry(int view) const {
  const Integer position = common.CurrentPos[view];
  if (position < 1 || position > common.ViewFeedCount[view] || position > common.ViewFeeds.UBound()) return {};
  return common.ViewFeeds(view, position);
}

// Painting the main window may follow its coming to the front, so the splash window is raised
// again. The pointer alone does not tell whether that form is still loaded, hence the test by
// name.
void Main::Form_Paint() {
  if (IsFormLoaded(QStringLiteral("splash")) && splash_) splash_->SetTopmost(True);
}

// ---- buttons and the tray ----

void Main::SettingsButton_Click() {
  RunSettingsDialog(*this);
  // RunSettingsDialog returns when the dialog has closed, so this line and the loop work from
  // `common` as it stands then, after OK and Cancel alike.
  EnableAudio.SetValue(common.AudioAlarm ? 1 : 0);
  for (int v = 1; v <= kViewCount; ++v) {
    if (common.ViewSlotID[v] < NoSlot) CheckCall(FeedMultiplexer->ForceRefresh(common.ViewSlotID[v]));
    if (common.ViewSlotID[v] < NoSlot) {
      CheckCall(FeedMultiplexer->SetMaintainAspectRatio(common.ViewSlotID[v], common.MaintainAspect[v] ? -1 : 0));
    }
  }
}

void Main::HelpButton_Click() { ShowHelpWindow(); }

void Main::SysTray_DblClick() { ForceForeground(hWnd()); }

void Main::SysTray_MouseDown(Integer&, Integer&) {}

// ---- the password gate ----

Integer Main::CheckPassword() {
  // Returns 0 to let the operator pass and another value to refuse. Remaining grace is spent in
  // place of a prompt: with 2 left, two calls return 0 unasked and the third asks.
  if (common.PasswordGrace >= 1) {
    --common.PasswordGrace;
    return 0;
  }
  checkingPassword_ = true;
  const auto checked = qScopeGuard([this] { checkingPassword_ = false; });  // also when the prompt fails
  Password prompt;
  prompt.Load();
  // Modal, so the call comes back after one of the prompt's buttons has hidden it and left 0 or
  // 255 in Result.
  prompt.Show(forms::kModal);
  const Integer result = prompt.Result;
  prompt.Unload();
  return result;
}

void Main::Form_Resize() {
  // A change of state that the window system reports while the prompt is up, or after it has been
  // answered and before its modal loop has ended, is the prompt's to decide: it would otherwise open
  // a second prompt inside the first.
  if (common.PasswordDialogOpen || checkingPassword_) return;
  // Only a change to the normal state is checked, and not while the program itself is laying the
  // window out. After a refusal the window is minimized again; the resize that this causes finds
  // the minimized state and asks nothing.
  if (WindowState() == forms::kWindowNormal && common.PasswordRequired && !Resizing) {
    if (CheckPassword() != 0) {
      SetWindowState(forms::kWindowMinimized);
      return;
    }
  }
  // Full screen takes the minimise box and the system menu away; the normal window has them again.
  if (!common.FullScreen) SetStyle(Style() | forms::WS_MINIMIZEBOX | forms::WS_SYSMENU);
}

// ---- shut-down ----

void Main::Form_QueryUnload(Integer& cancel, Integer&) {
  if (!ending_ && common.PasswordRequired && (WindowState() == forms::kWindowMinimized || common.FullScreen)) {
    if (CheckPassword() != 0) {
      cancel = 1;
      return;
    }
  }
  ending_ = true;
  AppLoaded = False;
  CycleTimer.SetEnabled(False);
  Hide();

  // The notice is on the screen, drawn, before anything below may hold the thread.
  Stopping stopping;
  stopping.Show();
  stopping.Refresh();
  forms::DoEvents();

  // A start-up that never finished has nothing to save: writing the file would only store the defaults
  // of a first start, and the next start would then skip its first-run questions.
  if (startedUp_) SaveTheSettings();
  forms::DoEvents();

  for (int v = kViewCount; v >= 1; --v) {
    if (common.ViewSlotID[v] < NoSlot && FeedMultiplexer) CheckCall(FeedMultiplexer->DeleteFeed(common.ViewSlotID[v]));
    common.ViewSlotID[v] = NoSlot;
    forms::DoEvents();
  }

  const DWORD start = GetTickCount();
  if (FeedMultiplexer) CheckCall(FeedMultiplexer->Shutdown());
  PumpMessagesUntil(start, kShutdownPumpMs);

  stopping.Hide();
  stopping.Unload();
}

// The multiplexer's last release ends the process with exit code 0; nothing after it runs.
void Main::Form_Unload(Integer&) {
  IMultiplexer* multiplexer = FeedMultiplexer;
  FeedMultiplexer = nullptr;
  if (multiplexer) {
    multiplexer->Release();
    return;
  }
  // Ended within the start-up (the settings were not this viewer's to use), the program's main sees
  // the window unloaded and returns the failure itself; an exit asked for outside any event loop
  // would instead make every later loop of the process return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(kExitFailure);
}

void Main::SaveTheSettings() {
  if (!settingsLock_ || !settingsLock_->Held()) return;  // the settings are another program's to write
  const QRect outer = WindowRect();
  const viewer::WindowRect rect{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
  const SettingsSaveResult result = SaveSettings(common, rect);
  if (!result) {
    forms::MsgBox(result.error.toStdString(), forms::vbExclamation | forms::vbOKOnly, std::string(kMainTitle));
  }
}

// ---- unexpected errors ----

void Main::UnexpectedError(const std::exception& error) noexcept {
  int number = 51;  // an internal error
  if (const auto* runtime = dynamic_cast<const forms::RuntimeError*>(&error)) number = runtime->Number();
  else if (dynamic_cast<const std::bad_alloc*>(&error)) number = 7;
  try {
    const std::string ending = startedUp_ ? std::string("The settings are saved and ") + kMainTitle + " ends."
                                          : std::string(kMainTitle) + " ends.";
    const std::string text =
        "Run-time error '" + std::to_string(number) + "':\r\n\r\n" + error.what() + "\r\n\r\n" + ending;
    forms::MsgBox(text, forms::vbCritical | forms::vbOKOnly, std::string(kMainTitle));
    if (!ending_) {
      // An orderly end: the shut-down saves the settings, stops the feeds and releases the
      // multiplexer, whose release ends the process. The password gate does not hold it up.
      ending_ = true;
      if (Unload()) return;
    }
  } catch (...) {
  }
  // The error came from the shut-down itself (or the end could not be made in order).
  ExitProcess(kExitFailure);
}

}  // namespace viewer
