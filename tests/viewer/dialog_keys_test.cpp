// The dialogs as the keyboard and the mouse reach them: the Tab key's path through each dialog in its
// TabIndex order, and the view dialog's lists and interval box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/forms/fixture.h"
#include "tests/forms/qt_app.h"
#include "viewer/state/common.h"
#include "viewer/windows/acquire_dialog.h"
#include "viewer/windows/settings_dialog.h"
#include "viewer/windows/view_settings_dialog.h"

namespace viewer {
namespace {

using forms::Control;

FeedEntry Entry(const char* name) { return {QString::fromUtf8(name), QStringLiteral("http://cam/a.jpg"), 0}; }

// Replaces the whole global record, so nothing an earlier case set stays behind. Feeds holds an
// empty entry at index 0 and the real ones from 1, hence four entries but a FeedCount of 3. View 1
// gets one feed, Gate, at 1000 ms.
void GiveFeeds() {
  common = Common{};
  common.Feeds = {{}, Entry("Gate"), Entry("Yard"), Entry("Road")};
  common.FeedCount = 3;
  common.ViewFeeds.ReDimPreserve(1);
  common.ViewFeeds(1, 1) = Entry("Gate");
  common.ViewFeedCount[1] = 1;
  common.ViewInterval[1] = 1000;
}

// The control among `controls` that holds the focus (the innermost, for one inside another).
std::string Focused(const std::vector<Control*>& controls) {
  const QWidget* focus = QApplication::focusWidget();
  const Control* found = nullptr;
  for (const Control* c : controls) {
    // A control counts when it is the focus widget or contains it, as an editable combo box
    // contains its line edit. One already found gives way just to a control inside it, so it does
    // not matter whether a container or its child is listed first.
    if (focus && (c->Widget() == focus || c->Widget()->isAncestorOf(focus)) &&
        (!found || found->Widget()->isAncestorOf(c->Widget()))) {
      found = c;
    }
  }
  // Focus on a widget outside the list gives a name that no expected stop has, so an unlisted stop
  // shows as a mismatch.
  return found ? found->Name().toStdString() : "(none)";
}

std::vector<std::string> NamesOf(const std::vector<Control*>& controls) {
  std::vector<std::string> names;
  for (const Control* c : controls) names.push_back(c->Name().toStdString());
  return names;
}

// One row of the table. It holds functions instead of a dialog because the dialogs share the
// global record, so each is made just before its walk. The pointers from stops lead into that
// dialog and must not outlive it.
struct TabWalk {
  const char* what;
  std::function<std::unique_ptr<forms::Form>()> open;  // loaded, set up as the case needs
  // The stops in the order of the dialog's TabIndex column, from the first; after the last Tab
  // comes round to the first again.
  std::function<std::vector<Control*>(forms::Form&)> stops;
};

const forms::Integer kConfigView = 1;

// Declared without a body: the dialogs take different constructor arguments, so a dialog added to
// the table needs a specialization here or the test does not build.
template <class Dialog>
std::unique_ptr<Dialog> Make();
template <>
std::unique_ptr<SettingsDialog> Make() { return std::make_unique<SettingsDialog>(nullptr, false, nullptr); }
template <>
std::unique_ptr<AcquireDialog> Make() { return std::make_unique<AcquireDialog>(); }
template <>
std::unique_ptr<ViewSettingsDialog> Make() { return std::make_unique<ViewSettingsDialog>(kConfigView); }

// The dialog loaded from the master list of GiveFeeds as `record` changes it, then set up by `setUp`.
template <class Dialog>
TabWalk Walk(const char* what, std::function<void()> record, std::function<void(Dialog&)> setUp,
             std::function<std::vector<Control*>(Dialog&)> stops) {
  // The record changes come after GiveFeeds, which would wipe them, and before Load; setUp works
  // on the loaded dialog. The lambdas copy their functions because they run after Walk has
  // returned. The static_cast holds because open and stops of one TabWalk are built for the same
  // Dialog.
  return {what,
          [record, setUp] {
            GiveFeeds();
            record();
            std::unique_ptr<Dialog> dialog = Make<Dialog>();
            dialog->Load();
            setUp(*dialog);
            return std::unique_ptr<forms::Form>(std::move(dialog));
          },
          [stops](forms::Form& form) { return stops(static_cast<Dialog&>(form)); }};
}

TEST(DialogKeys, TabWalksEachDialogInItsTabIndexOrder) {
  forms::test::EnsureApplication();
  const auto asRecorded = [] {};
  const auto asLoaded = [](auto&) {};
  const TabWalk walks[] = {
      Walk<SettingsDialog>(
          "Settings, General, with a password and half span on the right",
          [] {
            // Against the first-run row below, these settings add three stops, Text1, Text2 and
            // RightMon: 11 instead of 8.
            common.PasswordRequired = true;
            common.HalfSpanEnabled = true;
            common.HalfSpanSide = 1;
          },
          asLoaded,
          [](SettingsDialog& d) -> std::vector<Control*> {
            return {&d.Tabs,   &d.FullScreenCheck, &d.AspectCheck, &d.NumberBox2, &d.OKButton, &d.CancelButton,
                    &d.Check1, &d.Text1,           &d.Text2,       &d.HalfSpan,   &d.RightMon};
          }),
      Walk<SettingsDialog>("Settings, General, as a first run leaves it", asRecorded, asLoaded,
                           [](SettingsDialog& d) -> std::vector<Control*> {
                             return {&d.Tabs,     &d.FullScreenCheck, &d.AspectCheck, &d.NumberBox2,
                                     &d.OKButton, &d.CancelButton,    &d.Check1,      &d.HalfSpan};
                           }),
      Walk<SettingsDialog>("Settings, Camera Feeds", asRecorded, [](SettingsDialog& d) { d.Tabs.SetTab(1); },
                           [](SettingsDialog& d) -> std::vector<Control*> {
                             return {&d.Tabs,       &d.FeedBox,  &d.FeedName, &d.FeedURL,
                                     &d.DeleteFeed, &d.Command1, &d.OKButton, &d.CancelButton};
                           }),
      Walk<AcquireDialog>(
          "Acquire, several inputs and credentials", asRecorded,
          [](AcquireDialog& d) {
            // These two settings bring in Inputs, AcquireUsername and AcquirePassword, which the
            // row for the dialog as it opens lacks.
            d.KR_Source.SetListIndex(3);
            d.RequireCredentials.SetValue(1);
          },
          [](AcquireDialog& d) -> std::vector<Control*> {
            return {&d.KR_Source, &d.KR_Addr,           &d.Inputs,          &d.Command1,
                    &d.Command2,  &d.RequireCredentials, &d.AcquireUsername, &d.AcquirePassword};
          }),
      Walk<AcquireDialog>("Acquire as it opens", asRecorded, asLoaded, [](AcquireDialog& d) -> std::vector<Control*> {
        return {&d.KR_Source, &d.KR_Addr, &d.Command1, &d.Command2, &d.RequireCredentials};
      }),
      Walk<ViewSettingsDialog>("the view dialog", asRecorded, asLoaded,
                               [](ViewSettingsDialog& d) -> std::vector<Control*> {
                                 return {&d.FeedsToRovovez, &d.AddFeedToViewList, &d.FeedSourceList,
                                         &d.SpeedOption,    &d.Command2,          &d.Command1};
                               }),
  };
  for (const TabWalk& walk : walks) {
    SCOPED_TRACE(walk.what);
    std::unique_ptr<forms::Form> dialog = walk.open();
    const std::vector<Control*> stops = walk.stops(*dialog);
    forms::test::ShowActive(*dialog);
    // The first name is read before a key is pressed, so the walk also checks where the focus
    // starts. With n stops, n Tabs give n + 1 names: the five of "Acquire as it opens" make six,
    // the last being KR_Source again.
    std::vector<std::string> forward{Focused(stops)};
    for (std::size_t i = 0; i < stops.size(); ++i) {
      forms::test::PressKey(Qt::Key_Tab);
      forward.push_back(Focused(stops));
    }
    std::vector<std::string> expected = NamesOf(stops);
    expected.push_back(expected.front());
    EXPECT_EQ(forward, expected);
    // After the full round the focus is on the first stop, so one step back must reach the last
    // one. The list ends with the repeated first name, which puts the last stop at size - 2: index
    // 4 of six names, RequireCredentials.
    forms::test::PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(stops), expected[expected.size() - 2]) << "Shift+Tab goes back round";
    dialog->Unload();
  }
}

class ViewDialogTest : public ::testing::Test {
 protected:
  ViewDialogTest() {
    GiveFeeds();
    dialog_.Load();
    forms::test::ShowActive(dialog_);
  }
  ~ViewDialogTest() override {
    // Enter in the interval test unloads the dialog, so it may be gone by now.
    if (dialog_.IsLoaded()) dialog_.Unload();
  }
  // Declared above dialog_ because members are built in that order and Qt needs the application
  // before the first widget.
  QApplication& app_ = forms::test::EnsureApplication();
  ViewSettingsDialog dialog_{kConfigView};
};

// A double click on a master feed adds it once; one on an entry of the view's list removes one.
TEST_F(ViewDialogTest, ADoubleClickAddsOrRemovesOneFeed) {
  auto* master = static_cast<QListWidget*>(dialog_.FeedSourceList.Widget());
  // Rows count from 0 here, so item 1 is Yard. visualItemRect is in viewport coordinates, which is
  // why the click goes to the viewport and not to the list widget.
  forms::test::DoubleClick(master->viewport(), master->visualItemRect(master->item(1)).center());
  ASSERT_EQ(dialog_.FeedsToRovovez.ListCount(), 2);
  EXPECT_EQ(dialog_.FeedsToRovovez.List(1), QStringLiteral("Yard"));
  auto* own = static_cast<QListWidget*>(dialog_.FeedsToRovovez.Widget());
  forms::test::DoubleClick(own->viewport(), own->visualItemRect(own->item(0)).center());
  ASSERT_EQ(dialog_.FeedsToRovovez.ListCount(), 1);
  EXPECT_EQ(dialog_.FeedsToRovovez.List(0), QStringLiteral("Yard"));
}

// Words typed into the interval box are no choice, even those that match an item; Enter there is
// "OK", which keeps the view's interval.
TEST_F(ViewDialogTest, TypedIntervalsKeepTheOldIntervalAndEnterIsOk) {
  for (const char* typed : {"slow", "S", "Fastest"}) {
    SCOPED_TRACE(typed);
    if (!dialog_.IsLoaded()) {
      dialog_.Load();
      forms::test::ShowActive(dialog_);
    }
    ASSERT_EQ(dialog_.SpeedOption.ListIndex(), 3);  // "Slow", 1000 ms
    dialog_.SpeedOption.SetFocus();
    static_cast<QComboBox*>(dialog_.SpeedOption.Widget())->lineEdit()->selectAll();
    QTest::keyClicks(dialog_.SpeedOption.Widget(), QString::fromLatin1(typed));
    EXPECT_EQ(dialog_.SpeedOption.Text(), QString::fromLatin1(typed)) << "nothing completes the text";
    // Set after Load, so it differs from the 1000 the dialog was opened with: had "slow" picked
    // the item Slow, OK would write 1000 over it.
    common.ViewInterval[1] = 20000;  // OK writes what is chosen; nothing is
    forms::test::PressKey(Qt::Key_Return);
    EXPECT_FALSE(dialog_.IsLoaded()) << "Enter pressed OK";
    EXPECT_EQ(common.ViewInterval[1], 20000);
    // The next round's Load must find 1000 again for the ListIndex check.
    common.ViewInterval[1] = 1000;
  }
}

}  // namespace
}  // namespace viewer
