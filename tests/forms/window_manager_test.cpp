// Full screen and owned dialogs under a real window manager: an Xvfb server and openbox, started by
// this test. The window manager decides frames, stacking and focus here, so
// these checks read what it did (frame extents, window state, stacking order, the focus window).
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/screen.h"
#include "platform/forms/twips.h"
#include "platform/forms/window_manager.h"
#include "tests/forms/x_properties.h"
#include "tests/forms/x_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace forms {
namespace {

// The X session and the application that runs on it; the application ends before the server.
class XEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    session_ = std::make_unique<test::XSession>(std::vector<std::string>{"-screen", "0", "1024x768x24"});
    if (!session_->Ready()) return;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "window-manager-tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    session_.reset();
  }
  static bool Ready() { return app_ != nullptr; }
  static std::string Reason() { return session_ ? session_->Reason() : "no session"; }
  static bool WindowManagerRunning() { return !session_ || session_->WindowManagerRunning(); }
  static void StopWindowManager() { session_->StopWindowManager(); }
  static bool StartWindowManager() { return session_->StartWindowManager(); }

 private:
  static inline std::unique_ptr<test::XSession> session_;
  static inline std::unique_ptr<QApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

using test::Atom;
using test::Connection;
using test::AwaitOfferedActions;
using test::Offered;
using test::Property;
using test::Root;

xcb_window_t XWindow(const Form& form) { return static_cast<xcb_window_t>(form.Window()->winId()); }

bool HasFullScreenState(const Form& form) {
  const auto states = Property(XWindow(form), Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
  return std::find(states.begin(), states.end(), Atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
}

// Where the window manager put the frame's outer corner: the client area's place on the screen less
// the frame's extents (left, right, top, bottom), as the X server has them, whatever Qt learnt of them.
QPoint FrameCornerOnScreen(const Form& form) {
  xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
      Connection(), xcb_translate_coordinates(Connection(), XWindow(form), Root(), 0, 0), nullptr);
  QPoint corner = place ? QPoint(place->dst_x, place->dst_y) : QPoint();
  free(place);
  const auto extents = Property(XWindow(form), Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (extents.size() == 4) corner -= QPoint(static_cast<int>(extents[0]), static_cast<int>(extents[2]));
  return corner;
}

// Position in the window manager's stacking order, bottom first; -1 when it does not list the window.
int StackingPlace(const Form& form) {
  const auto stack = Property(Root(), Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  const auto it = std::find(stack.begin(), stack.end(), XWindow(form));
  return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
}

// The picture the X server holds of the form's client area now; null when it holds none (a window
// not yet mapped).
QImage ServerPicture(const Form& form) {
  const QSize size = form.Window()->size();
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      Connection(),
      xcb_get_image(Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, XWindow(form), 0, 0, static_cast<uint16_t>(size.width()),
                    static_cast<uint16_t>(size.height()), ~0u),
      nullptr);
  QImage picture;
  if (reply && reply->depth == 24 &&
      xcb_get_image_data_length(reply) >= size.width() * size.height() * 4) {
    picture = QImage(xcb_get_image_data(reply), size.width(), size.height(), QImage::Format_RGB32).copy();
  }
  free(reply);
  return picture;
}

int DarkPixels(const QImage& picture, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom() && y < picture.height(); ++y) {
    for (int x = area.left(); x <= area.right() && x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 96;
  }
  return dark;
}

constexpr int kWait = test::kWindowManagerWait;

bool Framed(const Form& form) { return form.WindowRect() != form.Window()->geometry(); }

// The main window as designed: fixed single border with a minimise button, key preview on.
class MainLike : public Form {
 public:
  MainLike() : Form(QStringLiteral("Main")) {
    SetCaption(QStringLiteral("Kestrin Rovovez"));
    SetMaxButton(False);
    SetBorderStyle(kBorderFixedSingle);
    SetKeyPreview(True);
    SetScaleWidth(400 * TwipsPerPixelX());
    SetScaleHeight(300 * TwipsPerPixelY());
  }
  std::string keys;

  // Going full screen and back as the viewer does it, through the window's style and rectangle.
  void Enter(const QRect& monitor) {
    SetCaption(QString());
    SetBorderStyle(kBorderFixedDialog);
    SetStyle(Style() & ~(WS_CAPTION | WS_THICKFRAME));
    SetWindowRect(monitor);
    SetBorderStyle(kBorderFixedDialog);
  }
  void Leave(const QPoint& savedPosition) {
    SetCaption(QStringLiteral("Kestrin Rovovez"));
    SetBorderStyle(kBorderSizable);
    SetWindowState(kWindowNormal);
    AwaitFrame(3000);
    SetScaleWidth(400 * TwipsPerPixelX());
    SetScaleHeight(300 * TwipsPerPixelY());
    Move(savedPosition.x() * TwipsPerPixelX(), savedPosition.y() * TwipsPerPixelY());
  }

 protected:
  void OnKeyUp(Integer& code, Integer&) override { keys += "keyup" + std::to_string(code) + ";"; }
};

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(XEnvironment::Ready()) << XEnvironment::Reason();
    monitor_ = PrimaryScreenRect();
    ASSERT_EQ(monitor_, QRect(0, 0, 1024, 768));
  }

  // Shows the window away from the monitor's corner and waits until the window manager has framed it.
  void ShowFramed(MainLike& main) {
    main.Move((monitor_.left() + 60) * TwipsPerPixelX(), (monitor_.top() + 50) * TwipsPerPixelY());
    main.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(main); }, kWait))
        << "openbox drew no frame; openbox running: " << XEnvironment::WindowManagerRunning();
  }

  // Out of full screen, the window has its frame and the size Leave asked for, and its outer corner
  // is where it was: on the screen as the X server has it, and as the form reports it.
  static void ExpectBackInAWindowAt(const MainLike& main, const QPoint& corner) {
    const auto back = [&] {
      return !HasFullScreenState(main) && Framed(main) && FrameCornerOnScreen(main) == corner &&
             main.WindowRect().topLeft() == corner && main.Window()->size() == QSize(400, 300);
    };
    EXPECT_TRUE(QTest::qWaitFor(back, kWait))
        << "after leaving: state " << HasFullScreenState(main) << ", framed " << Framed(main) << ", frame at "
        << FrameCornerOnScreen(main).x() << "," << FrameCornerOnScreen(main).y() << " (the form says "
        << main.WindowRect().x() << "," << main.WindowRect().y() << ") instead of " << corner.x() << "," << corner.y()
        << ", client " << main.Window()->width() << "x" << main.Window()->height();
  }

  QRect monitor_;
};

