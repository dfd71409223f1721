/*
 * Drives a NumberBox by its public calls and by key, text and slider events sent to its inner line
 * edit and scroll bar, then compares value, shown text and notifications. The fixture gives each
 * test a fresh, shown box in a HostWindow; changes_ counts Change, and changed_ collects the names
 * from PropertyChangedNotify. Many tests run a table of cases on one box, so a row either sets the
 * state it needs first or builds on the row before. Storage is tested by saving into a PropertyBag
 * and handing that bag to MakeBox for a second box.
 */
#include "viewer/controls/number_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <limits>
#include <memory>

#include "platform/forms/errors.h"
#include "platform/forms/twips.h"
#include "tests/controls/host_window.h"
#include "tests/services/expect_error.h"

namespace viewer {
namespace {

using forms::PropertyBag;
using forms::RuntimeError;

constexpr Long kLongMax = std::numeric_limits<Long>::max();
constexpr Long kLongMin = std::numeric_limits<Long>::min();

class NumberBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { box_ = MakeBox(nullptr); }

  // With stored NULL the box takes its defaults, otherwise the properties in the bag. The height
  // of 315 is the largest the box accepts, so Move changes nothing here that a test would have to
  // allow for.
  std::unique_ptr<NumberBox> MakeBox(const PropertyBag* stored) {
    auto box = std::make_unique<NumberBox>(host_, QStringLiteral("NumberBox1"));
    box->Move(120, 120, 855, 315);
    // Both handlers are connected before Load, so they also record whatever loading announces. A
    // test that counts must reset them first.
    box->Change.Connect([this] { ++changes_; });
    box->PropertyChangedNotify.Connect([this](QString& name) { changed_ << name; });
    box->Load(stored);
    box->Widget()->show();
    return box;
  }

  // The tests need the inner control to be a QLineEdit underneath: qobject_cast gives null for a
  // widget of another class.
  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(box_->TextC().Widget()); }
  QScrollBar* Spin() const { return qobject_cast<QScrollBar*>(box_->Scroll().Widget()); }
  QString Text() const { return box_->TextC().Text(); }

  // A range of 1 to 60 seconds, as the cycle interval uses it.
  void UseSeconds() {
    // Can be called again on a box that already has this range: 60 stays above a Min of 0 or 1,
    // and 1 below 60, so neither setter refuses. The value comes last because it is clamped into
    // the range then in force.
    box_->SetMax(60);
    box_->SetMin(1);
    box_->SetSuffix("s");
    box_->SetValue(5);
  }

  // Puts the caret at `caret` and types as the user would.
  void TypeAt(int caret, const QString& keys) {
    Edit()->setFocus();
    // Set after the focus, so that taking the focus cannot move the caret again. It also drops any
    // selection, so the keys insert rather than replace.
    Edit()->setCursorPosition(caret);
    QTest::keyClicks(Edit(), keys);
  }

  void Press(Qt::Key key) {
    Edit()->setFocus();
    QTest::keyClick(Edit(), key);
  }

  // Declared before box_, so the box is destroyed first, while the window it was built in still
  // exists.
  controls_test::HostWindow host_;
  std::unique_ptr<NumberBox> box_;
  int changes_ = 0;
  QStringList changed_;
};

TEST_F(NumberBoxTest, NewInstanceHasTheDefaults) {
  EXPECT_EQ(box_->Value(), 0);
  EXPECT_EQ(Text(), "0");
  EXPECT_EQ(box_->Max(), kLongMax);
  EXPECT_EQ(box_->Min(), 0);
  EXPECT_EQ(box_->Increment(), 1);
  // Follows the Increment: it reads 2 in the round trip test, where the Increment is 2.
  EXPECT_EQ(box_->NumberBoxStep(), 1);
  EXPECT_EQ(box_->Stepped(), forms::False);
  EXPECT_EQ(box_->StepInterval(), 4000);
  EXPECT_EQ(box_->StepFactor(), QVariant(10));
  EXPECT_EQ(box_->Suffix(), "");
  // The constant has its top bit set, so it is written unsigned and cast to the signed Long.
  EXPECT_EQ(box_->ForeColor(), static_cast<Long>(0x80000008u));
  EXPECT_EQ(box_->Enabled(), forms::True);
  EXPECT_EQ(box_->Font(), host_.Font());
  EXPECT_EQ(box_->Alignment(), 0);
  EXPECT_EQ(box_->Locked(), forms::False);
  // The bar rests in the middle of its range, which leaves an arrow click room to move it either
  // way.
  EXPECT_EQ(box_->Scroll().Value(), 0);
  EXPECT_EQ(box_->Scroll().Min(), -20);
  EXPECT_EQ(box_->Scroll().Max(), 20);
  EXPECT_EQ(box_->Scroll().TabStop(), forms::False);
}

