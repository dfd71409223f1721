/*
 * Drives the settings dialog through its controls and checks what reaches the global `common`
 * state, the save callback and the multiplexer. Each test starts from three master feeds, opens a
 * dialog on that state, sets controls or clicks buttons, and then compares `common`, the count of
 * saves and the recorded calls with what it expects. Dialogs opened one after another in a test
 * share `common`, so a later one shows what an earlier one stored. Message boxes are answered by a
 * scoped handler that also collects their prompts, which lets a test check both the question and
 * the effect of the answer. The modal acquisition dialog is closed from a timer that has to be
 * queued before the click that opens it.
 */
#include "viewer/windows/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/services/msgbox.h"
#include "tests/forms/qt_app.h"
#include "tests/viewer/viewer_env.h"
#include "viewer/state/common.h"
#include "viewer/state/password.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

FeedEntry Entry(const char* name, const char* url) { return {QString::fromUtf8(name), QString::fromUtf8(url), 0}; }

// Holds what one test needs: the multiplexer handed to the dialogs, the current dialog and the
// number of times a dialog asked for its settings to be saved. `common` and the call log outlive a
// test, so the constructor puts both back to a known state.
class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest() {
    IMultiplexer* created = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Multiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiplexer,
                               reinterpret_cast<void**>(&created)),
              S_OK);
    multiplexer_ = created;
    // Cleared after the multiplexer is created, so neither that creation nor the calls of an
    // earlier test show up in the log a test reads.
    log_.calls.clear();
    common = Common{};
    // Feeds count from 1, so entry 0 is an empty filler. The list box counts from 0: "Road" is
    // `Feeds[3]` but `FeedBox.List(2)`.
    common.Feeds = {{}, Entry("Gate", "http://gate/a.jpg"), Entry("Yard", "http://yard/b.jpg"),
                    Entry("Road", "http://road/c.jpg")};
    // The count is kept apart from the list and has to be set with it; `Names()` reads only
    // entries 1 to `FeedCount`.
    common.FeedCount = 3;
  }
  ~SettingsDialogTest() override {
    // A test may end with its dialog still open. It is unloaded here, while the multiplexer
    // pointer it was given is still held; the release comes after.
    if (dialog_ && dialog_->IsLoaded()) dialog_->Unload();
    if (multiplexer_) multiplexer_->Release();
  }
  // The source changes handed to the multiplexer, as "ChangeFeedSource(url,slot)".
  std::vector<std::string> SourceChanges() const {
    // Keeps the order of the log, because the order in which the views are restarted is part of
    // what is checked.
    std::vector<std::string> changes;
    for (const std::string& call : log_.calls) {
      if (call.rfind("ChangeFeedSource", 0) == 0) changes.push_back(call);
    }
    return changes;
  }

  // Replaces the previous dialog, so a reference returned by an earlier call must not be used
  // after the next one. The form is loaded but not shown; `saves_` goes on counting across the
  // dialogs of one test.
  SettingsDialog& Open(bool appLoaded = true) {
    dialog_ = std::make_unique<SettingsDialog>(multiplexer_, appLoaded, [this] { ++saves_; });
    dialog_->Load();
    return *dialog_;
  }
  // Clicks a button (or types into a box) while answering every message box with `answer`.
  std::vector<std::string> WithAnswer(forms::MsgBoxResult answer, const std::function<void()>& act) {
    std::vector<std::string> asked;
    // The handler is in force only until this function returns, so `act` has to raise its boxes
    // before it comes back. The same answer goes to every box, however many follow each other.
    forms::ScopedMsgBoxHandler handler([&](const forms::MsgBoxRequest& box) {
      asked.push_back(box.prompt);
      EXPECT_EQ(box.title, "Kestrin Rovovez");
      return answer;
    });
    act();
    return asked;
  }
  // Setting a command button's value to True runs its click code, as in classic forms, so the
  // dialog need not be visible.
  static void Click(forms::CommandButton& button) { button.SetValue(True); }
  // Sends a real mouse event, which setting the text does not do: the dialog takes a password box
  // as changed only once it has been clicked. The form is shown first so that the box can receive
  // the event.
  void MouseClick(forms::TextBox& box) {
    dialog_->Show();
    QTest::mouseClick(box.Widget(), Qt::LeftButton);
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 1; i <= common.FeedCount; ++i) names.push_back(common.Feeds[i].Name.toStdString());
    return names;
  }

  // Declared first because members are initialised in this order: the application object has to
  // exist before any widget is made.
  QApplication& app_ = forms::test::EnsureApplication();
  RecordingLog& log_ = viewer_test::RecordingMultiplexer();
  IMultiplexer* multiplexer_ = nullptr;
  std::unique_ptr<SettingsDialog> dialog_;
  int saves_ = 0;
};

