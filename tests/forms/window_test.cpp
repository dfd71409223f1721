// Window-level behaviour: border styles and style bits written at run time, full screen over a
// monitor, and the owner of modal forms and message boxes.
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/screen.h"
#include "platform/forms/services/msgbox.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <string>

namespace forms {
namespace {

// The bits that give a window a visible frame. The tests clear both at once, and a style with
// neither left is expected to show as a frameless Qt window.
constexpr Long kFrameBits = WS_CAPTION | WS_THICKFRAME;

// The main window as designed: fixed single border, minimise button, no maximise button.
class MainLike : public Form {
 public:
  MainLike() : Form(QStringLiteral("Main")) {
    SetMaxButton(False);
    SetBorderStyle(kBorderFixedSingle);
    SetKeyPreview(True);
  }
  // Events in the order they arrive, each closed by a semicolon, so a test can compare the whole
  // sequence or search for one entry. A test clears it just before the part it wants to observe.
  std::string trace;

 protected:
  void OnActivate() override { trace += "activate;"; }
  void OnKeyUp(Integer& code, Integer&) override { trace += "keyup" + std::to_string(code) + ";"; }
};

// Asks Qt's window flags, not the form's style bits, so a check on both shows that a style change
// really reached the widget.
bool Frameless(const Form& form) { return form.Window()->windowFlags().testFlag(Qt::FramelessWindowHint); }
// Qt's view of the state; IsFullScreen() is the form's own answer, and the full-screen test
// expects the two to agree.
bool InFullScreenState(const Form& form) { return form.Window()->windowState().testFlag(Qt::WindowFullScreen); }

using WindowTest = test::FormTest;

TEST_F(WindowTest, StyleBitsRemovedAfterABorderStyleStayWhenThatStyleIsSetAgain) {
  MainLike form;
  form.Show();
  ASSERT_EQ(form.Style(), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  struct Step {
    const char* what;
    void (*change)(Form&);
    Long style;
  };
  // The steps build on each other, so their order matters. Setting the border style already in
  // force must leave removed bits off: after style 3 loses its caption, style 3 again still gives
  // WS_SYSMENU alone. A different style builds the bits afresh, which is why style 2 brings back
  // the caption and also the minimise box that style 3 had dropped. The last two steps repeat the
  // check with the minimise box.
  const Step steps[] = {
      {"border style 3", [](Form& f) { f.SetBorderStyle(kBorderFixedDialog); }, WS_CAPTION | WS_SYSMENU},
      {"caption and sizing frame removed", [](Form& f) { f.SetStyle(f.Style() & ~kFrameBits); }, WS_SYSMENU},
      {"border style 3 again", [](Form& f) { f.SetBorderStyle(kBorderFixedDialog); }, WS_SYSMENU},
      {"border style 2", [](Form& f) { f.SetBorderStyle(kBorderSizable); },
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX},
      {"minimise box removed", [](Form& f) { f.SetStyle(f.Style() & ~WS_MINIMIZEBOX); },
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU},
      {"border style 2 again", [](Form& f) { f.SetBorderStyle(kBorderSizable); },
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU},
  };
  for (const Step& step : steps) {
    step.change(form);
    EXPECT_EQ(form.Style(), step.style) << step.what;
    EXPECT_EQ(Frameless(form), !(step.style & kFrameBits)) << step.what;
    // WS_CAPTION covers more than one bit, so the whole mask is compared; a plain non-zero test
    // would take a part of it for a caption.
    EXPECT_EQ(form.Window()->windowFlags().testFlag(Qt::WindowTitleHint), (step.style & WS_CAPTION) == WS_CAPTION)
        << step.what;
    // Qt hides a shown widget when its window flags change, so each step also checks that the form
    // is visible again afterwards.
    EXPECT_TRUE(form.Window()->isVisible()) << step.what;
  }
}

TEST_F(WindowTest, AFramelessWindowOverAWholeMonitorTakesTheFullScreenState) {
  MainLike form;
  form.Show();
  const QRect monitor = PrimaryScreenRect();
  const QRect saved = form.WindowRect();
  // The steps of going full screen: no caption, border style 3, no caption bits, the monitor's
  // rectangle, border style 3 again.
  form.SetCaption(QString());
  form.SetBorderStyle(kBorderFixedDialog);
  form.SetStyle(form.Style() & ~kFrameBits);
  // Losing the frame is not enough: the window still has its old rectangle, so the state must not
  // change yet.
  EXPECT_FALSE(InFullScreenState(form));
  form.SetWindowRect(monitor);
  // Repeats the style already set. If this brought the caption back, the window would be framed
  // again and the full-screen checks below would fail.
  form.SetBorderStyle(kBorderFixedDialog);
  EXPECT_TRUE(form.IsFullScreen());
  EXPECT_TRUE(InFullScreenState(form));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.WindowRect() == monitor; }, 2000));
  EXPECT_TRUE(Frameless(form));
  // Leaving: a frame again gives the state back, and the old position can be restored.
  form.SetBorderStyle(kBorderSizable);
  EXPECT_FALSE(form.IsFullScreen());
  EXPECT_FALSE(InFullScreenState(form));
  form.SetWindowState(kWindowNormal);
  // Move takes twips while the saved rectangle is in pixels, hence the factors.
  form.Move(saved.left() * TwipsPerPixelX(), saved.top() * TwipsPerPixelY());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.WindowRect().topLeft() == saved.topLeft(); }, 2000));

  struct Case {
    const char* what;
    QRect rect;
    bool fullScreen;
  };
  // Only an exact cover counts. On a monitor 768 pixels high, the second case is 767 high and must
  // stay an ordinary window.
  const Case cases[] = {
      {"left half", QRect(monitor.topLeft(), QSize(monitor.width() / 2, monitor.height())), false},
      {"a pixel short", monitor.adjusted(0, 0, 0, -1), false},
      {"whole monitor", monitor, true},
  };
  for (const Case& c : cases) {
    Form plain(QStringLiteral("Plain"));
    plain.SetBorderStyle(kBorderNone);
    plain.Show();
    plain.SetWindowRect(c.rect);
    EXPECT_EQ(InFullScreenState(plain), c.fullScreen) << c.what;
    // A framed window over the monitor is a large window, not a full-screen one.
    Form framed(QStringLiteral("Framed"));
    framed.Show();
    framed.SetWindowRect(c.rect);
    EXPECT_FALSE(InFullScreenState(framed)) << c.what;
  }
}