TEST_F(NumberBoxTest, TextShowsValueAndUnitWithOneBlank) {
  box_->SetValue(5);
  EXPECT_EQ(Text(), "5");
  box_->SetSuffix("s");
  EXPECT_EQ(Text(), "5 s");
  // Needed before the negative value, which the default Min of 0 would turn into 0.
  box_->SetMin(-100);
  box_->SetValue(-42);
  EXPECT_EQ(Text(), "-42 s");
}

struct WriteCase {
  Long written;
  Long value;
  const char* text;
};

TEST_F(NumberBoxTest, WrittenValuesAreClampedIntoTheRange) {
  UseSeconds();
  const WriteCase cases[] = {{100, 60, "60 s"}, {0, 1, "1 s"},          {-7, 1, "1 s"},
                             {30, 30, "30 s"},  {kLongMax, 60, "60 s"}, {kLongMin, 1, "1 s"}};
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.written);
    box_->SetValue(c.written);
    EXPECT_EQ(box_->Value(), c.value);
    EXPECT_EQ(Text(), c.text);
  }
}

// Caret positions count characters of the text: in "5 s", 0 is before the digit, 1 after it and 3
// after the unit. caretAfter is the position once all keys are typed.
struct TypingCase {
  int caret;
  const char* keys;
  const char* text;
  int caretAfter;
  Long value;
};

TEST_F(NumberBoxTest, TypingKeepsDigitsAndTheCaretOutOfTheUnit) {
  const TypingCase cases[] = {
      {1, "3", "53 s", 2, 53},  // after the 5
      {0, "2", "25 s", 1, 25},  // before it
      {3, "3", "5 s", 1, 5},    // after the unit: read as 5, caret after the digits
      {1, "a", "5 s", 1, 5},    // letters, minus and blanks are cancelled
      {1, "-", "5 s", 1, 5},    {1, " ", "5 s", 1, 5},
      {1, "99", "60 s", 2, 60},  // 599 is above the maximum; the caret stays within the digits
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.keys);
    UseSeconds();
    // In the last row the first 9 makes 59, which is in range. The second makes 599, which becomes
    // 60, and the caret goes back from 3 to 2 so that it does not enter the unit.
    TypeAt(c.caret, QString::fromLatin1(c.keys));
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Edit()->cursorPosition(), c.caretAfter);
    EXPECT_EQ(box_->Value(), c.value);
  }
}

TEST_F(NumberBoxTest, BackspaceWorksAndAnEmptyTextTakesTheMinimum) {
  UseSeconds();
  box_->SetValue(45);
  // QTest sends the \b character as a Backspace key press. At caret 2 of "45 s" it removes the 5;
  // the next one, at caret 1, removes the 4 and leaves only the unit.
  TypeAt(2, "\b");
  EXPECT_EQ(Text(), "4 s");
  TypeAt(1, "\b");
  EXPECT_EQ(Text(), "1 s") << "no digits read as 0, clamped to Min at once";
  EXPECT_EQ(box_->Value(), 1);
}