TEST_F(SettingsDialogTest, OpensOnTheGeneralPageWithTheFeedEditorFresh) {
  SettingsDialog& d = Open();
  EXPECT_EQ(d.Tabs.Tab(), 0);
  EXPECT_TRUE(d.Tab(0).Visible());
  EXPECT_FALSE(d.Tab(1).Visible());
  EXPECT_FALSE(d.FeedAddrInfo.Visible());
  ASSERT_EQ(d.FeedBox.ListCount(), 3);
  EXPECT_EQ(d.FeedBox.List(2), "Road");
  EXPECT_EQ(d.FeedBox.ListIndex(), -1);
  EXPECT_EQ(d.FeedName.Text(), "New Feed");
  EXPECT_FALSE(d.SaveFeed.Enabled());
  EXPECT_TRUE(d.DeleteFeed.Enabled());
  d.Tabs.SetTab(1);
  EXPECT_TRUE(d.Tab(1).Visible());
  EXPECT_FALSE(d.Tab(0).Visible());
  EXPECT_TRUE(d.FeedAddrInfo.Visible());
  d.Unload();
  // The three entries stay in the list and only the count drops to 0; that alone is enough to
  // disable Delete.
  common.FeedCount = 0;
  EXPECT_FALSE(Open().DeleteFeed.Enabled());
}

// The interval is shown within 1 to 60: a stored 90 appears as 60 and a stored 0 as 1. A stored
// side of 7 matches none of the four side buttons, so none is chosen. The shown value replaces the
// stored one only on OK.
TEST_F(SettingsDialogTest, OptionsAreShownWithinTheirRangesAndAppliedOnlyByOk) {
  common.CycleInterval = 90;
  common.HalfSpanSide = 7;
  common.MaintainAspect[1] = true;
  SettingsDialog& d = Open();
  EXPECT_EQ(d.NumberBox2.Value(), 60);
  EXPECT_EQ(d.AspectCheck.Value(), 1);
  EXPECT_FALSE(d.LeftMon.Value() || d.RightMon.Value() || d.TopMon.Value() || d.BottomMon.Value());
  EXPECT_FALSE(d.HSpanFrame.Enabled()) << "the sides wait for the half-span switch";
  d.HalfSpan.SetValue(1);
  EXPECT_TRUE(d.LeftMon.Enabled());
  d.FullScreenCheck.SetValue(1);
  Click(d.CancelButton);
  EXPECT_FALSE(common.HalfSpanEnabled) << "Cancel applies nothing";
  EXPECT_EQ(saves_, 0);

  // Cancel left the side at 7 and the aspect flag set for view 1 only, and the second half builds
  // on both.
  common.CycleInterval = 0;
  SettingsDialog& again = Open();
  EXPECT_EQ(again.NumberBox2.Value(), 1);
  again.HalfSpan.SetValue(1);
  again.FullScreenCheck.SetValue(1);
  Click(again.OKButton);
  EXPECT_EQ(common.CycleInterval, 1);
  EXPECT_EQ(common.HalfSpanSide, 7) << "no side chosen keeps the stored one";
  EXPECT_TRUE(common.HalfSpanEnabled && common.FullScreenOnStartup);
  // Only view 1 was set beforehand, so the flags of views 2 to 4 must have come from the single
  // check box.
  for (int v = 1; v <= 4; ++v) EXPECT_TRUE(common.MaintainAspect[v]) << "view 1's box stands for all four";
  EXPECT_EQ(saves_, 1);
  EXPECT_FALSE(again.IsLoaded());
}

