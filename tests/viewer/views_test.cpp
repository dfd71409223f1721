// The views of the main window: timed cycling and its eligibility rules, the per-view popup menu and
// the view dialog behind it, the names under the panes, the pause and cycling switches, repaints and
// the keys of full screen, observed through the recording multiplexer.
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "platform/forms/screen.h"
#include "tests/support/clipped_text.h"
#include "tests/viewer/views_fixture.h"
#include "viewer/state/password.h"
#include "viewer/windows/password_window.h"
#include "viewer/windows/view_settings_dialog.h"

#include <gmock/gmock.h>

namespace {

using viewer::common;
using viewer_test::CallsOf;
using viewer_test::FeedName;
using viewer_test::FeedUrl;
using viewer_test::RecordWithLists;
using viewer_test::ReleaseKey;
using viewer_test::SourceCall;

using ViewsTest = viewer_test::ViewsFixture;

// Each case starts a new window, ticks the cycling timer once and compares the whole call log. A
// view stepped out of turn and a view that should have stayed put both fail the same comparison.
TEST_F(ViewsTest, ACyclingTickStepsTheEligibleViewsInAscendingOrder) {
  struct Step {
    int view;
    // Positions count from 1, so 1 is the first feed of the view's list and the feed count is the
    // last.
    int position;
  };
  struct Case {
    const char* what;
    bool quad;
    // Indexed by view number; element 0 is a filler, so that views 1 to 4 need no offset. The same
    // holds for startPos.
    std::array<int, 5> counts;
    std::array<int, 5> startPos;
    std::vector<int> paused;
    std::vector<int> cyclingOff;
    // The view whose menu counts as open during the tick, 0 for none.
    int configView;
    std::vector<Step> steps;
  };
  // A view steps when it has at least two feeds, is not paused, has cycling on and is not the one
  // being configured; in single view only view 1 is asked. In the first case views 1 and 3 go from
  // position 1 to 2, while view 2 is held by its pause box and view 4 has nowhere to go. With
  // three feeds, position 3 is followed by 1.
  const Case cases[] = {
      {"quad: view 2 paused, view 4 with one feed", true, {0, 3, 3, 2, 1}, {0, 1, 1, 1, 1}, {2}, {}, 0,
       {{1, 2}, {3, 2}}},
      {"quad: view 3 does not cycle", true, {0, 3, 3, 3, 3}, {0, 1, 1, 1, 1}, {}, {3}, 0, {{1, 2}, {2, 2}, {4, 2}}},
      {"quad: lists of 0, 1, 2 and 3 feeds", true, {0, 0, 1, 2, 3}, {0, 1, 1, 1, 1}, {}, {}, 0, {{3, 2}, {4, 2}}},
      {"quad: view 2's menu is open", true, {0, 3, 3, 3, 3}, {0, 1, 1, 1, 1}, {}, {}, 2, {{1, 2}, {3, 2}, {4, 2}}},
      {"single: only view 1 is a candidate", false, {0, 3, 3, 3, 3}, {0, 1, 1, 1, 1}, {}, {}, 0, {{1, 2}}},
      {"single: the last position wraps to the first", false, {0, 3, 0, 0, 0}, {0, 3, 1, 1, 1}, {}, {}, 0, {{1, 1}}},
      {"single: position 0 steps to the first", false, {0, 3, 0, 0, 0}, {0, 0, 1, 1, 1}, {}, {}, 0, {{1, 1}}},
      {"single: view 1 paused", false, {0, 3, 0, 0, 0}, {0, 1, 1, 1, 1}, {1}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer::Common record = RecordWithLists(c.counts, c.quad);
    // The positions go into the record before the start, so the window comes up already showing
    // those feeds.
    for (int v = 1; v <= 4; ++v) record.CurrentPos[v] = static_cast<forms::Integer>(c.startPos[v]);
    for (int v : c.cyclingOff) record.CycleEnabled[v] = false;
    viewer::Main& main = StartMain(record);
    // Pausing goes through the window's own box and so has to wait until the window exists.
    for (int v : c.paused) main.PauseFeed(v).SetValue(1);
    main.ConfigView = static_cast<forms::Integer>(c.configView);
    // Pausing a view with a slot logs a call of its own. Clearing here, after the setup and just
    // before the tick, leaves only what the tick does.
    log_.calls.clear();

    main.CycleTimer.Tick();
    std::vector<std::string> expected;
    // The steps are listed in ascending view order and the vectors are compared element by
    // element, so the order of the calls is part of the expectation.
    for (const Step& step : c.steps) expected.push_back(SourceCall(FeedUrl(step.view, step.position), Slot(step.view)));
    EXPECT_EQ(log_.calls, expected);
    for (const Step& step : c.steps) EXPECT_EQ(common.CurrentPos[step.view], step.position) << step.view;

    // The names follow once the slots report a grab.
    main.TidyTimer.Tick();
    for (const Step& step : c.steps) EXPECT_EQ(main.CurrentFeedBox(step.view).Caption(), FeedName(step.view, step.position));
    // The case set this by hand without a menu, so nothing else puts it back to 0.
    main.ConfigView = 0;
    // The framework runs these two once per test, not once per loop pass. Calling them here gives
    // the next case a fresh window and log.
    TearDown();
    SetUp();
  }
}

TEST_F(ViewsTest, EveryTickReArmsTheTimerFromTheCycleSetting) {
  viewer::Main& main = StartMain(RecordWithLists({0, 2, 0, 0, 0}, false));
  // The setting is in seconds and the timer in milliseconds: 45 becomes 45000 and 60 becomes
  // 60000, both beyond a signed 16-bit number. Changing the value between ticks shows that it is
  // read anew at each tick.
  for (int seconds : {45, 60, 1}) {
    common.CycleInterval = static_cast<forms::Integer>(seconds);
    main.CycleTimer.Tick();
    EXPECT_EQ(main.CycleTimer.Interval(), seconds * 1000);
  }
}

// The menu is handled inside the click: the hook is set first, runs while the menu is up, and the
// results are checked once Click returns.
TEST_F(ViewsTest, ThePopupListsTheViewsFeedsAndKeepsTheViewOutOfCyclingWhileOpen) {
  viewer::Main& main = StartMain(RecordWithLists({0, 3, 3, 3, 0}, true));
  log_.grabDone = 0;  // no new source has had its first grab yet
  std::vector<QString> texts;
  int configViewInside = -1;
  int pointerAtChange = -1;
  // The pointer is back to normal by the time Click returns, so it is sampled at the very moment
  // the source call for view 2 is logged.
  log_.observer = [&](const std::string& call) {
    if (call == SourceCall(FeedUrl(2, 3), Slot(2))) pointerAtChange = forms::ScreenMousePointer();
  };
  viewer_test::WhenPopupOpens([&](QMenu& menu) {
    texts = viewer_test::MenuTexts(menu);
    // Copied while the menu is up, because the value is 0 again once the menu has closed.
    configViewInside = main.ConfigView;
    main.CycleTimer.Tick();  // the cycling timer ticks while the menu is open
    viewer_test::Choose(menu, FeedName(2, 3));
  });
  main.ViewSettingsButton(2).Click();

  const std::vector<QString> expectedTexts = {QStringLiteral("Settings"), QStringLiteral("-"), FeedName(2, 1),
                                              FeedName(2, 2), FeedName(2, 3)};
  EXPECT_EQ(texts, expectedTexts);
  EXPECT_EQ(configViewInside, 2);
  // The tick runs before the choice is made, so its two calls come first. View 2 appears once, for
  // the chosen third feed, and has no step to position 2 from the tick.
  const std::vector<std::string> expected = {SourceCall(FeedUrl(1, 2), Slot(1)), SourceCall(FeedUrl(3, 2), Slot(3)),
                                             SourceCall(FeedUrl(2, 3), Slot(2))};
  EXPECT_EQ(log_.calls, expected) << "the tick steps views 1 and 3 (view 4 has no list), the choice view 2";
  EXPECT_EQ(common.CurrentPos[2], 3);
  EXPECT_EQ(pointerAtChange, 11) << "the hourglass is up while the source changes";
  EXPECT_EQ(forms::ScreenMousePointer(), 0);
  EXPECT_EQ(main.ConfigView, 0);
  EXPECT_EQ(main.MenuFeed.Count(), 1) << "the feed items live only while the menu is up";

  // The name under the pane changes at the new feed's first grab, not before.
  main.TidyTimer.Tick();
  EXPECT_EQ(main.CurrentFeedBox(2).Caption(), FeedName(2, 1));
  // From here the slots report a first grab, so the next tidy tick may put the new name under the
  // pane.
  log_.grabDone = 1;
  main.TidyTimer.Tick();
  EXPECT_EQ(main.CurrentFeedBox(2).Caption(), FeedName(2, 3));

  // A view without feeds offers only the dialog.
  viewer_test::WhenPopupOpens([&](QMenu& menu) {
    texts = viewer_test::MenuTexts(menu);
    // Closing without a choice must also end the configuring state, which the check of ConfigView
    // below confirms.
    menu.close();
  });
  main.ViewSettingsButton(4).Click();
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Settings"), QStringLiteral("-")}));
  EXPECT_EQ(main.ConfigView, 0);
}

TEST_F(ViewsTest, TheTidyTickRunsOnlyOnceTheWindowIsLoaded) {
  viewer::Main& main = StartMain(RecordWithLists({0, 1, 0, 0, 0}, false));
  // Starting the window may already have tidied; counting from 0 makes the expected numbers exact.
  log_.tidies = 0;
  main.TidyTimer.Tick();
  EXPECT_EQ(log_.tidies, 1);
  main.AppLoaded = forms::False;
  main.TidyTimer.Tick();
  EXPECT_EQ(log_.tidies, 1);
  // Puts the flag back as the start left it, before the fixture takes the window down.
  main.AppLoaded = forms::True;
}

// ---- the view dialog behind the popup ----

struct DialogCase {
  // Not just a label: a text that begins with "Cancel" also turns on the entry by entry comparison
  // of view 1's list at the end of the loop.
  const char* what;
  std::array<int, 5> counts;  // view 1's list and the master list (all views' feeds)
  // View 1's position before the dialog opens, counted from 1.
  int startPos;
  bool labelShown;  // the name of view 1's feed is under its pane when the dialog opens
  std::function<void(viewer::ViewSettingsDialog&)> edit;  // ends with OK or Cancel
  int count, position, interval;                          // view 1 afterwards
  std::vector<std::string> calls;                         // with slot 0 for view 1
};

// Setting a command button's value to True stands for a click on it.
void Press(forms::CommandButton& button) { button.SetValue(forms::True); }

TEST_F(ViewsTest, TheViewDialogsOkAndCancelThenTheViewsSourceAndIntervalAreSetAgain) {
  using viewer::ViewSettingsDialog;
  // Gives a std::string, so that the last case can join the address into the text of the expected
  // call.
  const auto url = [](int view, int position) { return FeedUrl(view, position).toStdString(); };
  // Whether the dialog ends with OK or Cancel, the source is set first, then the interval, then
  // the slot is refreshed. An empty list gets the empty source and no interval call, and its
  // position becomes 0. Edits count only after OK: choosing Fastest gives the interval 0 with
  // Command2, yet leaves 1000 with Command1.
  const DialogCase cases[] = {
      {"Cancel after an addition changes nothing", {0, 2, 1, 0, 0}, 2, true,
       [](ViewSettingsDialog& d) {
         Press(d.AddFeedToViewList);
         Press(d.Command1);
       },
       2, 2, 1000, {SourceCall(FeedUrl(1, 2), 0), "ChangeFeedInterval(0,1000)", "ForceRefresh(0)"}},
      {"Cancel after choosing Fastest keeps the view's interval", {0, 2, 1, 0, 0}, 2, true,
       [](ViewSettingsDialog& d) {
         d.SpeedOption.SetListIndex(0);
         Press(d.Command1);
       },
       2, 2, 1000, {SourceCall(FeedUrl(1, 2), 0), "ChangeFeedInterval(0,1000)", "ForceRefresh(0)"}},
      {"OK with an added feed and Fastest", {0, 2, 1, 0, 0}, 2, true,
       [](ViewSettingsDialog& d) {
         // The master list runs through the views in order, so view 1's own two feeds take indexes
         // 0 and 1 and the feed of view 2 has index 2.
         d.FeedSourceList.SetListIndex(2);  // View 2 feed 1
         Press(d.AddFeedToViewList);
         d.SpeedOption.SetListIndex(0);
         Press(d.Command2);
       },
       3, 2, 0, {SourceCall(FeedUrl(1, 2), 0), "ChangeFeedInterval(0,0)", "ForceRefresh(0)"}},
      {"OK after removing the shown last feed", {0, 3, 0, 0, 0}, 3, true,
       [](ViewSettingsDialog& d) {
         // List indexes count from 0, so index 2 is the feed at position 3, the one being shown.
         // With two feeds left, the position falls back from 3 to 2.
         d.FeedsToRovovez.SetListIndex(2);
         Press(d.RemoveFeedFromViewList);
         Press(d.Command2);
       },
       2, 2, 1000, {SourceCall(FeedUrl(1, 2), 0), "ChangeFeedInterval(0,1000)", "ForceRefresh(0)"}},
      {"an empty list, cancelled: the empty source and no name", {0, 0, 2, 0, 0}, 1, false,
       [](ViewSettingsDialog& d) { Press(d.Command1); }, 0, 0, 1000, {SourceCall(QString(), 0), "ForceRefresh(0)"}},
      {"an empty view given three feeds shows the third", {0, 0, 3, 0, 0}, 1, false,
       [](ViewSettingsDialog& d) {
         // View 1 has no feeds here, so indexes 0 to 2 of the master list are view 2's three. The
         // view ends at position 3, the last one added.
         for (int i = 0; i < 3; ++i) {
           d.FeedSourceList.SetListIndex(static_cast<forms::Integer>(i));
           Press(d.AddFeedToViewList);
         }
         Press(d.Command2);
       },
       3, 3, 1000, {"ChangeFeedSource(" + url(2, 3) + ",0)", "ChangeFeedInterval(0,1000)", "ForceRefresh(0)"}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    viewer::Common record = RecordWithLists(c.counts, false);
    record.CurrentPos[1] = static_cast<forms::Integer>(c.startPos);
    // 1000 ms is the speed the dialog is expected to show as entry 3 when it opens.
    record.ViewInterval[1] = 1000;
    viewer::Main& main = StartMain(record);
    main.TidyTimer.Tick();  // view 1's name is under its pane
    // Guards the starting point: the check of the name after the dialog would mean little if the
    // name had been wrong before it.
    ASSERT_EQ(main.CurrentFeedBox(1).Caption().isEmpty(), !c.labelShown);
    // Keeps copies of the entries, since the dialog works on the list that the Cancel cases
    // compare them with later.
    const std::vector<viewer::FeedEntry> before = [&] {
      std::vector<viewer::FeedEntry> entries;
      for (int i = 1; i <= common.ViewFeedCount[1]; ++i) entries.push_back(common.ViewFeeds(1, i));
      return entries;
    }();
    bool opened = false;
    int configViewInside = -1;
    // Both hooks have to be in place before the click below. The first picks "Settings" in the
    // popup, and that choice loads the form which the second one waits for.
    viewer_test::WhenPopupOpens([](QMenu& menu) { viewer_test::Choose(menu, QStringLiteral("Settings")); });
    viewer_test::WhenFormLoads(QStringLiteral("ViewSettings"), [&](forms::Form& form) {
      // The cast relies on the form name given to the hook: only the view dialog is expected to
      // load under it.
      auto& dialog = static_cast<ViewSettingsDialog&>(form);
      opened = true;
      configViewInside = main.ConfigView;
      // As it opens: the view's list, "Slow" for 1000 ms, nothing to remove yet, the first master feed.
      EXPECT_EQ(dialog.View, 1);
      EXPECT_EQ(dialog.FeedsToRovovez.ListCount(), c.counts[1]);
      EXPECT_EQ(dialog.SpeedOption.ListIndex(), 3);
      EXPECT_FALSE(dialog.RemoveFeedFromViewList.Enabled());
      EXPECT_TRUE(dialog.AddFeedToViewList.Enabled());
      EXPECT_EQ(dialog.FeedSourceList.ListIndex(), 0);
      // Drops whatever was logged up to the opening, so that the expected calls are those of the
      // edit and of the dialog's end.
      log_.calls.clear();
      c.edit(dialog);
    });
    main.ViewSettingsButton(1).Click();

    // Without this, a dialog that never loaded would skip all the checks inside the hook
    // unnoticed.
    EXPECT_TRUE(opened);
    EXPECT_EQ(configViewInside, 1);
    EXPECT_EQ(main.ConfigView, 0);
    EXPECT_EQ(log_.calls, c.calls);
    EXPECT_EQ(common.ViewFeedCount[1], c.count);
    EXPECT_EQ(common.CurrentPos[1], c.position);
    EXPECT_EQ(common.ViewInterval[1], c.interval);
    // The count alone would miss an entry that was swapped or changed, so after Cancel each one is
    // compared with its copy.
    if (std::string(c.what).rfind("Cancel", 0) == 0) {
      for (int i = 1; i <= c.count; ++i) EXPECT_EQ(common.ViewFeeds(1, i), before[static_cast<std::size_t>(i - 1)]);
    }
    main.TidyTimer.Tick();
    // The name has to match the final position: after the removal case that is the second feed,
    // and for an empty list there is no name at all.
    EXPECT_EQ(main.CurrentFeedBox(1).Caption(), c.count == 0 ? QString() : common.ViewFeeds(1, c.position).Name);
    TearDown();
    SetUp();
  }
}

// ---- switches and repaints ----

TEST_F(ViewsTest, TheSwitchesTellTheMultiplexerOnlyAboutViewsWithASlot) {
  viewer::Common record = RecordWithLists({0, 2, 2, 2, 2}, false);
  // True is normally stored as -1, as the logged calls show. A start that wrote the box's state
  // back would turn this 1 into -1.
  record.AudioAlarm = viewer::Bool16::FromRaw(1);  // an odd stored True
  viewer::Main& main = StartMain(record);
  EXPECT_EQ(common.AudioAlarm.Raw(), 1) << "mirroring the option into its box keeps its stored bits";

  main.PauseFeed(1).SetValue(1);
  main.PauseFeed(1).SetValue(0);
  main.PauseFeed(2).SetValue(1);  // view 2 has no slot in single view
  main.PictureFrame.Paint();
  main.QV_TR.Paint();
  // Three calls for five actions: view 1's pause going on and off, and one refresh for the two
  // paints. Pausing view 2 leaves no trace, as it has no slot to address.
  const std::vector<std::string> expected = {"SetFeedPaused(0,-1)", "SetFeedPaused(0,0)", "ForceRefresh(0)"};
  EXPECT_EQ(log_.calls, expected);

  // Cycling is a setting of the view and not of a slot, so the box for view 3 changes its flag
  // even in single view.
  main.CycleButton(3).SetValue(0);
  EXPECT_FALSE(common.CycleEnabled[3]);
  main.CycleButton(3).SetValue(1);
  EXPECT_TRUE(common.CycleEnabled[3]);
  main.EnableAudio.SetValue(0);
  EXPECT_FALSE(common.AudioAlarm);
  main.EnableAudio.SetValue(1);
  EXPECT_TRUE(common.AudioAlarm);
}

// ---- the keys of full screen ----

std::array<bool, 5> CyclingOf() {
  // Element 0 is a fixed false, so that the array is indexed by view. The conversion to bool
  // compares truth values and ignores which bits stand for True.
  return {false, bool(common.CycleEnabled[1]), bool(common.CycleEnabled[2]), bool(common.CycleEnabled[3]),
          bool(common.CycleEnabled[4])};
}

TEST_F(ViewsTest, KeysActOnlyInFullScreenAndAHeldKeyActsOnce) {
  viewer::Common record = RecordWithLists({0, 3, 3, 3, 3}, false);
  // A mixture on purpose: with only views 1 and 3 cycling, the first P must stop them rather than
  // start the other two.
  record.CycleEnabled = {true, true, false, true, false};
  viewer::Main& main = StartMain(record);

  ReleaseKey(main, Qt::Key_Plus, Qt::KeypadModifier);
  ReleaseKey(main, Qt::Key_P);
  EXPECT_TRUE(log_.calls.empty()) << "outside full screen the keys do nothing";
  EXPECT_EQ(CyclingOf(), (std::array<bool, 5>{false, true, false, true, false}));

  // Check1 is the full screen box; setting it stands for the user's switch into full screen.
  main.Check1.SetValue(1);
  ASSERT_TRUE(common.FullScreen);
  // Entering full screen may log calls of its own, which do not belong to the keys.
  log_.calls.clear();
  // P: some views cycle, so all stop, their boxes clear and view 1 shows the pause mark.
  ReleaseKey(main, Qt::Key_P);
  EXPECT_EQ(CyclingOf(), (std::array<bool, 5>{false, false, false, false, false}));
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(main.CycleButton(v).Value(), 0) << v;
  // Held: the releases between the repeats are no key presses of their own.
  for (int i = 0; i < 3; ++i) ReleaseKey(main, Qt::Key_Space, Qt::NoModifier, true);
  // The release that ends the hold is the one that counts. Had the three repeats counted as well,
  // four toggles would have left cycling off.
  ReleaseKey(main, Qt::Key_Space);
  // Views 2 and 4 cycle now too: the key switches all four on and does not bring back the earlier
  // mixture.
  EXPECT_EQ(CyclingOf(), (std::array<bool, 5>{false, true, true, true, true}));
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(main.CycleButton(v).Value(), 1) << v;
  ReleaseKey(main, Qt::Key_Pause);
  EXPECT_EQ(CyclingOf(), (std::array<bool, 5>{false, false, false, false, false}));
  // P, Space and Pause each toggled once, so the mark goes on, off and on again. It is drawn in
  // slot 0, the pane of single view.
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"SetDrawPause(0,-1)", "SetDrawPause(0,0)", "SetDrawPause(0,-1)"}));
  ReleaseKey(main, Qt::Key_P);

