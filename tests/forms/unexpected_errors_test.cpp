// Errors that escape event handlers: they never unwind through Qt. Inside a nested loop of the
// runtime the error ends the loop and its caller throws it on; outside every loop it goes to the
// program's handler; raised by code inside a handler it goes back to that code.
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/screen.h"
#include "platform/forms/timer.h"
#include "platform/forms/unexpected_errors.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <string>

namespace forms {
namespace {

class UnexpectedErrorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureApplication(); }
  void TearDown() override { SetUnexpectedErrorHandler({}); }
};

// A dialog whose button fails when clicked as a person clicks it.
class FailingDialog : public Form {
 public:
  FailingDialog() : Form(QStringLiteral("Dialog")) {
    Fail.Click = [] { throw RuntimeError(9, "Subscript out of range"); };
  }
  CommandButton Fail{*this, QStringLiteral("Fail")};
};

TEST_F(UnexpectedErrorsTest, AnErrorInAModalFormsHandlerLeavesItsLoopAndReachesTheCaller) {
  Form main(QStringLiteral("Main"));
  test::ShowActive(main);
  std::string caught;
  {
    FailingDialog dialog;
    QTimer::singleShot(0, [&] { QTest::mouseClick(dialog.Fail.Widget(), Qt::LeftButton); });
    try {
      dialog.Show(kModal);
    } catch (const RuntimeError& error) {
      caught = std::to_string(error.Number()) + " " + error.what();
    }
    EXPECT_FALSE(dialog.Window()->isVisible()) << "the dialog goes with the error";
    EXPECT_FALSE(dialog.Window()->isModal());
  }  // destroyed after its loop ended by the error
  EXPECT_EQ(caught, "9 Subscript out of range");
  // The runtime runs on: a timer still ticks and DoEvents returns.
  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 2000));
}

TEST_F(UnexpectedErrorsTest, AnErrorOutsideEveryLoopGoesToTheProgramsHandler) {
  std::string reported;
  SetUnexpectedErrorHandler([&](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const RuntimeError& e) {
      reported = std::to_string(e.Number());
    }
  });
  FailingDialog dialog;
  dialog.Show();
  // The click comes while the program's loop runs.
  QEventLoop programLoop;
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(dialog.Fail.Widget(), Qt::LeftButton);
    programLoop.quit();
  });
  programLoop.exec();
  EXPECT_EQ(reported, "9");
  // A timer's too.
  reported.clear();
  Timer timer(dialog, QStringLiteral("Timer"));
  timer.SetInterval(1);
  timer.Tick = [&] {
    timer.SetEnabled(False);
    throw RuntimeError(6);
  };
  timer.SetEnabled(True);
  QTimer::singleShot(500, &programLoop, &QEventLoop::quit);
  programLoop.exec();
  EXPECT_EQ(reported, "6");
}

// Before the program's loop runs (its start-up), a handler's error goes to the code that raised it:
// a form shown by the start-up whose Resize fails, as the first showing raises it.
TEST_F(UnexpectedErrorsTest, AnErrorOfAHandlerRaisedBeforeAnyLoopRunsGoesBackToTheCode) {
  SetUnexpectedErrorHandler([](const std::exception_ptr&) { ADD_FAILURE() << "not the program's handler"; });
  class FailingResize : public Form {
   public:
    FailingResize() : Form(QStringLiteral("Starting")) {}
    void OnResize() override { throw RuntimeError(9, "Subscript out of range"); }
  } form;
  EXPECT_THROW(form.Show(), RuntimeError);
}

TEST_F(UnexpectedErrorsTest, AnErrorOfAHandlerThatCodeRaisesGoesBackToThatCode) {
  FailingDialog dialog;
  dialog.Show();
  std::string caught;
  CommandButton other(dialog, QStringLiteral("Other"));
  other.Click = [&] {
    try {
      dialog.Fail.SetValue(True);  // raises Click, which fails
    } catch (const RuntimeError& error) {
      caught = std::to_string(error.Number());
    }
  };
  QTest::mouseClick(other.Widget(), Qt::LeftButton);
  EXPECT_EQ(caught, "9");
}

}  // namespace
}  // namespace forms