// Cancel, or the window's close button, leaves every option of the General page as it was, from
// either starting state, however much of the page was changed.
TEST_F(SettingsDialogTest, CancelLeavesEveryOptionOfThePageAsItWas) {
  struct Options {
    Integer cycleInterval;
    bool aspect, fullScreenOnStartup, halfSpan;
    Integer side;
  };
  const auto apply = [](const Options& o) {
    common.CycleInterval = o.cycleInterval;
    for (int v = 1; v <= kViewCount; ++v) common.MaintainAspect[v] = o.aspect;
    common.FullScreenOnStartup = o.fullScreenOnStartup;
    common.HalfSpanEnabled = o.halfSpan;
    common.HalfSpanSide = o.side;
  };
  // The flags are turned into plain bool before they are compared with the bools of `Options`.
  const auto expectUnchanged = [](const Options& o) {
    EXPECT_EQ(common.CycleInterval, o.cycleInterval);
    for (int v = 1; v <= kViewCount; ++v) EXPECT_EQ(bool(common.MaintainAspect[v]), o.aspect) << "view " << v;
    EXPECT_EQ(bool(common.FullScreenOnStartup), o.fullScreenOnStartup) << "Full screen on startup";
    EXPECT_EQ(bool(common.HalfSpanEnabled), o.halfSpan);
    EXPECT_EQ(common.HalfSpanSide, o.side);
  };
  // Two starting states times two ways of closing give four passes, so each check box is tried
  // both from on to off and from off to on.
  for (const Options& before : {Options{10, false, false, false, 0}, Options{45, true, true, true, 3}}) {
    for (const bool closeButton : {false, true}) {
      SCOPED_TRACE(std::string(before.fullScreenOnStartup ? "all on" : "all off") +
                   (closeButton ? ", closed by the close button" : ", Cancel"));
      apply(before);
      ASSERT_TRUE(SetSettingsPassword(common, QStringLiteral("hello")));
      const QString hash = common.SettingsPassword;
      SettingsDialog& d = Open();
      // 33 and 5 differ from the starting values 10 and 45, so an interval applied by mistake
      // would be noticed.
      d.NumberBox2.SetValue(before.cycleInterval == 10 ? 33 : 5);
      d.AspectCheck.SetValue(before.aspect ? 0 : 1);
      d.FullScreenCheck.SetValue(before.fullScreenOnStartup ? 0 : 1);
      d.HalfSpan.SetValue(before.halfSpan ? 0 : 1);
      // Switched on for a moment whatever the starting state, since the side buttons are enabled
      // only while half-span is on. The switch is then put back to the opposite of its starting
      // value.
      d.HalfSpan.SetValue(1);  // the sides can be chosen
      (before.side == 0 ? d.TopMon : d.LeftMon).SetValue(True);
      d.HalfSpan.SetValue(before.halfSpan ? 0 : 1);
      MouseClick(d.Text1);
      MouseClick(d.Text2);
      d.Text1.SetText(QStringLiteral("changed"));
      d.Text2.SetText(QStringLiteral("changed"));
      if (closeButton) EXPECT_TRUE(d.Unload(forms::kUnloadControlMenu));
      else Click(d.CancelButton);
      EXPECT_FALSE(d.IsLoaded());
      expectUnchanged(before);
      EXPECT_EQ(common.SettingsPassword, hash);
      // The counter is not reset between passes, so it has to stay at 0 over all four.
      EXPECT_EQ(saves_, 0) << "nothing is written";
    }
  }
}

