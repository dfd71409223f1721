// The main window's start-up, shut-down and password gate, observed through the recording
// multiplexer (registered under the Multiplexer's CLSID in the test's registry) and the message
// boxes the window shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/services/app.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/forms/qt_app.h"
#include "tests/support/clipped_text.h"
#include "tests/support/file_owner.h"
#include "tests/viewer/viewer_env.h"
#include "viewer/state/password.h"
#include "viewer/state/program_settings.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/settings_lock.h"
#include "viewer/windows/password_window.h"
#include "viewer/windows/settings_dialog.h"
#include "viewer/windows/stopping_window.h"
#include "viewer/windows/tip_window.h"

namespace {

using viewer::common;
using viewer_test::IndexOf;

std::string CreateFeedCall(const QString& url, forms::Long hwnd, int interval, int paused, int slot) {
  return "CreateFeed(" + url.toStdString() + "," + std::to_string(hwnd) + "," + std::to_string(interval) + "," +
         std::to_string(paused) + ")=" + std::to_string(slot);
}

// Holds the main window of one test. The settings record `common` is global, so every test begins
// by resetting it, and TearDown unloads a window that a test left running.
class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { forms::test::EnsureApplication(); }
  void SetUp() override {
    viewer_test::ResetState();
    // With no settings file a test begins as a first run; a test that needs another start writes
    // its file before StartMain.
    viewer_test::RemoveSettings();
  }
  void TearDown() override {
    // A test may have unloaded the window itself, or the start-up may have ended it; then nothing
    // is left to close.
    if (main_ && main_->IsLoaded()) {
      common.PasswordRequired = false;  // the gate would wait for an answer
      viewer_test::MessageBoxes answers;
      main_->Unload();
    }
  }
  // Stores the window in main_ before Start runs, so an observer called during the start-up can
  // already reach it. The reference stays valid after an unload because main_ still owns the
  // object.
  viewer::Main& StartMain() {
    main_ = std::make_unique<viewer::Main>();
    main_->Start();
    return *main_;
  }

  // The log belongs to the recording module and not to the multiplexer object, so the "Release"
  // written by that object's destructor can still be read here.
  RecordingLog& log_ = viewer_test::RecordingMultiplexer();
  std::unique_ptr<viewer::Main> main_;
};

