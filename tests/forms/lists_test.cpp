// List and combo boxes: ListIndex raises Click, typing into a combo's edit field chooses no item.
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/list_box.h"
#include "platform/forms/text_box.h"
#include "tests/forms/fixture.h"

#include "tests/forms/expect_error.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace forms {
namespace {

using test::ErrorOf;

using ListsTest = test::HostFormTest;

// Drives ListBox and ComboBox controls on the fixture's form and checks what they report back:
// chosen index, text, error numbers and how often handlers run. The handlers are lambdas that
// record into local variables, which the test then compares with the choices it made. Tests that
// send keys or mouse events call ShowActive first; the others work on a form they don't show.
// Refused calls go through ErrorOf, whose result is compared with the expected error number.
TEST_F(ListsTest, ListIndexRaisesClickClearAndRemoveDoNot) {
  ListBox list(form, QStringLiteral("FeedBox"));
  std::vector<Integer> clicks;
  list.Click = [&] { clicks.push_back(list.ListIndex()); };
  for (const char* name : {"Door", "Yard", "Gate"}) list.AddItem(QString::fromLatin1(name));
  EXPECT_EQ(list.ListIndex(), -1);
  EXPECT_EQ(list.NewIndex(), 2);
  list.SetListIndex(1);
  // Setting the index the list already has raises no second Click, so the record below holds 1
  // only once.
  list.SetListIndex(1);
  EXPECT_EQ(list.Text(), QStringLiteral("Yard"));
  // Removing the chosen item leaves nothing chosen; the choice doesn't pass to "Gate", which moves
  // up into its place.
  list.RemoveItem(1);
  EXPECT_EQ(list.ListIndex(), -1);
  // Gives Clear a choice to drop: if Clear raised Click, the record would end with a further entry
  // after 0.
  list.SetListIndex(0);
  list.Clear();
  EXPECT_EQ(clicks, (std::vector<Integer>{1, 0}));
  EXPECT_EQ(list.ListCount(), 0);
  EXPECT_EQ(list.Text(), QString());
}

// Tabbing into a list with nothing selected leaves it so (VB makes no item current and raises no
// Click); the arrow keys then choose the first item. Emptied and refilled, the list behaves the same.
TEST_F(ListsTest, TabbingIntoAListWithoutASelectionSelectsNothing) {
  // Holds the focus at the start of each round, so that Tab has somewhere to come from.
  TextBox name(form, QStringLiteral("FeedName"));
  ListBox list(form, QStringLiteral("FeedBox"));
  int clicks = 0;
  list.Click = [&] { ++clicks; };
  for (const char* feed : {"Door", "Yard"}) list.AddItem(QString::fromLatin1(feed));
  test::ShowActive(form);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    name.SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return name.HasFocus(); }));
    test::PressKey(Qt::Key_Tab);
    ASSERT_TRUE(list.HasFocus());
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(clicks, 0);
    test::PressKey(Qt::Key_Down);
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(clicks, 1);
    // Clearing drops the choice made with the arrow key, so the second round starts from -1 again.
    list.Clear();
    for (const char* feed : {"Gate", "Attic"}) list.AddItem(QString::fromLatin1(feed));
    clicks = 0;
  }
}

TEST_F(ListsTest, ListBoxRefusesIndexesOutsideTheList) {
  ListBox list(form, QStringLiteral("FeedBox"));
  list.AddItem(QStringLiteral("a"));
  EXPECT_EQ(ErrorOf([&] { list.SetListIndex(1); }), kInvalidPropertyValue);
  // ListIndex uses -1 for no choice, so -2 is the first value below it that means nothing.
  EXPECT_EQ(ErrorOf([&] { list.SetListIndex(-2); }), kInvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { list.RemoveItem(1); }), kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { list.AddItem(QStringLiteral("b"), 3); }), kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { list.SetList(5, QStringLiteral("x")); }), 381);
  // Reading outside the list is tolerated and gives an empty string, while writing to the same
  // index raises 381.
  EXPECT_EQ(list.List(5), QString());
}

TEST_F(ListsTest, SortedListKeepsItemsInOrderWithoutRegardToCase) {
  ListBox list(form, QStringLiteral("Sorted"), true);
  for (const char* name : {"yard", "Door", "gate", "attic"}) list.AddItem(QString::fromLatin1(name));
  QStringList items;
  for (Integer i = 0; i < list.ListCount(); ++i) items << list.List(i);
  // Ordering by character code would put "Door" first, as capitals come before small letters.
  EXPECT_EQ(items, (QStringList{"attic", "Door", "gate", "yard"}));
  // NewIndex is where the last item landed after sorting: "attic" was added fourth but stands at
  // 0.
  EXPECT_EQ(list.NewIndex(), 0);
}