// Emptying the box shows the value it takes (0 or Min) selected, so that the digits typed next
// replace it instead of going in front of it. Ctrl+A types no character and is cancelled as every
// other key but the digits and Backspace, so it leaves the caret where it was.
TEST_F(NumberBoxTest, DigitsTypedIntoAnEmptiedBoxReplaceWhatItShows) {
  struct Case {
    bool seconds;   // the 1 to 60 s range holding 5, else the default range from 0 holding 1
    int caret;
    Qt::Key erase;  // Backspace or Delete
    const char* typed;
    const char* text;
    Long value;
  };
  const Case cases[] = {
      {false, 1, Qt::Key_Backspace, "3", "3", 3},
      {false, 0, Qt::Key_Delete, "42", "42", 42},
      {true, 1, Qt::Key_Backspace, "3", "3 s", 3},
      {true, 1, Qt::Key_Backspace, "75", "60 s", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.seconds) {
      UseSeconds();
    } else {
      // A new box rather than a reset, so no range or suffix of an earlier row remains.
      box_ = MakeBox(nullptr);
      box_->SetValue(1);
    }
    Edit()->setFocus();
    Edit()->setCursorPosition(c.caret);
    QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit(), c.erase);
    EXPECT_EQ(box_->Value(), c.seconds ? 1 : 0) << "an empty text takes the minimum at once";
    // Only the digits are selected, not the unit. Were the 1 not selected, a 3 typed in front of
    // it would read as 31 instead of 3.
    EXPECT_EQ(Edit()->selectedText(), c.seconds ? "1" : "0");
    QTest::keyClicks(Edit(), QString::fromLatin1(c.typed));
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(box_->Value(), c.value);
  }
}

TEST_F(NumberBoxTest, HostMayChangeOrCancelTheKeyFirst) {
  UseSeconds();
  // The host's handler must run before the box filters keys: an x reaching the filter first would
  // be cancelled as a letter and never become a 7. Setting the key to 0 cancels it; a 4 let
  // through would make 574, shown as 60.
  box_->KeyPress = [](forms::Integer& key) {
    if (key == 'x') key = '7';
    if (key == '4') key = 0;
  };
  TypeAt(1, "x");
  EXPECT_EQ(Text(), "57 s");
  TypeAt(2, "4");
  EXPECT_EQ(Text(), "57 s");
}

struct PasteCase {
  const char* pasted;
  Long value;
};

TEST_F(NumberBoxTest, PastedTextIsReadAsANumber) {
  const PasteCase cases[] = {
      {"12345678901", 1},               // too large for 32 bits: 0, clamped to Min
      {"2.5", 2},                       // halves round to even
      {"3.5", 4},         {"1 2", 12},  // blanks are ignored wherever they stand
      {"&H1F", 31},       {"s", 1},    {"-3", 1},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.pasted);
    UseSeconds();
    Edit()->selectAll();
    // insert() replaces the selection without any key events, so the key filter plays no part and
    // the reading of the whole text is what is tested. &H1F is hexadecimal, 16 + 15 = 31; "s"
    // holds no digits and reads as 0, which Min raises to 1.
    Edit()->insert(QString::fromLatin1(c.pasted));
    EXPECT_EQ(box_->Value(), c.value);
    EXPECT_EQ(Text(), QString::number(c.value) + " s");
  }
}

// Equal bounds are refused as well as crossed ones, and a refused write leaves both bounds as they
// were. The value is 5 at the end because SetMin(5) raised it from 0.
TEST_F(NumberBoxTest, BoundsMustStayApart) {
  box_->SetMax(10);
  test_env::ExpectRuntimeError(380, [&] { box_->SetMin(10); });
  box_->SetMin(5);
  test_env::ExpectRuntimeError(380, [&] { box_->SetMax(5); });
  test_env::ExpectRuntimeError(380, [&] { box_->SetMax(4); });
  EXPECT_EQ(box_->Max(), 10);
  EXPECT_EQ(box_->Min(), 5);
  EXPECT_EQ(box_->Value(), 5);
  EXPECT_EQ(Text(), "5");
  box_->SetValue(50);
  EXPECT_EQ(box_->Value(), 10);
}