TEST_F(MainWindowTest, FirstRunStartsInOrderAndEndsInOrder) {
  // Each flag starts at the opposite of what the test expects, so an observer that never ran fails
  // the checks instead of passing them.
  struct Moment {
    bool splashTopmost = false;
    bool splashVisible = false;
    bool mainVisible = true;
    bool stoppingShown = false;
    DWORD shutdownAt = 0;
    DWORD releaseAt = 0;
  } seen;
  // These states exist only in the middle of the start-up or the ending. The observer samples them
  // from inside the multiplexer's calls, because they are gone again once Start or Unload returns.
  log_.observer = [&](const std::string& call) {
    forms::Form* splash = forms::FindLoadedForm(QStringLiteral("Splash"));
    if (call == "Create") {
      seen.splashTopmost = splash != nullptr && splash->Topmost() != 0;
      seen.splashVisible = splash != nullptr && splash->Visible() != 0;
    }
    if (call == "Shutdown") {
      forms::Form* stopping = forms::FindLoadedForm(QStringLiteral("Stopping"));
      seen.stoppingShown = stopping != nullptr && stopping->Visible() != 0;
      seen.mainVisible = main_->Visible() != 0;
      seen.shutdownAt = GetTickCount();
    }
    if (call == "Release") seen.releaseAt = GetTickCount();
  };
  // Has to exist before the start-up, which shows its question before StartMain returns.
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();

  EXPECT_TRUE(seen.splashTopmost && seen.splashVisible) << "the splash is up and topmost before the multiplexer";
  // The first run hides the splash and asks only the first question: there are no feeds.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].prompt,
            "There are currently no feeds defined in the master feed list.\r\nWould you like to add feeds now?");
  EXPECT_EQ(boxes.Shown()[0].style, forms::vbYesNo | forms::vbQuestion);
  EXPECT_EQ(boxes.Shown()[0].title, "Kestrin Rovovez");
  forms::Form* splash = forms::FindLoadedForm(QStringLiteral("Splash"));
  ASSERT_NE(splash, nullptr);
  EXPECT_FALSE(splash->Visible());

  const std::vector<std::string> expected = {
      "Create", "StubSanity", CreateFeedCall("", main.PictureFrame.hWnd(), 200, 0, 0), "SetMaintainAspectRatio(0,0)"};
  EXPECT_EQ(log_.calls, expected);
  // Slot 0 is a real slot, so an idle view is marked with NoSlot and not with 0. The views count
  // from 1.
  EXPECT_EQ(common.ViewSlotID[1], 0);
  for (int v = 2; v <= 4; ++v) EXPECT_EQ(common.ViewSlotID[v], viewer::NoSlot);
  EXPECT_TRUE(main.AppLoaded);
  EXPECT_EQ(main.ConfigView, 0);
  ASSERT_NE(main.SysTray, nullptr);
  EXPECT_FALSE(main.SysTray->Visible()) << "the tray object is made but never shown";
  EXPECT_FALSE(main.SysTray->Icon().Icon().availableSizes().empty()) << "the tray takes the program's icon";
  EXPECT_FALSE(main.Icon().Icon().availableSizes().empty());
  EXPECT_FALSE(main.QuadViewEnable.Picture().Pixmap().isNull()) << "the toolbar pictures are embedded";
  // The record keeps the cycle interval in seconds and the timer runs in milliseconds; a stored 60
  // becomes 60000 in the quad start below.
  EXPECT_EQ(main.CycleTimer.Interval(), 10000);
  EXPECT_TRUE(main.CycleTimer.Enabled());
  EXPECT_EQ(main.TidyTimer.Interval(), 100);
  EXPECT_FALSE(main.UnZoomTimer.Enabled());
  EXPECT_EQ(main.WindowState(), forms::kWindowNormal);
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(common.ZoomFactor, 1.0);

  // Drops the start-up's calls so that the comparison below covers the ending alone.
  log_.calls.clear();
  ASSERT_TRUE(main.Unload());
  // The feed is deleted while the multiplexer still runs, then comes Shutdown. "Release" is logged
  // by the destructor, so it also shows that the last reference went after Shutdown.
  const std::vector<std::string> ending = {"DeleteFeed(0)", "Shutdown", "Release"};
  EXPECT_EQ(log_.calls, ending);
  EXPECT_TRUE(seen.stoppingShown);
  EXPECT_FALSE(seen.mainVisible) << "the window is hidden while the feeds stop";
  // The tick counts are unsigned, so the difference holds across a wrap of the counter: from
  // 0xFFFFFFF0 to 0xD8 is 232 ms.
  EXPECT_GE(seen.releaseAt - seen.shutdownAt, 200u) << "messages run for at least 200 ms after Shutdown";
  EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("Stopping")), nullptr);
  // Every constructed object adds one and every destroyed one takes one off, so 0 means that no
  // reference to the multiplexer was left behind.
  EXPECT_EQ(log_.live, 0);
  // The first run's file: 54 records of version 12.
  EXPECT_EQ(std::filesystem::file_size(viewer::SettingsFilePath()), 54u * 128u);
}

TEST_F(MainWindowTest, QuadStartCreatesViewsTwoToFourBeforeViewOne) {
  viewer::Common record = viewer_test::RecordWithFeeds(4, true);
  record.ViewInterval = {0, 1000, 0, 10, 20000};
  record.MaintainAspect = {false, true, false, true, false};
  record.CycleInterval = 60;
  viewer_test::WriteSettings(record);
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();

  EXPECT_TRUE(boxes.Shown().empty()) << "a settings file means no first-run questions";
  const std::vector<std::string> expected = {
      "Create",
      "StubSanity",
      CreateFeedCall("http://camera.invalid/2.jpg", main.QV_TR.hWnd(), 0, 0, 0),
      "SetMaintainAspectRatio(0,0)",
      CreateFeedCall("http://camera.invalid/3.jpg", main.QV_BL.hWnd(), 10, 0, 1),
      "SetMaintainAspectRatio(1,-1)",
      CreateFeedCall("http://camera.invalid/4.jpg", main.QV_BR.hWnd(), 20000, 0, 2),
      "SetMaintainAspectRatio(2,0)",
      CreateFeedCall("http://camera.invalid/1.jpg", main.PictureFrame.hWnd(), 1000, 0, 3),
      "SetMaintainAspectRatio(3,-1)",
  };
  EXPECT_EQ(log_.calls, expected);
  // Views 2 to 4 show their names at once; view 1's waits for its first picture.
  EXPECT_EQ(main.CurrentFeedBox(2).Caption(), QStringLiteral("Camera 2"));
  EXPECT_EQ(main.CurrentFeedBox(3).Caption(), QStringLiteral("Camera 3"));
  EXPECT_EQ(main.CurrentFeedBox(4).Caption(), QStringLiteral("Camera 4"));
  EXPECT_EQ(main.QuadViewEnable.Value(), 1);
  EXPECT_EQ(main.CycleTimer.Interval(), 60000);

  log_.calls.clear();
  ASSERT_TRUE(main.Unload());
  const std::vector<std::string> ending = {"DeleteFeed(2)", "DeleteFeed(1)", "DeleteFeed(0)", "DeleteFeed(3)",
                                           "Shutdown", "Release"};
  EXPECT_EQ(log_.calls, ending);
  viewer::Common reread;
  (void)viewer::LoadSettings(reread);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(reread.ViewInterval[v], record.ViewInterval[v]);
}

