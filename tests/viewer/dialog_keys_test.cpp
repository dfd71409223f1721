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
    if (focus && (c->Widget() == focus || c->Widget()->isAncestorOf(focus)) &&
        (!found || found->Widget()->isAncestorOf(c->Widget()))) {
      found = c;
    }
  }
  return found ? found->Name().toStdString() : "(none)";
}

std::vector<std::string> NamesOf(const std::vector<Control*>& controls) {
  std::vector<std::string> names;
  for (const Control* c : controls) names.push_back(c->Name().toStdString());
  return names;
}

struct TabWalk {
  const char* what;
  std::function<std::unique_ptr<forms::Form>()> open;  // loaded, set up as the case needs
  // The stops in the order of the dialog's TabIndex column, from the first; after the last Tab
  // comes round to the first again.
  std::function<std::vector<Control*>(forms::Form&)> stops;
};

TEST(DialogKeys, TabWalksEachDialogInItsTabIndexOrder) {
  forms::test::EnsureApplication();
  const forms::Integer configView = 1;
  const TabWalk walks[] = {
      {"Settings, General, with a password and half span on the right",
       [] {
         GiveFeeds();
         common.PasswordRequired = true;
         common.HalfSpanEnabled = true;
         common.HalfSpanSide = 1;
         auto d = std::make_unique<SettingsDialog>(nullptr, false, nullptr);
         d->Load();
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<SettingsDialog&>(f);
         return {&d.Tabs, &d.FullScreenCheck, &d.AspectCheck, &d.NumberBox2, &d.OKButton, &d.CancelButton,
                 &d.Check1, &d.Text1, &d.Text2, &d.HalfSpan, &d.RightMon};
       }},
      {"Settings, General, as a first run leaves it",
       [] {
         GiveFeeds();
         auto d = std::make_unique<SettingsDialog>(nullptr, false, nullptr);
         d->Load();
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<SettingsDialog&>(f);
         return {&d.Tabs, &d.FullScreenCheck, &d.AspectCheck, &d.NumberBox2, &d.OKButton, &d.CancelButton,
                 &d.Check1, &d.HalfSpan};
       }},
      {"Settings, Camera Feeds",
       [] {
         GiveFeeds();
         auto d = std::make_unique<SettingsDialog>(nullptr, false, nullptr);
         d->Load();
         d->Tabs.SetTab(1);
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<SettingsDialog&>(f);
         return {&d.Tabs, &d.FeedBox, &d.FeedName, &d.FeedURL, &d.DeleteFeed, &d.Command1, &d.OKButton,
                 &d.CancelButton};
       }},
      {"Acquire, several inputs and credentials",
       [] {
         auto d = std::make_unique<AcquireDialog>();
         d->Load();
         d->KR_Source.SetListIndex(3);
         d->RequireCredentials.SetValue(1);
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<AcquireDialog&>(f);
         return {&d.KR_Source, &d.KR_Addr, &d.Inputs, &d.Command1, &d.Command2, &d.RequireCredentials,
                 &d.AcquireUsername, &d.AcquirePassword};
       }},
      {"Acquire as it opens",
       [] {
         auto d = std::make_unique<AcquireDialog>();
         d->Load();
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<AcquireDialog&>(f);
         return {&d.KR_Source, &d.KR_Addr, &d.Command1, &d.Command2, &d.RequireCredentials};
       }},
      {"the view dialog",
       [&] {
         GiveFeeds();
         auto d = std::make_unique<ViewSettingsDialog>(configView);
         d->Load();
         return d;
       },
       [](forms::Form& f) -> std::vector<Control*> {
         auto& d = static_cast<ViewSettingsDialog&>(f);
         return {&d.FeedsToRovovez, &d.AddFeedToViewList, &d.FeedSourceList, &d.SpeedOption, &d.Command2,
                 &d.Command1};
       }},
  };
  for (const TabWalk& walk : walks) {
    SCOPED_TRACE(walk.what);
    std::unique_ptr<forms::Form> dialog = walk.open();
    const std::vector<Control*> stops = walk.stops(*dialog);
    forms::test::ShowActive(*dialog);
    std::vector<std::string> forward{Focused(stops)};
    for (std::size_t i = 0; i < stops.size(); ++i) {
      forms::test::PressKey(Qt::Key_Tab);
      forward.push_back(Focused(stops));
    }
    std::vector<std::string> expected = NamesOf(stops);
    expected.push_back(expected.front());
    EXPECT_EQ(forward, expected);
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
    if (dialog_.IsLoaded()) dialog_.Unload();
  }
  QApplication& app_ = forms::test::EnsureApplication();
  const forms::Integer configView_ = 1;
  ViewSettingsDialog dialog_{configView_};
};

// A double click on a master feed adds it once; one on an entry of the view's list removes one.
TEST_F(ViewDialogTest, ADoubleClickAddsOrRemovesOneFeed) {
  auto* master = static_cast<QListWidget*>(dialog_.FeedSourceList.Widget());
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
    common.ViewInterval[1] = 20000;  // OK writes what is chosen; nothing is
    forms::test::PressKey(Qt::Key_Return);
    EXPECT_FALSE(dialog_.IsLoaded()) << "Enter pressed OK";
    EXPECT_EQ(common.ViewInterval[1], 20000);
    common.ViewInterval[1] = 1000;
  }
}

}  // namespace
}  // namespace viewer