TEST_F(WindowManagerTest, FullScreenCoversTheMonitorWithoutFrameAndLeavingGivesItBack) {
  MainLike main;
  ShowFramed(main);
  const QRect saved = main.WindowRect();
  main.Enter(monitor_);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return HasFullScreenState(main) && main.Window()->frameGeometry() == monitor_ && !Framed(main); }, kWait))
      << "full screen: state " << HasFullScreenState(main) << ", framed " << Framed(main);
  EXPECT_EQ(main.Window()->geometry(), monitor_);
  EXPECT_EQ(main.Window()->screen()->geometry(), monitor_);
  main.Leave(saved.topLeft());
  ExpectBackInAWindowAt(main, saved.topLeft());
}

// Shown full screen from the start, the window is framed for the first time when it leaves; the
// frame comes after the window manager has placed it.
TEST_F(WindowManagerTest, AWindowShownFullScreenGetsItsFrameAndPlaceOnLeaving) {
  MainLike main;
  const QPoint saved(monitor_.left() + 60, monitor_.top() + 50);
  main.Move(saved.x() * TwipsPerPixelX(), saved.y() * TwipsPerPixelY());
  main.Enter(monitor_);
  main.Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasFullScreenState(main) && main.WindowRect() == monitor_; }, kWait));
  main.Leave(saved);
  ExpectBackInAWindowAt(main, saved);
}

// On a display without a window manager (a kiosk session) no frame comes, and a window that has
// just been given one does not wait for it; the window manager's return is seen at once.
TEST_F(WindowManagerTest, WithoutAWindowManagerNothingWaitsForAFrame) {
  ASSERT_TRUE(forms::WindowManagerRunning());
  XEnvironment::StopWindowManager();
  EXPECT_FALSE(forms::WindowManagerRunning());
  {
    MainLike main;
    main.Show();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(main.AwaitFrame(5000));
    EXPECT_LT(clock.elapsed(), 2500) << "waited for a frame that cannot come";
  }
  ASSERT_TRUE(XEnvironment::StartWindowManager());
  EXPECT_TRUE(forms::WindowManagerRunning());
}

// A window without a task-bar button opened from another one (a tip from a help window), when it
// goes, leaves the one it was opened from active, as the window below it; the window manager on its
// own gives the focus to the main window.
TEST_F(WindowManagerTest, AModelessWindowThatGoesLeavesTheWindowItWasOpenedFromActive) {
  MainLike main;
  ShowFramed(main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.Window()));
  Form help(QStringLiteral("Help"));
  help.SetShowInTaskbar(False);
  help.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help.Window()));
  Form tip(QStringLiteral("Tip"));
  tip.SetShowInTaskbar(False);
  tip.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(tip.Window()));
  for (const bool unload : {false, true}) {
    SCOPED_TRACE(unload ? "unloaded" : "hidden");
    if (unload) {
      tip.Show();
      ASSERT_TRUE(QTest::qWaitForWindowActive(tip.Window()));
      tip.Unload();
    } else {
      tip.Hide();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help.Window(); }, kWait))
        << "active: " << (QApplication::activeWindow() == main.Window() ? "the main window" : "another window");
    EXPECT_EQ(ActiveForm(), &help);
    // A moment later the window manager has not taken it elsewhere.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), help.Window());
  }
}