// The shut-down stops the cycling and saves the settings before it deletes the first feed: nothing
// changes a view while the feeds go, and what the operator set is on disk even if stopping hangs.
TEST_F(MainWindowTest, TheShutDownStopsTheCyclingAndSavesBeforeTheFirstFeedGoes) {
  viewer_test::WriteSettings(viewer_test::RecordWithFeeds(4, true));
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();
  ASSERT_TRUE(main.CycleTimer.Enabled());
  viewer_test::RemoveSettings();
  common.CycleInterval = 42;  // as the Settings dialog's OK leaves it
  bool seenFirstDeletion = false;
  bool cyclingAtFirstDeletion = true;
  std::optional<forms::Integer> savedInterval;
  log_.observer = [&](const std::string& call) {
    if (call.rfind("DeleteFeed", 0) != 0 || seenFirstDeletion) return;
    seenFirstDeletion = true;
    cyclingAtFirstDeletion = main.CycleTimer.Enabled() != 0;
    if (!std::filesystem::exists(viewer::SettingsFilePath())) return;
    viewer::Common saved;
    (void)viewer::LoadSettings(saved);
    savedInterval = saved.CycleInterval;
  };
  ASSERT_TRUE(main.Unload());
  ASSERT_TRUE(seenFirstDeletion);
  EXPECT_FALSE(cyclingAtFirstDeletion) << "the cycle timer still ran when the first feed was deleted";
  EXPECT_EQ(savedInterval, std::optional<forms::Integer>(42)) << "the settings were not saved before the first feed went";
}

// The start-up reads the per-user tip switch: the tip of the day comes up unless it is switched off.
TEST_F(MainWindowTest, TheTipOfTheDayComesUpAtStartUpUnlessSwitchedOff) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show ? "switched on" : "switched off");
    viewer_test::WriteSettings(viewer_test::RecordWithFeeds(1, false));
    viewer::StoreShowTipsAtStartup(show);
    viewer::Main& main = StartMain();
    forms::Form* tip = forms::FindLoadedForm(QStringLiteral("frmTip"));
    EXPECT_EQ(tip != nullptr && tip->Visible(), show);
    if (tip != nullptr) tip->Unload();
    ASSERT_TRUE(main.Unload());
    main_.reset();
  }
}

TEST_F(MainWindowTest, FailedLibraryBindingReportsTheStageAndEndsInOrder) {
  log_.stubSanity = 3;
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();

  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].prompt, "IPP JPEG Stub code failed to load at stage 3. Check your installation is correct "
                                     "and try again.\r\n" +
                                         std::string(viewer::SupportContactText));
  EXPECT_EQ(boxes.Shown()[0].style, forms::vbCritical | forms::vbOKOnly);
  EXPECT_EQ(boxes.Shown()[0].title, "Kestrin Rovovez");
  const std::vector<std::string> expected = {"Create", "StubSanity", "Shutdown", "Release"};
  EXPECT_EQ(log_.calls, expected);
  EXPECT_FALSE(main.IsLoaded());
  EXPECT_EQ(main.SysTray, nullptr) << "the start-up does not go on";
  EXPECT_FALSE(std::filesystem::exists(viewer::SettingsFilePath())) << "a start-up that never finished saves nothing";
}

