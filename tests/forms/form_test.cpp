// Forms: loading, showing modeless and modal, unloading with QueryUnload, the collection of loaded
// forms, sizes in twips, Resize, window styles and the form's own keys.
#include "platform/forms/form.h"
#include "platform/forms/command_button.h"
#include "platform/forms/screen.h"
#include "platform/forms/text_box.h"
#include "platform/forms/timer.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTimer>
#include <string>

namespace forms {
namespace {

// A form that records its events.
class TracingForm : public Form {
 public:
  explicit TracingForm(const QString& name) : Form(name) {}
  std::string trace;
  // Copied into the QueryUnload event's cancel argument: 1 refuses the unload, 0 lets it go on to
  // Unload.
  Integer cancelQuery = 0;
  Integer cancelUnload = 0;
  // Counted apart from the trace, so that a Resize never splits a sequence such as
  // "query1;unload;" that the tests look for in one piece.
  int resizes = 0;

 protected:
  void OnLoad() override { trace += "load;"; }
  void OnActivate() override { trace += "activate;"; }
  void OnResize() override { ++resizes; }
  // The mode goes into the trace, so a test can tell who asked: 1 for a call of Unload, 0 for
  // closing the window.
  void OnQueryUnload(Integer& cancel, Integer& mode) override {
    trace += "query" + std::to_string(mode) + ";";
    cancel = cancelQuery;
  }
  void OnUnload(Integer& cancel) override {
    trace += "unload;";
    cancel = cancelUnload;
  }
  void OnKeyUp(Integer& code, Integer&) override { trace += "keyup" + std::to_string(code) + ";"; }
};

class FormTest : public test::FormTest {};  // the shared set-up under this file's name

TEST_F(FormTest, LoadShowAndUnloadInOrder) {
  TracingForm form(QStringLiteral("Settings"));
  EXPECT_FALSE(form.IsLoaded());
  // Constructing a form does not enter it in the collection of loaded forms; loading does. The
  // lookups here use three spellings of one name, because case does not count.
  EXPECT_EQ(FindLoadedForm(QStringLiteral("settings")), nullptr);
  form.Show();
  form.Show();  // a second Show loads nothing again
  EXPECT_TRUE(form.IsLoaded());
  EXPECT_EQ(FindLoadedForm(QStringLiteral("SETTINGS")), &form);
  EXPECT_TRUE(form.Unload());
  // Unloading ends the loaded state, not the object: the form and its window can still be asked
  // afterwards.
  EXPECT_FALSE(form.Window()->isVisible());
  EXPECT_EQ(FindLoadedForm(QStringLiteral("Settings")), nullptr);
  // Only the start of the trace and the unload pair are fixed; what showing the form records in
  // between is left open.
  EXPECT_EQ(form.trace.substr(0, 5), "load;");
  EXPECT_NE(form.trace.find("query1;unload;"), std::string::npos) << form.trace;
}

TEST_F(FormTest, QueryUnloadOrUnloadCanCancel) {
  TracingForm form(QStringLiteral("Main"));
  form.Show();
  form.cancelQuery = 1;
  EXPECT_FALSE(form.Unload());
  EXPECT_TRUE(form.IsLoaded());
  // The query has to agree first, or the Unload event that is to refuse this time would not be
  // reached.
  form.cancelQuery = 0;
  form.cancelUnload = 1;
  EXPECT_FALSE(form.Unload());
  EXPECT_TRUE(form.Window()->isVisible());
  form.cancelUnload = 0;
  EXPECT_TRUE(form.Unload());
}

TEST_F(FormTest, ClosingTheWindowUnloadsWithTheControlMenuMode) {
  TracingForm form(QStringLiteral("Main"));
  form.Show();
  form.cancelQuery = 1;
  form.Window()->close();
  EXPECT_TRUE(form.Window()->isVisible());
  form.cancelQuery = 0;
  form.Window()->close();
  EXPECT_FALSE(form.IsLoaded());
  // The first "query0;" is the refused close, with no "unload;" after it; the second close is let
  // through and adds "query0;unload;".
  EXPECT_NE(form.trace.find("query0;query0;unload;"), std::string::npos) << form.trace;
}

// A form without a control box offers no close; a window manager that closes it anyway gets what
// Escape gives: the cancel button's Click, or nothing without an enabled one.
TEST_F(FormTest, ClosingAWindowWithoutControlBoxClicksItsCancelButton) {
  TracingForm form(QStringLiteral("Prompt"));
  form.SetControlBox(False);
  CommandButton cancel(form, QStringLiteral("Command2"));
  cancel.SetCancel(True);
  int clicks = 0;
  cancel.Click = [&] {
    ++clicks;
    // The handler hides the form, so the hidden window seen at the end is the button's doing and
    // not the close's.
    form.Hide();
  };
  form.Show();
  cancel.SetEnabled(False);
  form.Window()->close();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(form.Window()->isVisible()) << "without an enabled cancel button the close is refused";
  cancel.SetEnabled(True);
  form.Window()->close();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form.Window()->isVisible());
  EXPECT_TRUE(form.IsLoaded()) << "Cancel decides; the close itself unloads nothing";
  // The close was turned into a click before any unloading began, so not even QueryUnload was
  // raised.
  EXPECT_EQ(form.trace.find("query"), std::string::npos) << form.trace;
}

TEST_F(FormTest, ModalShowRunsANestedLoopInWhichTimersTick) {
  TracingForm owner(QStringLiteral("Main"));
  Timer tidy(owner, QStringLiteral("TidyTimer"));
  owner.Load();
  int ticks = 0;
  // Ticks arrive only while events are processed. The test itself is held in the modal Show, so
  // any tick counted shows that a loop runs inside that call.
  tidy.Tick = [&] { ++ticks; };
  tidy.SetInterval(5);
  TracingForm dialog(QStringLiteral("ViewSettings"));
  bool hiddenFromInside = false;
  // This has to be queued before the modal Show, which does not return until the dialog is hidden
  // or unloaded; without it the test would hang.
  QTimer::singleShot(100, [&] {
    hiddenFromInside = true;
    dialog.Hide();
  });
  dialog.Show(kModal);
  EXPECT_TRUE(hiddenFromInside);
  // An interval of 5 ms would allow about 20 ticks in the 100 ms; asking for 3 leaves room for a
  // slow machine.
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(dialog.IsLoaded());  // hiding ends the modal loop without unloading
  // A modal form cannot be shown modal while it is visible.
  dialog.Show();
  try {
    dialog.Show(kModal);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 400);
  }
  // Queued now, run later: the unloading waits for the event loop that the modal Show starts.
  QTimer::singleShot(0, [&] { dialog.Unload(); });
  // The dialog is still visible from the modeless Show, and showing it modal in that state would
  // raise error 400 again.
  dialog.Hide();
  dialog.Show(kModal);  // unloading also ends the loop
  EXPECT_FALSE(dialog.IsLoaded());
}