// The value goes 50, then 10 under the first Max, stays 10 with Min 8, and drops to 9 with Max 9.
// Widening the range afterwards does not bring an earlier value back.
TEST_F(NumberBoxTest, ANewRangeClampsTheValueMaxFirst) {
  box_->SetValue(50);
  box_->SetMax(10);
  EXPECT_EQ(box_->Value(), 10);
  box_->SetMin(8);
  box_->SetMax(9);
  box_->SetMin(-3);
  EXPECT_EQ(box_->Value(), 9);
}

struct KeyCase {
  Qt::Key key;
  Long value;
};

// From 100 with an increment of 3, an arrow key moves by 3 and a page key by ten increments, 30.
// Left only moves the caret. The Max of 1000 keeps clamping out of the results.
TEST_F(NumberBoxTest, ArrowAndPageKeysStepByTheIncrement) {
  box_->SetMax(1000);
  box_->SetIncrement(3);
  const KeyCase cases[] = {{Qt::Key_Up, 103},
                           {Qt::Key_Down, 97},
                           {Qt::Key_PageUp, 130},
                           {Qt::Key_PageDown, 70},
                           {Qt::Key_Left, 100}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    box_->SetValue(100);
    Press(c.key);
    EXPECT_EQ(box_->Value(), c.value);
  }
}

TEST_F(NumberBoxTest, HostSeesKeysAfterTheControlHasStepped) {
  box_->SetMax(1000);
  box_->SetValue(10);
  std::vector<std::pair<Integer, Long>> seen;  // key code, Value when the host saw it
  // Reading Value inside the handler shows the order: 11 for the Up key (code 38) means that the
  // step from 10 was already done. Home (code 36) does not step, so the value is still 11.
  box_->KeyDown = [&](Integer& code, Integer&) { seen.emplace_back(code, box_->Value()); };
  Press(Qt::Key_Up);
  Press(Qt::Key_Home);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<Integer, Long>{38, 11}));
  EXPECT_EQ(seen[1], (std::pair<Integer, Long>{36, 11}));
}

TEST_F(NumberBoxTest, HostValidationCanKeepTheFocus) {
  forms::TextBox other(host_, QStringLiteral("Other"));
  other.Move(150, 3000, 1200, 300);
  Boolean keep = forms::True;
  box_->Validate = [&](Boolean& cancel) { cancel = keep; };
  Edit()->setFocus();
  other.SetFocus();
  // The focus may come back only once events are processed, so this polls for up to two seconds
  // instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Edit()->hasFocus(); }, 2000)) << "Cancel keeps the focus here";
  keep = forms::False;
  other.SetFocus();
  // Gives a late return of the focus time to happen, so that the next check would notice it.
  QTest::qWait(10);
  EXPECT_TRUE(other.HasFocus());
}

TEST_F(NumberBoxTest, SpinArrowsStepAndTheBarReturnsToRest) {
  box_->SetMax(1000);
  box_->SetIncrement(5);
  box_->SetValue(100);
  // The directions are opposite: subtracting on the bar raises the value, 100 + 5 = 105. The bar
  // goes back to 0 after each step, so repeated clicks do not run into its ends at -20 and 20.
  Spin()->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the upper arrow
  EXPECT_EQ(box_->Value(), 105);
  EXPECT_EQ(box_->Scroll().Value(), 0);
  Spin()->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the lower arrow
  Spin()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(box_->Value(), 95);
  EXPECT_EQ(box_->Scroll().Value(), 0);
}

TEST_F(NumberBoxTest, IncreaseAndDecreaseReturnTheValueBefore) {
  box_->SetMax(10);
  box_->SetIncrement(4);
  box_->SetValue(9);
  EXPECT_EQ(box_->Increase(), 9) << "the value before, not the clamped result";
  EXPECT_EQ(box_->Value(), 10) << "without an argument it adds 1, whatever the Increment";
  EXPECT_EQ(box_->Decrease(3), 10);
  EXPECT_EQ(box_->Value(), 7);
  // 7 - 100 is clamped to the Min of 0, and the call still returns the 7 from before.
  EXPECT_EQ(box_->Decrease(100), 7);
  EXPECT_EQ(box_->Value(), 0);
}