TEST_F(MainWindowTest, AStartBeforeRegistrationSaysHowToRegisterAndSavesNothing) {
  const std::string key = "CLSID\\" + GuidToString(CLSID_Multiplexer);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();
  viewer_test::RecordingMultiplexer();  // registered again for the tests that follow
  // Without a multiplexer to end the process, the window asked the application to exit with code 1,
  // which ends every event loop until the application's own loop has run: let it run once, so that
  // the modal loops of the tests that follow work.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string folder = forms::App::Path() + "/";
  EXPECT_THAT(boxes.Shown()[0].prompt, testing::HasSubstr("components are not registered for this user"));
  EXPECT_THAT(boxes.Shown()[0].prompt, testing::HasSubstr(folder + "regsvr " + folder + "libTessellor.so"));
  EXPECT_THAT(boxes.Shown()[0].prompt, testing::HasSubstr(folder + "regsvr " + folder + "libOrvisca.so"));
  EXPECT_THAT(boxes.Shown()[0].prompt, testing::Not(testing::HasSubstr("saved")));
  EXPECT_EQ(boxes.Shown()[0].style, forms::vbCritical | forms::vbOKOnly);
  EXPECT_EQ(boxes.Shown()[0].title, "Kestrin Rovovez");
  EXPECT_FALSE(main.IsLoaded());
  EXPECT_FALSE(std::filesystem::exists(viewer::SettingsFilePath()))
      << "nothing is saved, so the next start asks the first-run questions";
}

// A second viewer on the same settings would write its state over the first one's when it closes;
// settings another user could have planted are not used. Either way the viewer says why and ends
// before it reads them, and the file stays as it was.
TEST_F(MainWindowTest, SettingsHeldElsewhereOrUntrustedEndTheStartUpUntouched) {
  const std::string folder = viewer::SettingsFilePath().parent_path().string();
  const std::string file = viewer::SettingsFilePath().string();
  const std::string process = std::to_string(::getpid());
  struct Case {
    const char* name;
    const char* holder;   // the program that holds the settings meanwhile, or none
    bool otherUsersFile;  // the settings file belongs to another user
    std::string prompt;
  };
  const Case cases[] = {
      {"a viewer runs", "rovovez", false,
       "Kestrin Rovovez is already running with the settings in " + folder + " (process " + process +
           ").\r\nOnly one viewer can use them at a time, so this one ends without changing them."},
      {"rovovez-feeds is changing them", "rovovez-feeds", false,
       "The settings in " + folder + " are being changed by rovovez-feeds.\r\nKestrin Rovovez ends without "
           "changing them; start it again when that has finished."},
      {"another user's file", nullptr, true,
       "Kestrin Rovovez does not use the settings in " + folder + ": the file " + file +
           " belongs to another user (uid 4321).\r\nIt ends without reading or changing them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_test::WriteSettings(viewer_test::RecordWithFeeds(2, true));
    if (c.otherUsersFile && !rovovez::test::GiveToAnotherUser(file)) {
      std::printf("not tried: %s (only root can give files away)\n", c.name);
      continue;
    }
    const auto before = std::filesystem::last_write_time(file);
    std::optional<viewer::SettingsLock> other;
    if (c.holder) {
      other.emplace(c.holder);
      ASSERT_TRUE(other->Held()) << other->Problem();
    }
    log_.calls.clear();
    viewer_test::MessageBoxes boxes;
    viewer::Main& main = StartMain();

    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].prompt, c.prompt);
    EXPECT_EQ(boxes.Shown()[0].style, forms::vbExclamation | forms::vbOKOnly);
    EXPECT_EQ(boxes.Shown()[0].title, "Kestrin Rovovez");
    EXPECT_FALSE(main.IsLoaded());
    EXPECT_TRUE(log_.calls.empty()) << "no multiplexer is made: " << log_.calls.front();
    EXPECT_EQ(std::filesystem::last_write_time(file), before) << "the settings are not written";
    other.reset();
    viewer_test::RemoveSettings();
  }
}