TEST_F(SettingsDialogTest, PasswordBoxesShowAMaskAndOnlyClickedBoxesChangeThePassword) {
  ASSERT_TRUE(SetSettingsPassword(common, QStringLiteral("hello")));
  common.PasswordRequired = true;
  // The stored hash is compared rather than the password, so even storing a new hash of the mask
  // would show up.
  const QString hash = common.SettingsPassword;
  SettingsDialog& d = Open();
  EXPECT_EQ(d.Text1.Text(), "********") << "never the password's length";
  EXPECT_EQ(d.Text2.Text(), "********");
  Click(d.OKButton);
  EXPECT_EQ(common.SettingsPassword, hash) << "OK without clicking keeps the password";

  // The text is set without a mouse click, so the dialog does not count the boxes as changed and
  // OK leaves the hash alone.
  SettingsDialog& keyboard = Open();
  keyboard.Text1.SetText(QStringLiteral("typed"));
  keyboard.Text2.SetText(QStringLiteral("typed"));
  Click(keyboard.OKButton);
  EXPECT_EQ(common.SettingsPassword, hash) << "boxes reached with the keyboard change nothing";

  SettingsDialog& mismatch = Open();
  MouseClick(mismatch.Text1);
  EXPECT_EQ(mismatch.Text1.Text(), "") << "the first click empties the box";
  mismatch.Text1.SetText(QStringLiteral("one"));
  MouseClick(mismatch.Text1);
  EXPECT_EQ(mismatch.Text1.Text(), "one") << "later clicks keep the text";
  MouseClick(mismatch.Text2);
  mismatch.Text2.SetText(QStringLiteral("two"));
  // A valid change on the same page, there to show that the password check comes before any option
  // is applied.
  mismatch.NumberBox2.SetValue(33);
  const auto asked = WithAnswer(forms::vbOK, [&] { Click(mismatch.OKButton); });
  EXPECT_EQ(asked, std::vector<std::string>{
                       "Passwords do not match. Please check that both password fields are the same and try again."});
  EXPECT_TRUE(mismatch.IsLoaded());
  EXPECT_NE(common.CycleInterval, 33) << "nothing is applied";
  // Correcting one box is enough: after the refusal the dialog still remembers that both were
  // clicked.
  mismatch.Text2.SetText(QStringLiteral("one"));
  Click(mismatch.OKButton);
  EXPECT_TRUE(VerifySettingsPassword(common, QStringLiteral("one")));

  SettingsDialog& tooLong = Open();
  MouseClick(tooLong.Text1);
  MouseClick(tooLong.Text2);
  // Both boxes hold the same 64 characters, so the single message box is about the length and not
  // about a mismatch.
  tooLong.Text1.SetText(QString(64, QLatin1Char('p')));
  tooLong.Text2.SetText(QString(64, QLatin1Char('p')));
  EXPECT_EQ(WithAnswer(forms::vbOK, [&] { Click(tooLong.OKButton); }).size(), 1u);
  EXPECT_TRUE(tooLong.IsLoaded()) << "a password the settings file cannot keep is refused";
  EXPECT_TRUE(VerifySettingsPassword(common, QStringLiteral("one")));
  tooLong.Unload();

  // The clicks empty both boxes and nothing is typed, so OK stores the empty text, which counts as
  // no password.
  SettingsDialog& cleared = Open();
  MouseClick(cleared.Text1);
  MouseClick(cleared.Text2);
  Click(cleared.OKButton);
  EXPECT_FALSE(PasswordIsSet(common)) << "both boxes emptied: the password is the empty text";
  EXPECT_EQ(Open().Text1.Text(), "") << "no password shows nothing";
}

TEST_F(SettingsDialogTest, PasswordRequiredActsAtOnceAndUncheckedIgnoresTheBoxes) {
  SettingsDialog& d = Open();
  EXPECT_FALSE(d.Text1.Enabled());
  d.Check1.SetValue(1);
  EXPECT_TRUE(common.PasswordRequired);
  EXPECT_TRUE(d.Text1.Enabled());
  Click(d.CancelButton);
  EXPECT_TRUE(common.PasswordRequired) << "the switch survives Cancel";

  // Opens with the switch still on from the cancelled dialog. Only the first box gets text, yet OK
  // closes without comparing the two, because the switch is off by then.
  SettingsDialog& off = Open();
  off.Check1.SetValue(0);
  MouseClick(off.Text1);
  off.Text1.SetText(QStringLiteral("x"));
  Click(off.OKButton);
  EXPECT_FALSE(PasswordIsSet(common));
  EXPECT_FALSE(off.IsLoaded());
}