// The height of the title bar and frame above the client area.
int FrameTop(xcb_window_t window) {
  const auto extents = Property(window, Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  return extents.size() == 4 ? static_cast<int>(extents[2]) : -1;
}

// Each window of the program as its properties give it. Openbox offers closing and minimising to
// every window it frames, whatever the Motif hints say (only a window's type takes them away, and
// the types that do keep clicks from focusing the window); maximising it refuses to a window of
// fixed size, which every window without maximise button is. A notice (no caption, control box or
// buttons) has no title bar and is offered nothing; it draws its own edge.
TEST_F(WindowManagerTest, TheWindowManagerOffersTheTitleBarButtonsTheFormsPropertiesAllow) {
  struct Case {
    const char* window;
    const char* caption;
    Integer border;
    bool controlBox, minButton, maxButton, taskbar;
    Offered offered;
    bool titleBar;
  };
  const Case cases[] = {
      {"password prompt: sizable, no control box", "Locked", kBorderSizable, false, true, true, true, {true, true},
       true},
      {"acquisition: fixed dialog, no control box", "Acquire", kBorderFixedDialog, false, false, false, false,
       {true, true}, true},
      {"Settings, Help, tip: fixed dialog, close only", "Settings", kBorderFixedDialog, true, false, false, false,
       {true, true}, true},
      {"main window: fixed single, no maximise", "Main", kBorderFixedSingle, true, true, false, true, {true, true},
       true},
      {"main window out of full screen: sizable, no maximise", "Main", kBorderSizable, true, true, false, true,
       {true, true}, true},
      {"view list: sizable with both buttons", "View", kBorderSizable, true, true, true, true, {true, true, true, true},
       true},
      {"stopping notice: no caption, control box or buttons", "", kBorderFixedDialog, false, false, false, false, {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    Form form(QStringLiteral("Form"));
    form.SetCaption(QString::fromLatin1(c.caption));
    form.SetBorderStyle(c.border);
    form.SetControlBox(ToBoolean(c.controlBox));
    form.SetMinButton(ToBoolean(c.minButton));
    form.SetMaxButton(ToBoolean(c.maxButton));
    form.SetShowInTaskbar(ToBoolean(c.taskbar));
    form.SetScaleWidth(300 * TwipsPerPixelX());
    form.SetScaleHeight(120 * TwipsPerPixelY());
    form.Move(100 * TwipsPerPixelX(), 100 * TwipsPerPixelY());
    form.Show();
    const std::optional<Offered> offered = AwaitOfferedActions(XWindow(form));
    ASSERT_TRUE(offered.has_value()) << "the window manager never managed the window";
    EXPECT_EQ(*offered, c.offered);
    EXPECT_EQ(FrameTop(XWindow(form)) > 4, c.titleBar) << "frame top " << FrameTop(XWindow(form));
    if (!c.titleBar) {
      form.Refresh();
      const QImage picture = ServerPicture(form);
      ASSERT_FALSE(picture.isNull());
      const int edge = qGray(picture.pixel(picture.width() - 1, picture.height() / 2));
      const int face = qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
      EXPECT_LT(edge, face - 40) << "its own edge: " << edge << " against the face's " << face;
    }
    form.Unload();
  }
}

// Whether the window manager holds the window minimised (ICCCM WM_STATE Iconic).
bool Iconic(const Form& form) {
  const auto state = Property(XWindow(form), Atom("WM_STATE"), Atom("WM_STATE"));
  return !state.empty() && state[0] == 3;
}

// Asks the window manager to minimise the window, as its minimise button or a pager does (ICCCM
// WM_CHANGE_STATE to Iconic).
void MinimiseThroughTheWindowManager(const Form& form) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = XWindow(form);
  message.type = Atom("WM_CHANGE_STATE");
  message.data.data32[0] = 3;  // IconicState
  xcb_send_event(Connection(), 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(Connection());
}

// Openbox minimises any window it frames, also one without minimise button (a Help window); such a
// window comes back at once. One with the button stays minimised, and so does one that the program
// minimised itself.
TEST_F(WindowManagerTest, AWindowWithoutMinimiseButtonThatTheWindowManagerMinimisesComesBack) {
  struct Case {
    const char* window;
    bool minButton, byCode, staysMinimised;
  };
  const Case cases[] = {
      {"without minimise button", false, false, false},
      {"with minimise button", true, false, true},
      {"without minimise button, minimised by the program", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    Form form(QStringLiteral("Help"));
    form.SetCaption(QStringLiteral("Help"));
    form.SetBorderStyle(c.minButton ? kBorderFixedSingle : kBorderFixedDialog);
    form.SetMinButton(ToBoolean(c.minButton));
    form.SetMaxButton(False);
    form.SetShowInTaskbar(False);
    form.SetScaleWidth(300 * TwipsPerPixelX());
    form.SetScaleHeight(120 * TwipsPerPixelY());
    form.Show();
    // A request that comes while the window manager is still taking the window is lost.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(form); }, kWait));
    if (c.byCode) {
      form.SetWindowState(kWindowMinimized);
    } else {
      MinimiseThroughTheWindowManager(form);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Iconic(form); }, kWait)) << "the window manager did not minimise it";
    // Back within a moment, or still minimised a while later.
    const bool back = QTest::qWaitFor([&] { return !Iconic(form) && form.WindowState() == kWindowNormal; }, 3000);
    EXPECT_EQ(!back, c.staysMinimised) << "WM_STATE iconic " << Iconic(form) << ", state " << form.WindowState();
    if (back) {
      EXPECT_TRUE(form.Window()->isVisible());
    }
    form.Unload();
  }
}

// A notice shown before the thread is held for a long while (the feeds stopping) is drawn on the
// screen once Refresh returns, before any further event has run.
TEST_F(WindowManagerTest, ARefreshedNoticeIsOnTheScreenBeforeTheThreadIsHeld) {
  Form notice(QStringLiteral("Stopping"));
  notice.SetCaption(QString());
  notice.SetBorderStyle(kBorderFixedDialog);
  notice.SetControlBox(False);
  notice.SetStartUpPosition(kStartCenterScreen);
  notice.SetScaleWidth(4230);
  notice.SetScaleHeight(450);
  Label text(notice, QStringLiteral("Label1"));
  text.SetCaption(QStringLiteral("Stopping feeds - Please wait...."));
  text.Move(480, 60, 3315, 300);
  notice.Show();
  notice.Refresh();
  const QImage picture = ServerPicture(notice);  // what a person sees while the thread is held
  ASSERT_FALSE(picture.isNull()) << "the notice is not on the screen";
  const QRect label(480 / 15, 60 / 15, 3315 / 15, 300 / 15);
  EXPECT_GT(DarkPixels(picture, label), 40) << "the notice is blank";
  EXPECT_EQ(DarkPixels(picture, QRect(0, 0, 480 / 15, picture.height())), 0) << "left of the text";
}

TEST_F(WindowManagerTest, AModalPromptStaysAboveTheFullScreenWindowAndEscapeThenReachesIt) {
  MainLike main;
  ShowFramed(main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.Window()));
  main.Enter(monitor_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasFullScreenState(main); }, kWait));

  Form prompt(QStringLiteral("Password"));
  prompt.SetControlBox(False);
  CommandButton cancel(prompt, QStringLiteral("Command2"));
  cancel.SetCancel(True);
  cancel.Click = [&] { prompt.Hide(); };
  bool active = false;
  std::vector<uint32_t> transientFor;
  int promptPlace = -1;
  int mainPlace = -1;
  bool closedByEscape = false;
  QTimer::singleShot(0, [&] {
    active = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == prompt.Window()->windowHandle(); }, kWait);
    transientFor = Property(XWindow(prompt), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    (void)QTest::qWaitFor([&] { return StackingPlace(prompt) >= 0; }, kWait);
    promptPlace = StackingPlace(prompt);
    mainPlace = StackingPlace(main);
    QTest::keyClick(prompt.Window()->windowHandle(), Qt::Key_Escape);
    closedByEscape = !prompt.Window()->isVisible();
    prompt.Hide();  // the loop ends whatever the window manager did
  });
  prompt.Show(kModal);
  EXPECT_TRUE(active) << "the prompt never took the focus";
  EXPECT_TRUE(closedByEscape);
  EXPECT_EQ(transientFor, std::vector<uint32_t>{XWindow(main)});
  EXPECT_GT(promptPlace, mainPlace) << "the prompt lies below the full-screen window";
  // The window manager gives the focus back to the owner; its next Escape is the main window's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == main.Window()->windowHandle(); }, kWait));
  main.keys.clear();
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  EXPECT_EQ(main.keys, "keyup27;");
  EXPECT_TRUE(HasFullScreenState(main));
}

}  // namespace
}  // namespace forms