TEST_F(NumberBoxTest, StepsPastThe32BitRangeStopAtTheNearerBound) {
  // With the whole 32-bit range allowed, clamping alone cannot catch an overflow: kLongMax + 1
  // wrapped to kLongMin would count as a valid value. The sum itself has to be formed without
  // wrapping.
  box_->SetMin(kLongMin);
  box_->SetValue(kLongMax);
  box_->Increase(1);
  EXPECT_EQ(box_->Value(), kLongMax) << "a wrapped sum would jump to the other end";
  box_->SetIncrement(kLongMax);
  Press(Qt::Key_PageUp);
  EXPECT_EQ(box_->Value(), kLongMax);
  box_->SetValue(kLongMin);
  box_->Decrease(kLongMax);
  EXPECT_EQ(box_->Value(), kLongMin);
}

// A pass raises Change even when the value stays the same, as for Suffix, Max and Min here. The
// steps build on each other: 7 is set, a typed 1 makes 71, Increase gives 73, Up 74, and the lower
// arrow 73 again.
TEST_F(NumberBoxTest, EveryPassRaisesExactlyOneChange) {
  int increased = 0;
  box_->Increased = [&](Long&) { ++increased; };
  box_->Decreased = [&](Long&) { ++increased; };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"Suffix, value unchanged", [&] { box_->SetSuffix("s"); }},
      {"Value", [&] { box_->SetValue(7); }},
      {"Max", [&] { box_->SetMax(100); }},
      {"Min", [&] { box_->SetMin(1); }},
      {"typed digit", [&] { TypeAt(1, "1"); }},
      {"Increase", [&] { box_->Increase(2); }},
      {"Up key", [&] { Press(Qt::Key_Up); }},
      {"spin arrow", [&] { Spin()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    changes_ = 0;
    step.run();
    EXPECT_EQ(changes_, 1);
  }
  EXPECT_EQ(increased, 0) << "Increased and Decreased are never raised";
}

// The handler's error reaches whoever wrote the value. The second write shows that the interrupted
// pass leaves nothing behind that blocks later ones.
TEST_F(NumberBoxTest, AHostChangeHandlerThatFailsLeavesTheBoxWorking) {
  bool fail = true;
  box_->Change = [&] {
    if (fail) forms::RaiseInvalidPropertyValue();
  };
  test_env::ExpectRuntimeError(380, [&] { box_->SetValue(3); });
  fail = false;
  box_->SetValue(4);
  EXPECT_EQ(box_->Value(), 4);
  EXPECT_EQ(Text(), "4");
}