  // Keypad plus steps forward and re-arms the timer; minus steps back, from the first to the last.
  log_.calls.clear();
  // Changed just before the key, so that an interval of 7000 ms can only come from the step
  // re-arming the timer.
  common.CycleInterval = 7;
  // Two repeats and the final release make one step, from position 1 to 2.
  for (int i = 0; i < 2; ++i) ReleaseKey(main, Qt::Key_Plus, Qt::KeypadModifier, true);
  ReleaseKey(main, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(common.CurrentPos[1], 2);
  EXPECT_EQ(main.CycleTimer.Interval(), 7000);
  ReleaseKey(main, Qt::Key_Minus, Qt::KeypadModifier);
  // The first minus went from 2 to 1; this one goes from 1 round to 3, the last of the three
  // feeds.
  ReleaseKey(main, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(common.CurrentPos[1], 3);
  ReleaseKey(main, Qt::Key_Minus);  // the main keyboard's minus is no command
  EXPECT_EQ(log_.calls, (std::vector<std::string>{SourceCall(FeedUrl(1, 2), 0), SourceCall(FeedUrl(1, 1), 0),
                                                   SourceCall(FeedUrl(1, 3), 0)}));
}

TEST_F(ViewsTest, InQuadViewThePauseMarkIsOnTheTopRightPane) {
  viewer::Main& main = StartMain(RecordWithLists({0, 2, 2, 2, 2}, true));
  main.Check1.SetValue(1);
  log_.calls.clear();
  ReleaseKey(main, Qt::Key_P);
  ReleaseKey(main, Qt::Key_P);
  // The slot is looked up through the fixture instead of being written as a number, so the test
  // depends on the view and not on how slots are handed out.
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"SetDrawPause(" + std::to_string(Slot(2)) + ",-1)",
                                                   "SetDrawPause(" + std::to_string(Slot(2)) + ",0)"}));
}