TEST_F(MainWindowTest, AnUnexpectedErrorIsReportedAndTheProgramEndsInOrder) {
  viewer_test::WriteSettings(viewer_test::RecordWithFeeds(1, false));
  const auto before = std::filesystem::last_write_time(viewer::SettingsFilePath());
  viewer_test::MessageBoxes boxes;
  StartMain();
  log_.failCreateFeed = true;
  main_->QuadViewEnable.SetValue(1);  // creates the feeds of views 2 to 4

  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].prompt, "Run-time error '-2147467259':\r\n\r\nAutomation error\r\n\r\n"
                                     "The settings are saved and Kestrin Rovovez ends.");
  EXPECT_EQ(boxes.Shown()[0].style, forms::vbCritical | forms::vbOKOnly);
  EXPECT_EQ(log_.calls.back(), "Release");
  EXPECT_GE(IndexOf(log_.calls, "Shutdown"), 0);
  EXPECT_FALSE(main_->IsLoaded());
  EXPECT_GT(std::filesystem::last_write_time(viewer::SettingsFilePath()), before) << "the settings are saved";
  viewer::Common reread;
  (void)viewer::LoadSettings(reread);
  EXPECT_EQ(reread.FeedCount, 1) << "whole";
}

TEST_F(MainWindowTest, AnUnexpectedErrorDuringTheStartUpEndsWithoutSaving) {
  viewer_test::WriteSettings(viewer_test::RecordWithFeeds(1, false));
  const auto before = std::filesystem::last_write_time(viewer::SettingsFilePath());
  log_.failCreateFeed = true;
  viewer_test::MessageBoxes boxes;
  viewer::Main& main = StartMain();

  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].prompt,
            "Run-time error '-2147467259':\r\n\r\nAutomation error\r\n\r\nKestrin Rovovez ends.");
  const std::vector<std::string> expected = {"Create", "StubSanity", "CreateFeed failed", "Shutdown", "Release"};
  EXPECT_EQ(log_.calls, expected);
  EXPECT_FALSE(main.IsLoaded());
  EXPECT_EQ(std::filesystem::last_write_time(viewer::SettingsFilePath()), before) << "the file stays as it was";
}

// An error raised by a handler of a modal dialog, clicked as a person clicks, leaves the dialog's
// loop and ends the program as the main window's own errors do: the message, the save, the end.
TEST_F(MainWindowTest, AnErrorInAModalDialogsHandlerEndsTheProgramInOrder) {
  viewer_test::WriteSettings(viewer_test::RecordWithFeeds(1, false));
  const auto before = std::filesystem::last_write_time(viewer::SettingsFilePath());
  viewer::Main& main = StartMain();
  viewer_test::MessageBoxes boxes;
  bool dialogUp = false;
  viewer_test::WhenFormLoads(QStringLiteral("Settings"), [&](forms::Form& form) {
    dialogUp = true;
    auto& dialog = static_cast<viewer::SettingsDialog&>(form);
    dialog.CancelButton.Click.Connect([] { throw forms::RuntimeError(9, "Subscript out of range"); });
    QTest::mouseClick(dialog.CancelButton.Widget(), Qt::LeftButton);
  });
  log_.calls.clear();
  main.SettingsButton.Click();
  ASSERT_TRUE(dialogUp);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].prompt, "Run-time error '9':\r\n\r\nSubscript out of range\r\n\r\n"
                                     "The settings are saved and Kestrin Rovovez ends.");
  EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("Settings")), nullptr);
  EXPECT_FALSE(main.IsLoaded());
  EXPECT_GE(IndexOf(log_.calls, "Shutdown"), 0);
  EXPECT_EQ(log_.calls.back(), "Release");
  EXPECT_GT(std::filesystem::last_write_time(viewer::SettingsFilePath()), before) << "the settings are saved";
}

// ---- the password gate ----

class PasswordGateTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    viewer::Common record = viewer_test::RecordWithFeeds(1, false);
    record.PasswordRequired = true;
    ASSERT_TRUE(viewer::SetSettingsPassword(record, QStringLiteral("Open Sesame")));
    viewer_test::WriteSettings(record);
    WatchForPrompts();
  }
  void TearDown() override {
    watch_.reset();
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected password prompt(s) never came";
    MainWindowTest::TearDown();
  }

  // The next password prompt is answered: `text` typed and continued, or cancelled when there is none;
  // `then` runs after the answer, while the prompt's modal loop has not ended yet.
  void AnswerPrompt(std::optional<QString> text, std::function<void()> then = {}) {
    answers_.push_back({std::move(text), std::move(then), {}});
  }
  // As AnswerPrompt, with `look` run first, while the prompt is up and unanswered.
  void LookThenAnswerPrompt(std::function<void()> look, std::optional<QString> text) {
    answers_.push_back({std::move(text), {}, std::move(look)});
  }
  static void Restore(viewer::Main& main) {
    main.SetWindowState(forms::kWindowNormal);
    QTest::qWait(50);
  }

  int prompts_ = 0;            // prompts answered as expected
  int unexpectedPrompts_ = 0;  // prompts cancelled because no answer was waiting for them

 private:
  struct Answer {
    std::optional<QString> text;
    std::function<void()> then;
    std::function<void()> look;
  };
  // Looks for a prompt every 10 ms. Each look is a timer of its own, armed before the look, so that
  // the next look comes also inside a modal loop that an answer opens.
  void WatchForPrompts() {
    if (!watch_) watch_ = std::make_unique<QObject>();
    QTimer::singleShot(10, watch_.get(), [this] {
      WatchForPrompts();
      AnswerShownPrompt();
    });
  }
  // A prompt that nobody expected would wait for an answer until the test's time-out: it is cancelled,
  // counted and fails the test at once.
  // (A prompt opened inside another is looked for among all loaded ones: the first stays loaded, hidden,
  // until its modal loop ends.)
  void AnswerShownPrompt() {
    viewer::Password* prompt = nullptr;
    for (forms::Form* form : forms::LoadedForms()) {
      auto* shown = dynamic_cast<viewer::Password*>(form);
      if (shown != nullptr && shown->Window()->isVisible()) prompt = shown;
    }
    if (prompt == nullptr) return;
    if (answers_.empty()) {
      ++unexpectedPrompts_;
      ADD_FAILURE() << "a password prompt that the test did not expect came up; cancelled";
      prompt->Command2.SetValue(forms::True);
      return;
    }
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    ++prompts_;
    EXPECT_TRUE(common.PasswordDialogOpen);
    if (answer.look) answer.look();
    if (answer.text) {
      prompt->Text1.SetText(*answer.text);
      prompt->Command1.SetValue(forms::True);
    } else {
      prompt->Command2.SetValue(forms::True);
    }
    if (answer.then) answer.then();
  }

  std::deque<Answer> answers_;
  std::unique_ptr<QObject> watch_;  // its going cancels the next look
};

TEST_F(PasswordGateTest, StartsMinimisedAndEveryRestoreAsks) {
  int gracePresetAtLoad = -1;
  log_.observer = [&](const std::string& call) {
    if (call.rfind("CreateFeed", 0) == 0) gracePresetAtLoad = common.PasswordGrace;
  };
  viewer::Main& main = StartMain();
  EXPECT_EQ(gracePresetAtLoad, 2);
  EXPECT_EQ(main.WindowState(), forms::kWindowMinimized);
  EXPECT_EQ(common.PasswordGrace, 0) << "the start-up's grace does not outlive it";

  AnswerPrompt(QStringLiteral("open sesame"));  // wrong case: refused
  Restore(main);
  EXPECT_EQ(prompts_, 1);
  EXPECT_EQ(main.WindowState(), forms::kWindowMinimized);
  EXPECT_FALSE(common.PasswordDialogOpen);
  EXPECT_EQ(common.EscapeIgnoreCount, 1);

  AnswerPrompt(std::nullopt);  // Cancel
  Restore(main);
  EXPECT_EQ(prompts_, 2);
  EXPECT_EQ(main.WindowState(), forms::kWindowMinimized);

  AnswerPrompt(QStringLiteral("Open Sesame"));
  Restore(main);
  EXPECT_EQ(prompts_, 3);
  EXPECT_EQ(main.WindowState(), forms::kWindowNormal);
}

TEST_F(PasswordGateTest, GraceLetsChecksPassWithoutAsking) {
  viewer::Main& main = StartMain();
  common.PasswordGrace = 2;
  Restore(main);
  EXPECT_EQ(main.WindowState(), forms::kWindowNormal) << "a grace check passes without a prompt";
  // The window system may report the restore more than once; each report takes one grace check.
  EXPECT_LT(common.PasswordGrace, 2);
  EXPECT_EQ(unexpectedPrompts_, 0);
  EXPECT_EQ(prompts_, 0);
}