TEST_F(ListsTest, DropDownListChoosesItemsOnly) {
  ComboBox combo(form, QStringLiteral("KR_Source"), kDropDownList);
  std::vector<Integer> clicks;
  combo.Click = [&] { clicks.push_back(combo.ListIndex()); };
  for (const char* name : {"Fastest", "Fast", "Normal"}) combo.AddItem(QString::fromLatin1(name));
  EXPECT_EQ(combo.ListIndex(), -1);  // adding items chooses none
  combo.SetListIndex(2);
  // The whole text must match: "fast" chooses "Fast" at 1, not "Fastest" at 0, though that one
  // comes first and begins alike.
  combo.SetText(QStringLiteral("fast"));  // an item's text chooses it
  EXPECT_EQ(clicks, (std::vector<Integer>{2, 1}));
  EXPECT_EQ(combo.Text(), QStringLiteral("Fast"));
  EXPECT_EQ(ErrorOf([&] { combo.SetText(QStringLiteral("Slow")); }), 383);
  EXPECT_EQ(ErrorOf([&] { combo.SetListIndex(3); }), kInvalidPropertyValue);
}

TEST_F(ListsTest, TypingIntoADropDownComboLeavesNoItemChosen) {
  ComboBox combo(form, QStringLiteral("SpeedOption"), kDropDownCombo);
  for (const char* name : {"Fastest", "Fast", "Normal"}) combo.AddItem(QString::fromLatin1(name));
  // Done before Click is set, so this choice isn't counted below.
  combo.SetListIndex(2);
  int clicks = 0;
  int changes = 0;
  combo.Click = [&] { ++clicks; };
  combo.Change = [&] { ++changes; };
  test::ShowActive(form);
  combo.SetFocus();
  QLineEdit* edit = static_cast<QComboBox*>(combo.Widget())->lineEdit();
  QTest::keyClicks(edit, QStringLiteral("x"));
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(combo.Text(), QStringLiteral("Normalx"));
  EXPECT_GE(changes, 1);
  // Choosing the item that was current before the typing counts as a choice again.
  combo.SetListIndex(2);
  EXPECT_EQ(combo.ListIndex(), 2);
  EXPECT_EQ(combo.Text(), QStringLiteral("Normal"));
  // The one Click comes from SetListIndex; the typing, which dropped the choice, raised none.
  EXPECT_EQ(clicks, 1);
  // Text that is no item stays typed text.
  combo.SetText(QStringLiteral("Sometimes"));
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(combo.Text(), QStringLiteral("Sometimes"));
}

// Text typed into a drop-down combo that matches an item ("slow", or "S" that Qt would complete to
// "Slow") chooses nothing, neither as it is typed nor when the box is left or Enter is pressed;
// Enter clicks the form's default button.
TEST_F(ListsTest, TypedTextThatMatchesAnItemIsNoChoice) {
  ComboBox combo(form, QStringLiteral("SpeedOption"), kDropDownCombo);
  TextBox other(form, QStringLiteral("Other"));
  CommandButton ok(form, QStringLiteral("Command2"));
  ok.SetDefault(True);
  int oks = 0;
  ok.Click = [&] { ++oks; };
  for (const char* name : {"Fastest", "Fast", "Normal", "Slow", "Slowest"}) combo.AddItem(QString::fromLatin1(name));
  test::ShowActive(form);
  int clicks = 0;  // outlives the loop: the handler is called again from the next round's SetListIndex
  combo.Click = [&] { ++clicks; };
  for (const char* typed : {"slow", "S", "Normal"}) {
    SCOPED_TRACE(typed);
    combo.SetListIndex(0);
    clicks = 0;
    combo.SetFocus();
    QLineEdit* edit = static_cast<QComboBox*>(combo.Widget())->lineEdit();
    edit->selectAll();
    QTest::keyClicks(combo.Widget(), QString::fromLatin1(typed));
    EXPECT_EQ(combo.Text(), QString::fromLatin1(typed));
    test::PressKey(Qt::Key_Return);
    test::PressKey(Qt::Key_Tab);
    EXPECT_FALSE(combo.HasFocus());
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), QString::fromLatin1(typed));
    EXPECT_EQ(clicks, 0);
  }
  EXPECT_EQ(oks, 3);
}

}  // namespace
}  // namespace forms