TEST_F(NumberBoxTest, WritersMarkTheirPropertiesChanged) {
  struct Mark {
    std::function<void()> write;
    QStringList names;
  };
  // Order and repeats matter: a write to Value announces it twice, and a write to Max announces
  // Max and then Value, although the 3 already lies below 50.
  const Mark marks[] = {
      {[&] { box_->SetValue(3); }, {"Value", "Value"}},
      {[&] { box_->SetMax(50); }, {"Max", "Value"}},
      {[&] { box_->SetIncrement(2); }, {"Increment"}},
      {[&] { box_->SetStepFactor(QVariant(2.5)); }, {"StepFactor"}},
      {[&] { box_->SetToolTipText("Seconds"); }, {"ToolTipText"}},
      {[&] { box_->SetEnabled(forms::False); }, {"Enabled"}},
      {[&] { box_->SetLocked(forms::True); }, {"Locked"}},
  };
  for (const Mark& mark : marks) {
    SCOPED_TRACE(mark.names.join(',').toStdString());
    changed_.clear();
    mark.write();
    EXPECT_EQ(changed_, mark.names);
  }
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, for numbers and numeric text
// alike. Text that is no number raises 13, a number beyond 32 bits raises 6, and both leave the
// old factor in place.
TEST_F(NumberBoxTest, StepFactorConvertsAsAWholeNumber) {
  box_->SetStepFactor(QVariant(2.5));
  EXPECT_EQ(box_->StepFactor(), QVariant(2));
  box_->SetStepFactor(QVariant(QStringLiteral("3.5")));
  EXPECT_EQ(box_->StepFactor(), QVariant(4));
  test_env::ExpectRuntimeError(13, [&] { box_->SetStepFactor(QVariant(QStringLiteral("ten"))); });
  test_env::ExpectRuntimeError(6, [&] { box_->SetStepFactor(QVariant(1e10)); });
  EXPECT_EQ(box_->StepFactor(), QVariant(4));
}

TEST_F(NumberBoxTest, TextBoxSettingsPassThrough) {
  box_->SetEnabled(forms::False);
  EXPECT_FALSE(box_->Widget()->isEnabled());
  EXPECT_FALSE(Edit()->isEnabled());
  EXPECT_FALSE(Spin()->isEnabled());
  EXPECT_EQ(box_->Enabled(), forms::False);
  box_->SetAlignment(1);
  EXPECT_EQ(box_->TextC().Alignment(), 1);
  test_env::ExpectRuntimeError(380, [&] { box_->SetAlignment(3); });
  // 65537 is 65536 + 1, so cut to 16 bits it would pass as the valid alignment 1. The range check
  // must see the full number.
  test_env::ExpectRuntimeError(380, [&] { box_->SetAlignment(65537); });
  EXPECT_EQ(box_->Alignment(), 1);
  box_->SetLocked(forms::True);
  EXPECT_TRUE(Edit()->isReadOnly());
  box_->SetForeColor(forms::RGB(200, 0, 0));
  EXPECT_EQ(box_->TextC().ForeColor(), forms::RGB(200, 0, 0));
  box_->SetToolTipText("Seconds between feeds");
  EXPECT_EQ(Edit()->toolTip(), "Seconds between feeds");
}

struct SizeCase {
  forms::Single width, height;
  forms::Single expectedWidth, expectedHeight;
};

// The width is at least 495 and the height lies between 285 and 315; each is limited on its own,
// so 300 by 500 becomes 495 by 315.
TEST_F(NumberBoxTest, SizeIsKeptWithinItsLimits) {
  const SizeCase cases[] = {{300, 500, 495, 315}, {600, 200, 600, 285}, {900, 300, 900, 300}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.width);
    box_->Move(0, 0, c.width, c.height);
    EXPECT_FLOAT_EQ(box_->Width(), c.expectedWidth);
    EXPECT_FLOAT_EQ(box_->Height(), c.expectedHeight);
  }
}

TEST_F(NumberBoxTest, SpinArrowsLieInsideTheRightEndOfTheText) {
  box_->Move(0, 0, 900, 300);
  // One pixel less than the style's scroll bar, and at most 21: an extent of 16 gives 15, one of
  // 30 gives 21.
  const int spin = std::min(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 1, 21);
  const QRect box = box_->Widget()->rect();
  const QRect bar = Spin()->geometry();
  EXPECT_EQ(bar.width(), spin);
  // QRect::right() is the last column inside the rectangle, so this leaves two free pixels on the
  // right, as top() == 2 does above.
  EXPECT_EQ(bar.right(), box.right() - 2);
  EXPECT_EQ(bar.top(), 2);
  EXPECT_EQ(bar.bottom(), box.bottom() - 2);
  EXPECT_EQ(Edit()->geometry(), box);
  // The line edit fills the whole box and lies beneath the bar, so this margin is what keeps the
  // text clear of the arrows.
  EXPECT_EQ(box_->TextC().RightMargin(), spin);
}