// Closing asks for the password while the window is minimised or in full screen; a refusal or a
// cancelled prompt keeps the window loaded, as it was, and stops nothing.
TEST_F(PasswordGateTest, ClosingWhileMinimisedOrInFullScreenAsksAndARefusalKeepsTheWindow) {
  struct Case {
    const char* what;
    bool fullScreen;
    std::optional<QString> refusal;
  };
  for (const Case& c : {Case{"minimised, a wrong password", false, QStringLiteral("wrong")},
                        Case{"minimised, cancelled", false, std::nullopt},
                        Case{"in full screen, cancelled", true, std::nullopt},
                        Case{"in full screen, a wrong password", true, QStringLiteral("open sesame")}}) {
    SCOPED_TRACE(c.what);
    viewer::Common record = viewer_test::RecordWithFeeds(1, false);
    record.PasswordRequired = true;
    record.FullScreenOnStartup = c.fullScreen;
    ASSERT_TRUE(viewer::SetSettingsPassword(record, QStringLiteral("Open Sesame")));
    viewer_test::WriteSettings(record);
    prompts_ = 0;
    viewer::Main& main = StartMain();
    ASSERT_EQ(bool(common.FullScreen), c.fullScreen);
    const forms::Integer state = main.WindowState();
    ASSERT_EQ(state == forms::kWindowMinimized, !c.fullScreen);
    log_.calls.clear();

    AnswerPrompt(c.refusal);
    EXPECT_FALSE(main.Unload(forms::kUnloadControlMenu));
    EXPECT_EQ(prompts_, 1);
    EXPECT_TRUE(main.IsLoaded());
    EXPECT_TRUE(main.AppLoaded);
    EXPECT_EQ(main.WindowState(), state);
    EXPECT_EQ(bool(common.FullScreen), c.fullScreen);
    EXPECT_TRUE(main.CycleTimer.Enabled());
    EXPECT_EQ(IndexOf(log_.calls, "DeleteFeed"), -1) << "a refused close changes nothing";

    AnswerPrompt(QStringLiteral("Open Sesame"));
    EXPECT_TRUE(main.Unload(forms::kUnloadControlMenu));
    EXPECT_EQ(prompts_, 2);
    EXPECT_GE(IndexOf(log_.calls, "Shutdown"), 0);
    main_.reset();
  }
}

TEST_F(PasswordGateTest, ClosingTheNormalWindowNeverAsks) {
  viewer::Main& main = StartMain();
  AnswerPrompt(QStringLiteral("Open Sesame"));
  Restore(main);
  ASSERT_EQ(main.WindowState(), forms::kWindowNormal);
  EXPECT_TRUE(main.Unload(forms::kUnloadControlMenu));
  EXPECT_EQ(prompts_, 1) << "only the restore asked";
}

// What the help says of the password: the open window's Settings dialog asks nothing, while a change of
// the window's size (the quad switch) asks.
TEST_F(PasswordGateTest, TheSettingsDialogOpensWithoutThePasswordAndTheQuadSwitchAsks) {
  viewer::Main& main = StartMain();
  AnswerPrompt(QStringLiteral("Open Sesame"));
  Restore(main);
  ASSERT_EQ(main.WindowState(), forms::kWindowNormal);
  ASSERT_EQ(prompts_, 1);

  bool settingsShown = false;
  viewer_test::WhenFormLoads(QStringLiteral("Settings"), [&](forms::Form& form) {
    settingsShown = form.Visible() != forms::False;
    static_cast<viewer::SettingsDialog&>(form).CancelButton.SetValue(forms::True);
  });
  main.SettingsButton.SetValue(forms::True);
  EXPECT_TRUE(settingsShown);
  EXPECT_EQ(prompts_, 1) << "the Settings dialog asks for no password";

  AnswerPrompt(QStringLiteral("Open Sesame"));
  main.QuadViewEnable.SetValue(1);
  QTest::qWait(50);
  EXPECT_EQ(prompts_, 2) << "the window's new size asks";
  EXPECT_EQ(main.WindowState(), forms::kWindowNormal);
}