TEST_F(FormTest, OuterAndClientSizesInTwips) {
  TracingForm form(QStringLiteral("Main"));
  form.Show();
  // The scale sizes are those of the client area. At 96 dpi a pixel is 15 twips, so 400 pixels are
  // passed as 6000.
  form.SetScaleWidth(400 * TwipsPerPixelX());
  form.SetScaleHeight(300 * TwipsPerPixelY());
  EXPECT_EQ(form.Window()->size(), QSize(400, 300));
  const Single borderX = form.Width() - form.ScaleWidth();
  const Single borderY = form.Height() - form.ScaleHeight();
  EXPECT_GE(borderX, 0);
  // Width and Height include the frame, so its share is added to arrive at a client area of
  // exactly 500 by 200 pixels.
  form.SetWidth(500 * TwipsPerPixelX() + borderX);
  form.SetHeight(200 * TwipsPerPixelY() + borderY);
  EXPECT_EQ(form.Window()->size(), QSize(500, 200));
  form.Move(30 * TwipsPerPixelX(), 40 * TwipsPerPixelY());
  EXPECT_EQ(form.WindowRect().topLeft(), QPoint(30, 40));
  // WindowRect counts in pixels, unlike Width, so the frame's twips are divided back before they
  // are added to the 320 client pixels.
  form.SetWindowRect(QRect(10, 20, 320 + static_cast<int>(borderX / TwipsPerPixelX()), 240));
  EXPECT_EQ(form.Window()->width(), 320);
  EXPECT_FLOAT_EQ(form.Left(), 10 * TwipsPerPixelX());
}

TEST_F(FormTest, ResizeFollowsEachChangeOfSizeOnce) {
  TracingForm form(QStringLiteral("Main"));
  form.SetScaleWidth(1500);  // before loading: a design value, no event
  EXPECT_EQ(form.resizes, 0);
  form.Show();
  // How many events the first showing raises is left open; the later counts are measured from this
  // number.
  const int afterShow = form.resizes;
  EXPECT_GE(afterShow, 1);
  form.SetScaleWidth(3000);
  EXPECT_EQ(form.resizes, afterShow + 1);
  // Setting the size it already has raises nothing, so the count stays at one above the start.
  form.SetScaleWidth(3000);
  EXPECT_EQ(form.resizes, afterShow + 1);
  // Minimising and restoring count as one change of size each, which takes the count to two and
  // then three above the start.
  form.SetWindowState(kWindowMinimized);
  EXPECT_EQ(form.WindowState(), kWindowMinimized);
  EXPECT_EQ(form.resizes, afterShow + 2);
  form.SetWindowState(kWindowNormal);
  EXPECT_EQ(form.resizes, afterShow + 3);
}