TEST_F(SettingsDialogTest, SaveNormalisesTheUrlAndKeysFeedsByName) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"cam/a.jpg", "http://cam/a.jpg"},
      {"HTTP://Cam/A.jpg", "HTTP://Cam/A.jpg"},
      {"https://cam/a.jpg", "https://cam/a.jpg"},
      {"HTTPS://cam/a.jpg", "HTTPS://cam/a.jpg"},
      {"httpsx://cam", "http://httpsx://cam"},
      {"http://Cam/Index.htm?feed=Yard", "http://cam/image.jpg?feed=yard"},
      {"http://cam/index.html?feed=1", "http://cam/index.html?feed=1"},
      {"admin:pw@cam/x.jpg", "http://admin:pw@cam/x.jpg"},
  };
  SettingsDialog& d = Open();
  for (const Case& c : cases) {
    d.FeedName.SetText(QStringLiteral("New"));
    d.FeedURL.SetText(QString::fromUtf8(c.typed));
    Click(d.SaveFeed);
    // The first pass appends "New" as feed 4 and the later passes find it by name, so the result
    // is at index 4 each time.
    EXPECT_EQ(common.Feeds[4].URL.toStdString(), c.stored) << c.typed;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Gate", "Yard", "Road", "New"})) << "one feed, overwritten";

  // Names match without regard to case: "gate" finds "Gate", takes over its place and its URL, and
  // the new spelling replaces the old.
  d.FeedName.SetText(QStringLiteral("gate"));
  d.FeedURL.SetText(QStringLiteral("http://gate/new.jpg"));
  Click(d.SaveFeed);
  EXPECT_EQ(Names(), (std::vector<std::string>{"gate", "Yard", "Road", "New"}));
  EXPECT_EQ(common.Feeds[1].URL, "http://gate/new.jpg");
  EXPECT_EQ(d.FeedBox.List(0), "gate");

  d.FeedBox.SetListIndex(1);  // Yard
  EXPECT_EQ(d.FeedInfo.Caption(), "Feed Information for 'Yard'");
  // Saving under a name not in the list adds a feed, even with another one selected. Yard stays at
  // place 2 and Garden becomes feed 5, which is list index 4.
  d.FeedName.SetText(QStringLiteral("Garden"));
  EXPECT_EQ(d.FeedInfo.Caption(), "Feed Information for 'Garden'");
  Click(d.SaveFeed);
  EXPECT_EQ(Names(), (std::vector<std::string>{"gate", "Yard", "Road", "New", "Garden"})) << "no rename";
  EXPECT_EQ(common.Feeds[2].URL, "http://yard/b.jpg");
  EXPECT_EQ(d.FeedBox.ListIndex(), 4);

  // One byte over the limit of 126. The URL box still holds a short address, so the name alone
  // causes the refusal.
  d.FeedName.SetText(QString(127, QLatin1Char('n')));
  const auto asked = WithAnswer(forms::vbOK, [&] { Click(d.SaveFeed); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("126 bytes"), std::string::npos) << asked[0];
  EXPECT_EQ(common.FeedCount, 5) << "a name too long for the settings file is refused";
}

TEST_F(SettingsDialogTest, DeleteAsksAndSelectsTheFeedThatTookThePlace) {
  SettingsDialog& d = Open();
  EXPECT_TRUE(WithAnswer(forms::vbYes, [&] { Click(d.DeleteFeed); }).empty()) << "nothing selected: no question";
  d.FeedBox.SetListIndex(1);
  EXPECT_EQ(WithAnswer(forms::vbNo, [&] { Click(d.DeleteFeed); }),
            std::vector<std::string>{"Are you sure you want to remove the feed \"Yard\" ?"});
  EXPECT_EQ(common.FeedCount, 3);
  // Road moves from index 2 to index 1, the place Yard had, and is selected there. Deleting it
  // leaves only Gate, so the selection falls back to index 0.
  WithAnswer(forms::vbYes, [&] { Click(d.DeleteFeed); });
  EXPECT_EQ(Names(), (std::vector<std::string>{"Gate", "Road"}));
  EXPECT_EQ(d.FeedName.Text(), "Road");
  WithAnswer(forms::vbYes, [&] { Click(d.DeleteFeed); });
  EXPECT_EQ(d.FeedName.Text(), "Gate") << "deleting the last selects the new last";
  WithAnswer(forms::vbYes, [&] { Click(d.DeleteFeed); });
  EXPECT_EQ(common.FeedCount, 0);
  EXPECT_FALSE(d.DeleteFeed.Enabled());
  EXPECT_EQ(d.FeedName.Text(), "Gate") << "the boxes keep the deleted feed";
  Click(d.SaveFeed);
  EXPECT_EQ(Names(), std::vector<std::string>{"Gate"}) << "Save with nothing to update appends the feed";
}

// View 1 holds gate and Yard and shows its second entry in slot 10; view 3 holds GATE and Gone and
// shows its first in slot 12. The masters are walked in order, so Gate restarts slot 12 before
// Yard restarts slot 10. View 1's gate entry gets the new URL but no restart, since it is not the
// one being shown.
TEST_F(SettingsDialogTest, OkCopiesMasterUrlsIntoEveryViewEntryOfTheNameAndRestartsShownOnes) {
  common.ViewFeeds.ReDimPreserve(3);
  common.ViewFeeds(1, 1) = Entry("gate", "http://old/1");
  common.ViewFeeds(1, 2) = Entry("Yard", "http://old/2");
  common.ViewFeedCount[1] = 2;
  common.CurrentPos[1] = 2;
  common.ViewFeeds(3, 1) = Entry("GATE", "http://old/3");
  common.ViewFeeds(3, 2) = Entry("Gone", "http://gone/4");
  common.ViewFeedCount[3] = 2;
  common.CurrentPos[3] = 1;
  common.ViewSlotID = {NoSlot, 10, NoSlot, 12, NoSlot};
  SettingsDialog& d = Open();
  d.FeedBox.SetListIndex(0);
  // Changes only the edit box. The answer No drops this text, so the views receive the URL that
  // the master list already had.
  d.FeedURL.SetText(QStringLiteral("http://gate/new.jpg"));
  const auto asked = WithAnswer(forms::vbNo, [&] { Click(d.OKButton); });
  EXPECT_EQ(asked, std::vector<std::string>{"You have edited the feed URL but not saved it. Save now?"});
  EXPECT_EQ(common.Feeds[1].URL, "http://gate/a.jpg") << "No keeps the master list";
  EXPECT_EQ(common.ViewFeeds(1, 1).URL, "http://gate/a.jpg");
  EXPECT_EQ(common.ViewFeeds(1, 1).Name, "gate") << "the entry keeps its own name";
  EXPECT_EQ(common.ViewFeeds(3, 1).URL, "http://gate/a.jpg");
  EXPECT_EQ(common.ViewFeeds(3, 2).URL, "http://gone/4") << "an entry without a master feed stays";
  EXPECT_EQ(SourceChanges(), (std::vector<std::string>{"ChangeFeedSource(http://gate/a.jpg,12)",
                                                        "ChangeFeedSource(http://yard/b.jpg,10)"}))
      << "only the entries the views show, master by master";
  EXPECT_EQ(saves_, 1);

  log_.calls.clear();
  // The slot ids set above are still in `common`, yet with `appLoaded` false OK sends nothing to
  // the multiplexer.
  SettingsDialog& idle = Open(/*appLoaded=*/false);
  Click(idle.OKButton);
  EXPECT_TRUE(SourceChanges().empty()) << "no running feeds before the start-up has made them";
}

// The acquisition dialog runs modal; the operator closes it at once.
void CloseAcquisitionWhenShown() {
  // The timer fires once an event loop runs, which is the modal dialog's own loop, so this has to
  // be called before the click that opens it. If no such form is loaded by then, nothing happens.
  QTimer::singleShot(0, [] {
    if (forms::Form* acquire = forms::FindLoadedForm(QStringLiteral("Acquire"))) acquire->Hide();
  });
}

TEST_F(SettingsDialogTest, AcquireWithAnUnsavedEditProceedsOnYesAndStaysOnNo) {
  const std::vector<std::string> question = {
      "You have edited the feed data, but not saved it. Using the acquire feature will lose that edited data. "
      "Proceed?"};
  SettingsDialog& d = Open();
  d.Tabs.SetTab(1);
  d.FeedURL.SetText(QStringLiteral("http://typed/x.jpg"));
  d.FeedName.SetText(QStringLiteral("Typed"));
  CloseAcquisitionWhenShown();  // should No open it after all
  EXPECT_EQ(WithAnswer(forms::vbNo, [&] { Click(d.Command1); }), question);
  EXPECT_EQ(d.FeedName.Text(), "Typed");
  EXPECT_EQ(d.FeedURL.Text(), "http://typed/x.jpg") << "No does not proceed: the edit stays in the boxes";

  // Queued again because each call arms a single shot.
  CloseAcquisitionWhenShown();
  EXPECT_EQ(WithAnswer(forms::vbYes, [&] { Click(d.Command1); }), question);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Gate", "Yard", "Road"})) << "Yes loses the edit, as it says";
  EXPECT_EQ(d.FeedBox.ListIndex(), 0);
  EXPECT_EQ(d.FeedName.Text(), "Gate") << "the boxes show the first feed afterwards";
  EXPECT_TRUE(d.DeleteFeed.Enabled());
}

// With an empty name there is no feed to save to, and neither answer may turn that into a write
// over an existing entry. Both ways out of an unsaved edit are tried, first Acquire and then OK.
TEST_F(SettingsDialogTest, NoAnswerWritesAFeedWithoutANameOverAnotherFeed) {
  for (const forms::MsgBoxResult answer : {forms::vbYes, forms::vbNo}) {
    SettingsDialog& d = Open();
    d.Tabs.SetTab(1);
    d.FeedName.SetText(QString());
    d.FeedURL.SetText(QStringLiteral("http://typed/x.jpg"));
    CloseAcquisitionWhenShown();
    WithAnswer(answer, [&] { Click(d.Command1); });
    // The boxes are filled again because acquiring can replace their contents, as the Yes case of
    // the test above shows.
    d.FeedName.SetText(QString());
    d.FeedURL.SetText(QStringLiteral("http://typed/y.jpg"));
    WithAnswer(answer, [&] { Click(d.OKButton); });
    EXPECT_EQ(Names(), (std::vector<std::string>{"Gate", "Yard", "Road"})) << static_cast<int>(answer);
    EXPECT_EQ(common.Feeds[1].URL, "http://gate/a.jpg") << static_cast<int>(answer);
    // Whether OK closed the dialog is left open here; one that stayed is unloaded before the next
    // pass opens its own.
    if (d.IsLoaded()) d.Unload();
  }
}

TEST_F(SettingsDialogTest, OkKeepsTheDialogAndTheEditWhenTheSaveItAskedForIsRefused) {
  SettingsDialog& d = Open();
  d.Check1.SetValue(1);
  // Set directly in place of clicking the password boxes, so that OK treats the typed password as
  // a change.
  d.PassChanged = True;
  d.Text1.SetText(QStringLiteral("secret"));
  d.Text2.SetText(QStringLiteral("secret"));
  d.FullScreenCheck.SetValue(1);
  d.FeedBox.SetListIndex(0);
  // 12 characters of address plus 120 make 132, over the limit of 126 bytes.
  const QString tooLong = QStringLiteral("http://gate/") + QString(120, QLatin1Char('x'));
  d.FeedURL.SetText(tooLong);
  // Yes answers two boxes in turn: the question whether to save, and then the refusal of the URL
  // that is too long.
  const auto asked = WithAnswer(forms::vbYes, [&] { Click(d.OKButton); });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "You have edited the feed URL but not saved it. Save now?");
  EXPECT_NE(asked[1].find("126 bytes"), std::string::npos) << asked[1];
  EXPECT_TRUE(d.IsLoaded()) << "the dialog stays open";
  EXPECT_EQ(d.FeedURL.Text(), tooLong) << "with the edit in place";
  EXPECT_EQ(saves_, 0) << "nothing is written";
  EXPECT_FALSE(common.FullScreenOnStartup) << "no option is applied";
  EXPECT_FALSE(PasswordIsSet(common)) << "nor the new password";
  EXPECT_EQ(common.Feeds[1].URL, "http://gate/a.jpg");

  // Only the URL is corrected. The password and the full-screen choice made before the refusal are
  // still in the dialog, and this OK applies them along with the feed.
  d.FeedURL.SetText(QStringLiteral("http://gate/short.jpg"));
  WithAnswer(forms::vbYes, [&] { Click(d.OKButton); });
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(common.Feeds[1].URL, "http://gate/short.jpg");
  EXPECT_TRUE(common.FullScreenOnStartup);
  EXPECT_TRUE(PasswordIsSet(common));
  EXPECT_EQ(saves_, 1);
}

}  // namespace
}  // namespace viewer