// The window system may report a change of size after the prompt has been answered and before its
// modal loop has ended; the restore that asked has its answer, and nothing asks again (a second
// prompt would be cancelled and counted as unexpected).
TEST_F(PasswordGateTest, AResizeWhileTheAnsweredPromptClosesAsksNoSecondTime) {
  viewer::Main& main = StartMain();
  AnswerPrompt(QStringLiteral("Open Sesame"), [&main] {
    main.SetWidth(main.Width() + 150);
    QTest::qWait(50);  // the time a second prompt would take to come up
  });
  Restore(main);
  EXPECT_EQ(prompts_, 1);
  EXPECT_EQ(unexpectedPrompts_, 0);
  EXPECT_EQ(main.WindowState(), forms::kWindowNormal);
}

// Paints the whole pane in one colour, as the multiplexer paints a camera's picture.
void PaintPaneAsCamera(const forms::PictureBox& pane, QRgb colour) {
  const HWND window = static_cast<HWND>(pane.hWnd());
  RECT area{};
  ASSERT_TRUE(GetClientRect(window, &area));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const std::uint32_t pixel = colour & 0xFFFFFFu;
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(StretchDIBits(dc, 0, 0, area.right, area.bottom, 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  ReleaseDC(window, dc);
  QTest::qWait(20);
}

// How many of the window's pixels, as it shows them now, are the colour.
int PixelsOfColour(const forms::Form& form, QRgb colour) {
  const QImage shown = form.Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) count += (shown.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
  }
  return count;
}

// The restore asks with the window already restored; the prompt is up as long as anyone leaves it, so
// the window behind it must show nothing of the cameras until the password has been given.
TEST_F(PasswordGateTest, TheRestoredWindowShowsNoCameraWhileThePromptAsks) {
  constexpr QRgb kCamera = qRgb(0x21, 0xC4, 0x5A);
  viewer::Main& main = StartMain();
  PaintPaneAsCamera(main.PictureFrame, kCamera);

  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "the right password" : "a refusal");
    int cameraBehindThePrompt = -1;
    LookThenAnswerPrompt([&] { cameraBehindThePrompt = PixelsOfColour(main, kCamera); },
                         right ? QStringLiteral("Open Sesame") : QStringLiteral("wrong"));
    Restore(main);
    EXPECT_EQ(cameraBehindThePrompt, 0) << "the camera shows behind the prompt";
    EXPECT_EQ(main.WindowState(), right ? forms::kWindowNormal : forms::kWindowMinimized);
  }
  EXPECT_GT(PixelsOfColour(main, kCamera), 1000) << "after the right password the picture shows again";
}

// Replaces the file from SetUp with one that requires a password but has none stored. The start
// then presets 3 grace checks, against 2 for the minimised start.
TEST_F(PasswordGateTest, FullScreenAtStartGivesThreeGraceChecksAndNoMinimisedStart) {
  viewer::Common record = viewer_test::RecordWithFeeds(1, false);
  record.PasswordRequired = true;
  record.FullScreenOnStartup = true;
  viewer_test::WriteSettings(record);
  int gracePresetAtLoad = -1;
  log_.observer = [&](const std::string& call) {
    if (call.rfind("CreateFeed", 0) == 0) gracePresetAtLoad = common.PasswordGrace;
  };
  viewer::Main& main = StartMain();
  EXPECT_EQ(gracePresetAtLoad, 3);
  EXPECT_NE(main.WindowState(), forms::kWindowMinimized);
  EXPECT_EQ(main.Check1.Value(), 1) << "full screen is asked for through its box";
}

}  // namespace

// ---- every window's texts fit their controls ----

TEST_F(MainWindowTest, NoWindowClipsItsTexts) {
  // Four feeds in quad view fill the captions of all views, so their texts are measured as well.
  viewer_test::WriteSettings(viewer_test::RecordWithFeeds(4, true));
  viewer::Main& main = StartMain();
  EXPECT_THAT(rovovez::test::FindClippedTexts(main), ::testing::IsEmpty());
  // The start-up hides the splash but leaves it loaded, so it can still be found and measured.
  forms::Form* splash = forms::FindLoadedForm(QStringLiteral("Splash"));
  ASSERT_NE(splash, nullptr);
  EXPECT_THAT(rovovez::test::FindClippedTexts(*splash), ::testing::IsEmpty());
  viewer::Password password;
  password.Load();
  EXPECT_THAT(rovovez::test::FindClippedTexts(password), ::testing::IsEmpty());
  password.Unload();
  viewer::Stopping stopping;
  EXPECT_THAT(rovovez::test::FindClippedTexts(stopping), ::testing::IsEmpty());
}