TEST_F(FormTest, BorderStyleGivesTheWindowStyleBits) {
  struct Case {
    Integer border;
    bool controlBox;
    bool minButton;
    bool maxButton;
    Long style;
    bool frameless;
  };
  // The rows show which settings override others: a fixed dialog drops both boxes though they are
  // asked for, a form without a control box loses them along with WS_SYSMENU, and no border leaves
  // no bits at all.
  const Case cases[] = {
      {kBorderNone, true, true, true, 0, true},
      {kBorderFixedSingle, true, true, false, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false},
      {kBorderSizable, true, true, true, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false},
      {kBorderFixedDialog, true, true, true, WS_CAPTION | WS_SYSMENU, false},
      // A locked prompt: sizable, but nothing in its title bar closes or shrinks it.
      {kBorderSizable, false, true, true, WS_CAPTION | WS_THICKFRAME, false},
      {kBorderFixedDialog, false, true, true, WS_CAPTION, false},
  };
  for (const auto& c : cases) {
    Form form(QStringLiteral("Styled"));
    form.SetControlBox(ToBoolean(c.controlBox));
    form.SetMinButton(ToBoolean(c.minButton));
    form.SetMaxButton(ToBoolean(c.maxButton));
    form.SetBorderStyle(c.border);
    EXPECT_EQ(form.Style(), c.style) << "border " << c.border;
    EXPECT_EQ(form.Window()->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << "border " << c.border;
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized by the user.
    const bool fixed = form.Window()->minimumSize() == form.Window()->maximumSize();
    // Only a sizing frame with a maximise box lets the window be sized: window managers offer
    // maximising to any window they may size.
    EXPECT_EQ(fixed, !((c.style & WS_THICKFRAME) && (c.style & WS_MAXIMIZEBOX))) << "border " << c.border;
    // The borderless row asks for a control box too, but without a title bar there is no close
    // button to offer.
    EXPECT_EQ(form.Window()->windowFlags().testFlag(Qt::WindowCloseButtonHint), c.controlBox && !c.frameless)
        << "border " << c.border;
  }
}

TEST_F(FormTest, WritingStyleBitsChangesTheFrameAndKeepsTheWindowShown) {
  Form form(QStringLiteral("Main"));
  form.Show();
  form.SetStyle(form.Style() & ~(WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(form.Window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  // Qt hides a widget when its window flags change, so the form has to show itself again after
  // each new style.
  EXPECT_TRUE(form.Window()->isVisible());
  form.SetStyle(form.Style() | WS_CAPTION | WS_MINIMIZEBOX | WS_SYSMENU);
  EXPECT_TRUE(form.Window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.Window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  form.SetTopmost(True);
  EXPECT_TRUE(form.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form.Window()->isVisible());
}

TEST_F(FormTest, CentredStartUpPositionCentresOnTheScreen) {
  Form form(QStringLiteral("Splash"));
  form.SetBorderStyle(kBorderNone);
  form.SetStartUpPosition(kStartCenterScreen);
  form.SetScaleWidth(272 * TwipsPerPixelX());
  form.SetScaleHeight(144 * TwipsPerPixelY());
  form.Show();
  const QRect screen = PrimaryScreenRect();
  // Halving forgives one pixel of rounding: centres at 958 and 959 both give 479.
  EXPECT_EQ(form.WindowRect().center().x() / 2, screen.center().x() / 2);
  EXPECT_EQ(form.WindowRect().center().y() / 2, screen.center().y() / 2);
}

TEST_F(FormTest, KeysReachTheFormWhenNoControlHasTheFocus) {
  TracingForm form(QStringLiteral("Main"));
  test::ShowActive(form);
  form.Window()->setFocus();
  QTest::keyClick(form.Window(), Qt::Key_Pause);
  QTest::keyClick(form.Window(), Qt::Key_P);
  // The form gets virtual-key codes, not Qt's: Pause arrives as 19, which is not the value of
  // Qt::Key_Pause, and P as 80.
  EXPECT_NE(form.trace.find("keyup19;keyup80;"), std::string::npos) << form.trace;
}

TEST_F(FormTest, ActivateAndPaintFollowTheWindow) {
  class Painted : public TracingForm {
   public:
    Painted() : TracingForm(QStringLiteral("Main")) {}
    int paints = 0;

   protected:
    void OnPaint() override { ++paints; }
  } form;
  TracingForm other(QStringLiteral("Help"));
  test::ShowActive(form);
  // Painting comes through the event loop some time after showing, hence the wait instead of an
  // immediate check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.paints > 0; }, 2000));
  EXPECT_NE(form.trace.find("activate;"), std::string::npos) << form.trace;
  test::ShowActive(other);
  // Forgets the first activation, so that the "activate;" found below can only come from the
  // return to the front.
  form.trace.clear();
  // Coming back to the front activates it again.
  EXPECT_TRUE(form.BringToFront());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.Window(); }, 2000));
  EXPECT_NE(form.trace.find("activate;"), std::string::npos) << form.trace;
}

TEST_F(FormTest, BringToFrontRestoresAMinimisedWindow) {
  Form form(QStringLiteral("Main"));
  form.Show();
  form.SetWindowState(kWindowMinimized);
  form.BringToFront();
  EXPECT_EQ(form.WindowState(), kWindowNormal);
  EXPECT_TRUE(form.Window()->isVisible());
}

TEST_F(FormTest, DoEventsRunsWhatIsWaiting) {
  bool ran = false;
  // A timer of zero length fires only once events are processed, so the flag stays false until
  // DoEvents.
  QTimer::singleShot(0, [&] { ran = true; });
  DoEvents();
  EXPECT_TRUE(ran);
}

// A form that names no font has VB's MS Sans Serif 8 pt, drawn like every design font with Liberation
// Sans; its controls take the form's font.
TEST_F(FormTest, FormsAndTheirControlsDrawTheDesignFontsWithLiberationSans) {
  Form form(QStringLiteral("Main"));
  TextBox text(form, QStringLiteral("Text1"));
  for (QWidget* widget : {form.Window(), text.Widget()}) {
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), 8);
    // QFont holds what was asked for; QFontInfo tells which font is really used, so the
    // substitution shows only here.
    const QFontInfo info(widget->font());
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(info.pixelSize(), qRound(8.0 * widget->logicalDpiY() / 72));  // 11 pixels at 96 dpi
  }
  QFont designed(QStringLiteral("Microsoft Sans Serif"));
  designed.setPointSizeF(8.25);
  designed.setBold(true);
  // Only the family is replaced: the 8.25 points and the bold of the requested font must survive.
  text.SetFont(designed);
  const QFontInfo info(text.Widget()->font());
  EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
  EXPECT_DOUBLE_EQ(info.pointSizeF(), 8.25);
  EXPECT_TRUE(info.bold());
}