TEST_F(WindowTest, AModalFormBelongsToTheActiveFormWhichIsActiveAgainAfterIt) {
  MainLike main;
  test::ShowActive(main);
  ASSERT_EQ(ActiveForm(), &main);
  Form dialog(QStringLiteral("Password"));
  CommandButton cancel(dialog, QStringLiteral("Command2"));
  cancel.SetCancel(True);
  cancel.Click = [&] { dialog.Hide(); };
  QWindow* owner = nullptr;
  bool sawDialogActive = false;
  // Show(kModal) does not return until the dialog is hidden, so the checks made while it is open
  // run from a timer inside its event loop. Escape presses the cancel button, whose Click hides
  // the dialog and lets Show return.
  QTimer::singleShot(50, [&] {
    owner = dialog.Window()->windowHandle()->transientParent();
    sawDialogActive = ActiveForm() == &dialog;
    // Drops the activation from the first showing, so the exact comparison below proves that the
    // main form is activated once when the dialog goes.
    main.trace.clear();
    QTest::keyClick(dialog.Window(), Qt::Key_Escape);
  });
  dialog.Show(kModal);
  EXPECT_EQ(owner, main.Window()->windowHandle());
  EXPECT_TRUE(sawDialogActive);
  EXPECT_EQ(ActiveForm(), &main);
  EXPECT_EQ(main.trace, "activate;");
  // An assertion, because the key click below needs a focus window to send to.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == main.Window()->windowHandle(); }, 2000));
  // The next Escape reaches the main window's own key events.
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  EXPECT_NE(main.trace.find("keyup27;"), std::string::npos) << main.trace;
}

TEST_F(WindowTest, AMessageBoxBelongsToTheActiveForm) {
  MainLike main;
  test::ShowActive(main);
  Form other(QStringLiteral("Help"));  // shown, but not the active one
  other.Show();
  // The other form was shown last, so activating the main one again tells an owner chosen by
  // activity from one chosen by showing order.
  test::ShowActive(main);
  QWidget* parent = nullptr;
  QWindow* owner = nullptr;
  // MsgBox blocks like a modal form, so the box is inspected and answered from its own event loop.
  // Both pointers are only compared after the box has closed, not followed.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    parent = box->parentWidget();
    owner = box->windowHandle()->transientParent();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(MsgBox("Saved."), vbOK);
  EXPECT_EQ(parent, main.Window());
  EXPECT_EQ(owner, main.Window()->windowHandle());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.Window(); }, 2000));
}

}  // namespace
}  // namespace forms