// One feed in view 1, the password "Open Sesame" required, full screen at start.
viewer::Common LockedFullScreenRecord() {
  viewer::Common record = viewer_test::RecordWithLists({0, 1, 0, 0, 0}, false);
  record.PasswordRequired = true;
  record.FullScreenOnStartup = true;
  // Checked here because the tests below need a password that was really set; otherwise their
  // prompts would fail for a confusing reason.
  EXPECT_TRUE(viewer::SetSettingsPassword(record, QStringLiteral("Open Sesame")));
  return record;
}

// Each prompt is answered inside the key release that brings it up. The Escape sent from within
// the hook must neither open a second prompt nor be lost: it shows up as one Escape still to be
// ignored.
TEST_F(ViewsTest, EscapeIsIgnoredWhileThePasswordPromptIsUpAndOnceAfterIt) {
  viewer::Main& main = StartMain(LockedFullScreenRecord());
  ASSERT_TRUE(common.FullScreen);
  ASSERT_EQ(main.Check1.Value(), 1);

  // Answers the next prompt with `text`, first sending Escape to the main window behind it.
  int prompts = 0;
  auto answerNextPrompt = [&](const QString& text) {
    // The text is captured by value because the hook runs after this helper has returned, when the
    // argument no longer exists. The window and the counter outlive the hook and are taken by
    // reference.
    viewer_test::WhenFormLoads(QStringLiteral("Password"), [&, text](forms::Form& form) {
      auto& prompt = static_cast<viewer::Password&>(form);
      ++prompts;
      ReleaseKey(main, Qt::Key_Escape);  // reaches the main window behind the prompt
      EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("Password")), &form) << "no second prompt";
      prompt.Text1.SetText(text);
      // In this form Command1 submits the text, unlike in the view dialog, where Command1 cancels.
      prompt.Command1.SetValue(forms::True);
    });
  };
  answerNextPrompt(QStringLiteral("wrong"));
  ReleaseKey(main, Qt::Key_Escape);
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(common.FullScreen) << "a wrong password keeps full screen";
  EXPECT_EQ(main.Check1.Value(), 1);
  EXPECT_FALSE(main.Resizing);
  EXPECT_EQ(common.EscapeIgnoreCount, 1);

  ReleaseKey(main, Qt::Key_Escape);  // the Escape that closed the prompt
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(common.EscapeIgnoreCount, 0);

  // The ignore count is back to 0, so the next Escape is acted on and asks again.
  answerNextPrompt(QStringLiteral("Open Sesame"));
  ReleaseKey(main, Qt::Key_Escape);
  EXPECT_EQ(prompts, 2);
  EXPECT_FALSE(common.FullScreen);
  EXPECT_EQ(main.Check1.Value(), 0);
  EXPECT_EQ(main.Caption(), QStringLiteral("Kestrin Rovovez"));
}