TEST_F(FormTest, HandlesFindTheirForms) {
  Form a(QStringLiteral("A"));
  Form b(QStringLiteral("B"));
  EXPECT_NE(a.hWnd(), b.hWnd());
  EXPECT_EQ(Form::FromHandle(b.hWnd()), &b);
  // The form is destroyed as the lambda returns, so only its number is left. Looking up such a
  // handle must give null and not a dangling pointer.
  const Long gone = [] {
    Form temporary(QStringLiteral("T"));
    return temporary.hWnd();
  }();
  EXPECT_EQ(Form::FromHandle(gone), nullptr);
}

TEST_F(FormTest, ScreenMousePointerShowsTheHourglassOverTheApplication) {
  SetScreenMousePointer(kHourglassPointer);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt stacks override cursors, and each needs its own restore. Had this call pushed a second one,
  // the single reset below would leave an hourglass behind.
  SetScreenMousePointer(kHourglassPointer);  // not stacked twice
  SetScreenMousePointer(kDefaultPointer);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_THROW(SetScreenMousePointer(5), RuntimeError);
}

TEST_F(FormTest, MonitorOfAWindowIsTheOneHoldingMostOfIt) {
  Form form(QStringLiteral("Main"));
  form.Show();
  const QRect primary = PrimaryScreenRect();
  form.SetWindowRect(QRect(primary.topLeft() + QPoint(10, 10), QSize(200, 100)));
  // Asserted and not just expected, because the next line dereferences the optional.
  ASSERT_TRUE(MonitorOfWindow(form).has_value());
  EXPECT_EQ(*MonitorOfWindow(form), primary);
  // Far beyond the right and bottom edges no part of the window lies on the primary screen, and
  // the answer is empty, not the nearest monitor.
  form.SetWindowRect(QRect(primary.right() + 5000, primary.bottom() + 5000, 200, 100));
  EXPECT_FALSE(MonitorOfWindow(form).has_value());
  EXPECT_FLOAT_EQ(ScreenWidth(), primary.width() * TwipsPerPixelX());
}

}  // namespace
}  // namespace forms
