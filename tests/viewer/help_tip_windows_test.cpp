/*
 * Drives the tip and help windows through their own controls and compares captions, stored
 * settings and window focus with expected values. The tip tests share a fixture that starts with
 * cleared settings and owns a temporary folder for tips files. The tests also share process-wide
 * state: the settings store, an environment variable naming the program's folder, and the window
 * behind TipOfTheDay(). Each test that changes the variable or loads that window puts it back,
 * because later tests rely on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <string>

#include "platform/forms/services/html_help.h"
#include "platform/forms/services/settings.h"
#include "tests/forms/qt_app.h"
#include "viewer/state/program_settings.h"
#include "viewer/windows/help_window.h"
#include "viewer/windows/tip_window.h"

namespace viewer {
namespace {

// Compared with the caption as a whole, so the CR LF pairs and the trailing space count.
constexpr const char* kMissingTips =
    "That the tips.txt file was not found? \r\n\r\nCreate a text file named tips.txt using NotePad with 1 tip per "
    "line. Then place it in the same directory as the application. ";

class TipWindowTest : public ::testing::Test {
 protected:
  // Runs after the members are built but before any Load, so a switch stored by an earlier test
  // cannot decide what this one reads.
  TipWindowTest() { forms::DeleteSetting("Rovovez", "Options"); }
  ~TipWindowTest() override { tip_.Unload(); }
  // Returns the path of a finished file: the QFile closes on return, which flushes the text before
  // a caller loads it. Without text mode the line ends reach the disk as given.
  QString WriteTips(const QByteArray& text) {
    const QString path = folder_.filePath("tips.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
  }

  // Declared first so that the application exists before tip_, a window, is constructed.
  QApplication& app_ = forms::test::EnsureApplication();
  QTemporaryDir folder_;
  TipWindow tip_;
};

TEST_F(TipWindowTest, EveryLineOfTheFileIsATipAndEachComesUp) {
  tip_.Load();
  ASSERT_GT(tip_.TipCount(), 10) << "the shipped tips.txt is loaded from the program's folder";
  TipWindow own;
  // Three tips: "A", the blank line and "B". The final line end starts no fourth one.
  ASSERT_TRUE(own.LoadTips(WriteTips("A\r\n\r\nB\r\n")));
  EXPECT_EQ(own.TipCount(), 3);
  // A set drops repeats, so the order in which tips come up does not matter; 200 presses leave
  // ample room for all three.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    own.cmdNextTip.SetValue(forms::True);
    seen.insert(own.lblTipText.Caption().toStdString());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"A", "", "B"}));
}

TEST_F(TipWindowTest, AMissingFileIsSaidInTheTipArea) {
  EXPECT_FALSE(tip_.LoadTips(QString()));
  EXPECT_FALSE(tip_.LoadTips(folder_.filePath("absent.txt")));
  EXPECT_FALSE(tip_.LoadTips(folder_.path())) << "a folder is no tips file";
  EXPECT_TRUE(tip_.LoadTips(WriteTips("")));
  EXPECT_EQ(tip_.TipCount(), 0);
  EXPECT_EQ(tip_.lblTipText.Caption(), QString()) << "an empty file shows nothing and says nothing";

  const QByteArray shipped = [] {
    QFile file(QString::fromLocal8Bit(qgetenv("ROVOVEZ_BIN_DIR")) + "/tips.txt");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // Stops before the variable is changed, and proves it names a folder with tips, so the message
  // below can only come from the override.
  ASSERT_FALSE(shipped.isEmpty());
  const QString folder = QString::fromLocal8Bit(qgetenv("ROVOVEZ_BIN_DIR"));
  const QTemporaryDir programFolder;  // a program folder without tips
  qputenv("ROVOVEZ_BIN_DIR", programFolder.path().toLocal8Bit());
  TipWindow withoutTips;
  withoutTips.Load();
  // Load has already read the folder, so the real one can return before the checks.
  qputenv("ROVOVEZ_BIN_DIR", folder.toLocal8Bit());
  EXPECT_EQ(withoutTips.lblTipText.Caption().toStdString(), kMissingTips);
  withoutTips.cmdNextTip.SetValue(forms::True);
  EXPECT_EQ(withoutTips.lblTipText.Caption().toStdString(), kMissingTips);
  withoutTips.Unload();
}

TEST_F(TipWindowTest, TheStartUpSwitchIsReadAtLoadAndWrittenAtOnce) {
  struct Case {
    const char* stored;  // nullptr: no value
    bool shown;
  };
  // Of these values only "0" switches the tips off; a missing value, a negative number and plain
  // text all count as on.
  for (const Case& c : {Case{nullptr, true}, Case{"0", false}, Case{"1", true}, Case{"2", true}, Case{"-1", true},
                        Case{"abc", true}}) {
    if (c.stored) forms::SaveSetting("Rovovez", "Options", "Show Tips at Startup", c.stored);
    else forms::DeleteSetting("Rovovez", "Options");
    EXPECT_EQ(ShowTipsAtStartup(), c.shown) << (c.stored ? c.stored : "(none)");
    TipWindow tip;
    tip.Load();
    EXPECT_EQ(tip.chkLoadTipsAtStartup.Value(), c.shown ? 1 : 0) << (c.stored ? c.stored : "(none)");
    tip.Unload();
  }
  tip_.Load();
  // The last case left "abc", so the box loads ticked and this is a real change. The store is read
  // while the window is still loaded, which shows that saving does not wait for Unload.
  tip_.chkLoadTipsAtStartup.SetValue(0);
  EXPECT_EQ(forms::GetSetting("Rovovez", "Options", "Show Tips at Startup"), "0");
  EXPECT_FALSE(ShowTipsAtStartup());
  tip_.chkLoadTipsAtStartup.SetValue(1);
  EXPECT_EQ(forms::GetSetting("Rovovez", "Options", "Show Tips at Startup"), "1");
}

TEST(TipWindowAtStartUp, ComesBackInFrontOfTheWindowShownAfterItOnce) {
  forms::test::EnsureApplication();
  QWidget main;  // what the start-up shows after the tip: the window manager activates it
  ShowTipWindow(&main);
  QWidget splash;  // the start-up's splash, activated before the main window shows
  splash.show();
  // This earlier activation must not use up the tip's single return to the front, which belongs to
  // the main window.
  splash.activateWindow();
  QTest::qWait(50);
  main.show();
  main.activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([] { return TipOfTheDay().Window()->isActiveWindow(); }, 2000));
  main.activateWindow();  // the operator's own choice later is left alone
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow(); }, 2000));
  // Gives a second return time to happen; without the wait the next check would pass too early.
  QTest::qWait(50);
  EXPECT_TRUE(main.isActiveWindow());
  TipOfTheDay().Unload();
}

TEST(HelpWindowTest, LinksCloseButtonAndHelpFile) {
  forms::test::EnsureApplication();
  HelpWindow help;
  help.Show();
  EXPECT_EQ(help.URLLink.Caption().toStdString(), std::string(SupportWebAddress));
  EXPECT_EQ(help.URLLink.URL().toStdString(), "http://" + std::string(SupportWebAddress));
  EXPECT_EQ(help.HyperLink2.URL().toStdString(), "mailto:" + std::string(SupportEmailAddress));
  EXPECT_TRUE(help.URLLink.Font().underline());
  EXPECT_FALSE(help.HyperLink2.Font().underline());

  help.HelpButton.SetValue(forms::True);
  forms::HelpWindow* shown = nullptr;
  // The button hands back no window, so the help viewer is searched for among the visible
  // top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<forms::HelpWindow*>(widget); window && window->isVisible()) shown = window;
  }
  ASSERT_NE(shown, nullptr) << "Help Files opens the help file";
  EXPECT_TRUE(shown->Browser()->toPlainText().contains("Welcome to Rovovez"));
  shown->close();

  help.ShowTipsButton.SetValue(forms::True);
  EXPECT_TRUE(TipOfTheDay().IsLoaded());
  TipOfTheDay().Unload();

  // Keyboard focus needs an exposed, active window, and the key press below goes to whichever
  // widget holds the focus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help.Window()));
  help.Window()->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return help.CloseButton.Widget()->hasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(help.IsLoaded()) << "Enter closes the window: Close has the focus and is the default";
}

}  // namespace
}  // namespace viewer