// A prompt that ends without its buttons (closed by the window manager, unloaded by code) is a
// refusal like Cancel: full screen stays, and the next Escape after the ignored one asks again.
TEST_F(ViewsTest, APromptEndedWithoutItsButtonsIsARefusalAndTheNextEscapeAsksAgain) {
  const std::vector<std::pair<const char*, std::function<void(forms::Form&)>>> endings = {
      {"closed by the window manager", [](forms::Form& prompt) { prompt.Window()->close(); }},
      {"unloaded by code", [](forms::Form& prompt) { prompt.Unload(); }},
  };
  for (const auto& [how, end] : endings) {
    SCOPED_TRACE(how);
    viewer::Main& main = StartMain(LockedFullScreenRecord());
    ASSERT_TRUE(common.FullScreen);
    int prompts = 0;
    // The copy named end is needed because a structured binding cannot be captured by a plain
    // default capture in C++17.
    viewer_test::WhenFormLoads(QStringLiteral("Password"), [&, end = end](forms::Form& form) {
      ++prompts;
      end(form);
    });
    ReleaseKey(main, Qt::Key_Escape);
    ASSERT_EQ(prompts, 1);
    // No button was pressed to end the prompt, so this shows that the flag is also lowered when
    // the form just goes away.
    EXPECT_FALSE(common.PasswordDialogOpen);
    EXPECT_TRUE(common.FullScreen) << "the refusal keeps full screen";
    EXPECT_EQ(common.EscapeIgnoreCount, 1);
    ReleaseKey(main, Qt::Key_Escape);  // the one Escape the prompt leaves to ignore
    EXPECT_EQ(prompts, 1);

    // Set only after the ignored Escape, so that the count of 1 above covers the first prompt
    // alone.
    viewer_test::WhenFormLoads(QStringLiteral("Password"), [&](forms::Form& form) {
      ++prompts;
      auto& prompt = static_cast<viewer::Password&>(form);
      prompt.Text1.SetText(QStringLiteral("Open Sesame"));
      prompt.Command1.SetValue(forms::True);
    });
    ReleaseKey(main, Qt::Key_Escape);
    EXPECT_EQ(prompts, 2) << "leaving full screen asks again";
    EXPECT_FALSE(common.FullScreen);
    TearDown();  // each way from a fresh start
    SetUp();
  }
}

TEST_F(ViewsTest, NoTextOfTheMainWindowIsClipped) {
  viewer::Main& main = StartMain(RecordWithLists({0, 1, 1, 1, 1}, false));
  // The tidy tick fills in the names under the panes; without it they would be empty and could not
  // be found clipped.
  main.TidyTimer.Tick();
  EXPECT_THAT(rovovez::test::FindClippedTexts(main), ::testing::IsEmpty()) << "single view";
  main.QuadViewEnable.SetValue(1);
  // Ticks again so that the names are up to date in the quad layout before its texts are measured.
  main.TidyTimer.Tick();
  EXPECT_THAT(rovovez::test::FindClippedTexts(main), ::testing::IsEmpty()) << "quad view";
  main.Check1.SetValue(1);
  EXPECT_THAT(rovovez::test::FindClippedTexts(main), ::testing::IsEmpty()) << "full screen";
}

}  // namespace