TEST_F(NumberBoxTest, SavedPropertiesReadBackIntoANewInstance) {
  PropertyBag untouched;
  box_->Save(untouched);
  EXPECT_TRUE(untouched.IsEmpty()) << "a new instance differs from no default";

  UseSeconds();
  box_->SetIncrement(2);
  box_->SetStepped(forms::True);
  box_->SetStepInterval(250);
  box_->SetStepFactor(3);
  box_->SetForeColor(forms::RGB(1, 2, 3));
  box_->SetAlignment(2);
  box_->SetLocked(forms::True);
  box_->SetToolTipText("not kept");
  QFont font(QStringLiteral("DejaVu Serif"), 12);
  box_->SetFont(font);
  PropertyBag bag;
  box_->Save(bag);
  // Save writes just the properties that differ from their defaults, in this fixed order. The tool
  // tip is set above but is not among them, so the copy's is empty.
  EXPECT_EQ(bag.Names(), (QStringList{"Value", "Max", "Min", "Stepped", "StepInterval", "StepFactor",
                                      "Increment", "Suffix", "ForeColor", "Font", "Alignment", "Locked"}));

  std::unique_ptr<NumberBox> copy = MakeBox(&bag);
  EXPECT_EQ(copy->Value(), 5);
  EXPECT_EQ(copy->TextC().Text(), "5 s");
  EXPECT_EQ(copy->Max(), 60);
  EXPECT_EQ(copy->Min(), 1);
  EXPECT_EQ(copy->Increment(), 2);
  EXPECT_EQ(copy->NumberBoxStep(), 2);
  EXPECT_EQ(copy->Stepped(), forms::True);
  EXPECT_EQ(copy->StepInterval(), 250);
  EXPECT_EQ(copy->StepFactor(), QVariant(3));
  EXPECT_EQ(copy->ForeColor(), forms::RGB(1, 2, 3));
  EXPECT_EQ(copy->Font(), font);
  EXPECT_EQ(copy->Alignment(), 2);
  EXPECT_EQ(copy->Locked(), forms::True);
  EXPECT_EQ(copy->ToolTipText(), "");
}

TEST_F(NumberBoxTest, StoredValueIsClampedIntoTheStoredRangeAndKeysIgnoreCase) {
  PropertyBag bag;
  bag.WriteProperty("max", 60);
  bag.WriteProperty("MIN", 1);
  bag.WriteProperty("value", 100);
  bag.WriteProperty("suffix", "s");
  std::unique_ptr<NumberBox> stored = MakeBox(&bag);
  EXPECT_EQ(stored->Value(), 60);
  EXPECT_EQ(stored->TextC().Text(), "60 s");
}

TEST_F(NumberBoxTest, ARangeBelowZeroReadsBack) {
  // Min has to go first: with the default Min of 0, a Max of -10 would be refused. Loading meets
  // the same problem, so it cannot check the stored Max against the default Min.
  box_->SetMin(-50);
  box_->SetMax(-10);
  box_->SetValue(-20);
  PropertyBag bag;
  box_->Save(bag);
  std::unique_ptr<NumberBox> copy = MakeBox(&bag);
  EXPECT_EQ(copy->Max(), -10);
  EXPECT_EQ(copy->Min(), -50);
  EXPECT_EQ(copy->Value(), -20);
}

TEST_F(NumberBoxTest, AStoredRangeThatIsNoRangeCannotBeRead) {
  PropertyBag bag;
  bag.WriteProperty("Max", 5);
  bag.WriteProperty("Min", 5);
  // Loading applies the same rule as the setters, and the error leaves MakeBox before it returns a
  // box.
  test_env::ExpectRuntimeError(380, [&] { MakeBox(&bag); });
}

// The layout that runs on every repaint changes nothing when nothing has changed, so it asks for no
// further repaint: an idle box is painted once and then left alone.
TEST_F(NumberBoxTest, AnIdleBoxIsNotRepaintedOverAndOver) {
  // Lets the paints caused by showing the box finish before the counting starts.
  QTest::qWait(100);
  controls_test::PaintCounter counter(box_->TextC().Widget());
  box_->TextC().Widget()->update();
  QTest::qWait(300);
  EXPECT_GE(counter.paints, 1);
  // Leaves room for a stray paint or two besides the one requested; a layout that asked for a
  // repaint each time would go far beyond this in 300 ms.
  EXPECT_LE(counter.paints, 3);
}

}  // namespace
}  // namespace viewer
