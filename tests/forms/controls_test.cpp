// The simple controls on a form: placement in twips, VB semantics of their properties and events.
#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control_array.h"
#include "platform/forms/frame.h"
#include "platform/forms/image.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/menu.h"
#include "platform/forms/option_button.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/scrollbar.h"
#include "platform/forms/tabbed_dialog.h"
#include "platform/forms/keys.h"
#include "platform/forms/services/fonts.h"
#include "platform/forms/text_box.h"
#include "platform/forms/timer.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"

#include "tests/forms/expect_error.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace forms {
namespace {

using test::ErrorOf;

using ControlsTest = test::HostFormTest;

TEST_F(ControlsTest, PlacesControlsInTwipsAndReadsBackThePixelGrid) {
  Label label(form, QStringLiteral("Label1"));
  const Single tpx = TwipsPerPixelX();
  const Single tpy = TwipsPerPixelY();
  // Multiplying by the twips per pixel keeps the expected pixel geometry whole at whatever screen
  // scaling the test runs.
  label.Move(10 * tpx, 20 * tpy, 100 * tpx, 30 * tpy);
  EXPECT_EQ(label.Widget()->geometry(), QRect(10, 20, 100, 30));
  EXPECT_FLOAT_EQ(label.Width(), 100 * tpx);
  // A size between two pixels lands on the nearer one and reads back as that pixel's twips.
  label.SetWidth(50.4f * tpx);
  EXPECT_EQ(label.Widget()->width(), 50);
  EXPECT_FLOAT_EQ(label.Width(), 50 * tpx);
  // ErrorOf() gives back the error number that the call raises, so refusals are compared by number
  // throughout these tests.
  EXPECT_EQ(ErrorOf([&] { label.SetHeight(-1); }), kInvalidPropertyValue);
}

TEST_F(ControlsTest, ControlsInAFrameArePlacedFromTheFrame) {
  Frame frame(form, QStringLiteral("Frame1"));
  frame.Move(100 * TwipsPerPixelX(), 50 * TwipsPerPixelY(), 200 * TwipsPerPixelX(), 100 * TwipsPerPixelY());
  TextBox text(frame, QStringLiteral("Text1"));
  text.Move(5 * TwipsPerPixelX(), 6 * TwipsPerPixelY());
  // 100 + 5 and 50 + 6: the position counts from the frame's outer corner, with nothing added for
  // its border or caption.
  EXPECT_EQ(text.Widget()->mapTo(form.Window(), QPoint(0, 0)), QPoint(105, 56));
  // Qt disables the children of a disabled widget, so the box's widget and its Enabled property
  // give different answers here.
  frame.SetEnabled(False);
  EXPECT_FALSE(text.Widget()->isEnabled());
  EXPECT_EQ(text.Enabled(), True);  // its own setting is kept
}

// A form, a frame on it, a picture box in the frame and a button and a text box in the picture box,
// destroyed in every order: a control that outlives its container is taken off the window, and
// nothing reaches a destroyed container or form.
// As in VB, the border's top line runs through the middle of the caption, so the first row of
// controls (a line and a half down) lies below it; the caption interrupts the line.
TEST_F(ControlsTest, FramesDrawTheirCaptionOverTheTopBorder) {
  Frame frame(form, QStringLiteral("Frame1"));
  frame.Move(0, 0, 200 * TwipsPerPixelX(), 80 * TwipsPerPixelY());
  frame.SetCaption(QStringLiteral("General"));
  const QImage image = frame.Widget()->grab().toImage();
  // The middle of the 200 by 80 pixel frame has nothing drawn on it, so its colour stands for the
  // background.
  const QRgb background = image.pixel(100, 40);
  const int lineHeight = QFontMetrics(frame.Font()).height();
  // The first row of the right half (away from the caption) that is not background is the border.
  int borderRow = -1;
  // Column 150 lies well to the right of the short caption. With no border found the row stays -1
  // and the lower bound below fails.
  for (int y = 0; y < image.height() && borderRow < 0; ++y) {
    if (image.pixel(150, y) != background) borderRow = y;
  }
  // One row of tolerance each way covers rounding: a font 13 pixels high puts the middle at 6, so
  // rows 5 to 7 pass.
  EXPECT_GE(borderRow, lineHeight / 2 - 1);
  EXPECT_LE(borderRow, lineHeight / 2 + 1);
  // Under the caption the line is interrupted: the caption's letters are all that is drawn there.
  int inkAbove = 0;
  // Columns 8 to 39 are the stretch near the left edge where the caption stands.
  for (int x = 8; x < 40; ++x) {
    for (int y = 0; y < lineHeight; ++y) inkAbove += image.pixel(x, y) != background;
  }
  EXPECT_GT(inkAbove, 0) << "the caption is drawn";
  // A single background pixel on the border's row is enough to show the gap; letters may cross
  // that row elsewhere, so the test does not ask for an empty row.
  bool lineUnderCaption = true;
  for (int x = 8; x < 40; ++x) lineUnderCaption = lineUnderCaption && image.pixel(x, borderRow) != background;
  EXPECT_FALSE(lineUnderCaption);
  // The frame is filled with its own BackColor (red: &H0000FF).
  frame.SetBackColor(0x0000FF);
  // VB colours keep red in the lowest byte, the reverse of the usual RGB notation, so 0x0000FF has
  // to come out as red and not blue.
  EXPECT_EQ(frame.Widget()->grab().toImage().pixelColor(100, 40), QColor(255, 0, 0));
}

using LifetimeTest = test::FormTest;

TEST_F(LifetimeTest, ContainersAndControlsCanBeDestroyedInAnyOrder) {
  // next_permutation() visits every order only when it starts from the sorted one; five objects
  // give 120 rounds, each with a newly built form.
  std::vector<int> order{0, 1, 2, 3, 4};
  do {
    auto owner = std::make_unique<Form>(QStringLiteral("Owner"));
    auto frame = std::make_unique<Frame>(*owner, QStringLiteral("Frame1"));
    auto box = std::make_unique<PictureBox>(*frame, QStringLiteral("Picture1"));
    auto button = std::make_unique<CommandButton>(*box, QStringLiteral("Command1"));
    auto text = std::make_unique<TextBox>(*box, QStringLiteral("Text1"));
    // A default button is one more link between form and button, which has to come apart whichever
    // of the two goes first.
    button->SetDefault(True);
    owner->Show();
    QWidget* window = owner->Window();
    for (int step : order) {
      switch (step) {
        // With the form gone there is no window to compare with. QWidget::window() does not return
        // null, so the comparison below is then false for each survivor.
        case 0: owner.reset(); window = nullptr; break;
        case 1: frame.reset(); break;
        case 2: box.reset(); break;
        case 3: button.reset(); break;
        case 4: text.reset(); break;
      }
      // A control is on the window only while its whole chain of containers lives. Destroying the
      // box first leaves the frame on the window and takes the button and the text box off it.
      const bool frameOnWindow = owner != nullptr;
      const bool boxOnWindow = frameOnWindow && frame;
      const std::pair<Control*, bool> survivors[] = {
          {frame.get(), frameOnWindow}, {box.get(), boxOnWindow}, {button.get(), boxOnWindow && box},
          {text.get(), boxOnWindow && box}};
      Integer onWindowCount = 0;
      for (auto [survivor, onWindow] : survivors) {
        // Controls already destroyed are null pointers in the table.
        if (!survivor) continue;
        // Survivors still take their properties; one taken off the window stays hidden.
        survivor->SetVisible(True);
        survivor->SetTabIndex(0);
        EXPECT_EQ(survivor->Widget()->window() == window, onWindow) << survivor->Name().toStdString();
        // A Qt widget without a parent becomes a window of its own when shown, so SetVisible(True)
        // on an orphan must not reach its widget.
        EXPECT_EQ(survivor->Widget()->isVisible(), onWindow) << survivor->Name().toStdString();
        onWindowCount += onWindow ? 1 : 0;
      }
      // Only the controls still on the window count in its tab order: a new one comes after them.
      if (owner) {
        // Indexes start at 0, so the count is the next free one: with frame, box and button left,
        // the new box gets 3. It is a temporary, gone before the next step counts again.
        EXPECT_EQ(TextBox(*owner, QStringLiteral("Next")).TabIndex(), onWindowCount);
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ControlsTest, WritingTextRaisesChangeOncePerDifferentText) {
  TextBox text(form, QStringLiteral("Text1"));
  int changes = 0;
  text.Change = [&] { ++changes; };
  text.SetText(QStringLiteral("abc"));
  // Writing the text that is already there raises nothing, which leaves the count at 1.
  text.SetText(QStringLiteral("abc"));
  EXPECT_EQ(changes, 1);
  // A Change handler that writes the text again runs nested, as a guard in the handler expects.
  std::string trace;
  text.Change = [&] {
    trace += text.Text().toStdString() + ";";
    // The inner write raises Change again before the outer handler returns. It ends there, since
    // the text is then "y" and the condition no longer holds.
    if (text.Text() == QLatin1String("x")) text.SetText(QStringLiteral("y"));
  };
  text.SetText(QStringLiteral("x"));
  EXPECT_EQ(trace, "x;y;");
}

TEST_F(ControlsTest, TextBoxCaretSelectionAndMargins) {
  TextBox text(form, QStringLiteral("Text1"));
  text.SetText(QStringLiteral("hello"));
  text.SetSelStart(2);
  // Start 2 and length 2 in "hello" select the two middle letters, and SetSelText() below replaces
  // just those.
  text.SetSelLength(2);
  EXPECT_EQ(text.SelText(), QStringLiteral("ll"));
  text.SetSelText(QStringLiteral("LL"));
  EXPECT_EQ(text.Text(), QStringLiteral("heLLo"));
  // A start beyond the text is not an error; it is cut to the text's length, 5.
  text.SetSelStart(99);
  EXPECT_EQ(text.SelStart(), 5);
  text.SetMargins(0, 17);
  EXPECT_EQ(text.RightMargin(), 17);
  text.SetPasswordChar(QStringLiteral("*"));
  // The cast relies on a text box made this way having a QLineEdit as its widget.
  EXPECT_EQ(static_cast<QLineEdit*>(text.Widget())->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ErrorOf([&] { text.SetAlignment(3); }), kInvalidPropertyValue);
}

// Writing Text puts the caret at the start, so a box too narrow for a long URL shows its beginning,
// whether or not the box has the focus; typing goes on where the caret is.
TEST_F(ControlsTest, WritingTextPutsTheCaretAtTheStart) {
  TextBox url(form, QStringLiteral("FeedURL"));
  // At 60 pixels the address cannot fit, so what is in view depends on where the caret went.
  url.Move(0, 0, 60 * TwipsPerPixelX(), 285);
  const QString address = QStringLiteral("http://camera.example:8080/snapshots/image.jpg?feed=yard");
  test::ShowActive(form);
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    if (focused) url.SetFocus();
    url.SetText(address);
    EXPECT_EQ(url.SelStart(), 0);
    EXPECT_EQ(url.SelLength(), 0);
    auto* edit = static_cast<QLineEdit*>(url.Widget());
    (void)edit->grab();  // the box scrolls its text as it paints
    // With the caret at position 0, a caret drawn in the left half means that the box did not stay
    // scrolled to the end of the text.
    EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->width() / 2)
        << "the start of the text is in view";
    // Emptying the box makes the next round write a different text again, and leaves it empty for
    // the typing below.
    url.SetText(QString());
  }
  // The box still has the focus from the last round. This key leaves the caret behind "x"; the
  // write then moves it back to 0, so the second "x" lands before "yard".
  test::PressKey(Qt::Key_X);
  url.SetText(QStringLiteral("yard"));
  test::PressKey(Qt::Key_X);
  EXPECT_EQ(url.Text(), QStringLiteral("xyard"));
}

TEST_F(ControlsTest, ValidateWithCancelKeepsTheFocus) {
  TextBox text(form, QStringLiteral("TextC"));
  TextBox other(form, QStringLiteral("Other"));
  Boolean refuse = True;
  int validations = 0;
  // `cancel` is passed by reference, and the control reads it after the handler returns: True
  // holds the focus, False lets it go.
  text.Validate = [&](Boolean& cancel) {
    ++validations;
    cancel = refuse;
  };
  test::ShowActive(form);
  text.SetFocus();
  other.SetFocus();
  // The focus may come back only once events have run, hence the wait instead of a direct check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return text.HasFocus(); }, 1000));
  // Handing the focus back must not validate a second time, or a refusing handler could go round
  // in circles.
  EXPECT_EQ(validations, 1);
  refuse = False;
  other.SetFocus();
  // A short wait gives a wrongly returned focus time to show before the check.
  QTest::qWait(20);
  EXPECT_TRUE(other.HasFocus());
  EXPECT_EQ(validations, 2);
}

TEST_F(ControlsTest, KeyPressCanCancelOrReplaceTheTypedCharacter) {
  TextBox text(form, QStringLiteral("Text1"));
  test::ShowActive(form);
  text.SetFocus();
  ASSERT_TRUE(text.HasFocus());
  std::string keys;
  // KeyDown reports the key and KeyPress the character: typing "x" gives 88, the code of the X
  // key, and then 120, the lower-case letter.
  text.KeyDown = [&](Integer& code, Integer&) { keys += "down" + std::to_string(code) + ";"; };
  text.KeyPress = [&](Integer& ascii) {
    keys += "press" + std::to_string(ascii) + ";";
    // The handler changes the character in place: 0 drops it, another value is typed instead. The
    // trace is written first, so it shows 97 for the "a" that ends up as "7".
    if (ascii == 'x') ascii = 0;
    if (ascii == 'a') ascii = '7';
  };
  QTest::keyClicks(text.Widget(), QStringLiteral("xab"));
  EXPECT_EQ(text.Text(), QStringLiteral("7b"));
  EXPECT_EQ(keys, "down88;press120;down65;press97;down66;press98;");
}

TEST_F(ControlsTest, EveryCharacterOfAnAddressTypesIncludingShiftedPunctuationAndOtherAlphabets) {
  TextBox text(form, QStringLiteral("Text1"));
  test::ShowActive(form);
  text.SetFocus();
  std::vector<Integer> codes;
  text.KeyDown = [&](Integer& code, Integer&) { codes.push_back(code); };
  const QString ascii = QStringLiteral("http://admin:p@ss!#$%&*()_+{}|<>?~[];',./=-@cam:8080/T");
  QTest::keyClicks(text.Widget(), ascii);
  // Letters beyond ASCII arrive as keys without a virtual-key code of their own.
  const QString others = QStringLiteral("\u00fcr\u00df\u00e9");
  for (const QChar c : others) {
    // An unknown key that carries only text imitates a letter for which the keyboard layout
    // reports no key. The control has to take the character from the text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(text.Widget(), &press);
    QApplication::sendEvent(text.Widget(), &release);
  }
  EXPECT_EQ(text.Text(), ascii + others);
  // The US layout's punctuation keys raise their OEM codes, shifted or not.
  const std::vector<std::pair<Qt::Key, Integer>> oem = {{Qt::Key_Colon, 186}, {Qt::Key_Question, 191},
                                                        {Qt::Key_At, '2'},    {Qt::Key_Bar, 220},
                                                        {Qt::Key_QuoteDbl, 222}, {Qt::Key_AsciiTilde, 192}};
  // The code belongs to the physical key, not to the character: on a US keyboard "@" is Shift with
  // 2, so it gives the code of "2".
  for (const auto& [key, code] : oem) EXPECT_EQ(VirtualKeyCode(key, Qt::ShiftModifier), code) << key;
  // The letters sent with an unknown key must reach the text without a KeyDown; a 0 in the list
  // would mean that the handler was called for one of them.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), Integer{0}), 0) << "a key without a code raises no KeyDown";
}

TEST_F(ControlsTest, FormKeyPreviewSeesKeysFirstAndCanSwallowThem) {
  class PreviewForm : public Form {
   public:
    PreviewForm() : Form(QStringLiteral("Preview")) { SetKeyPreview(True); }
    std::string trace;

   protected:
    void OnKeyDown(Integer& code, Integer& shift) override {
      trace += "form" + std::to_string(code) + "/" + std::to_string(shift) + ";";
      // A code set to 0 by the form stops the key there, which is why the trace ends with
      // "form27/0" and has no "text27" after it.
      if (code == 27) code = 0;
    }
  } preview;
  TextBox text(preview, QStringLiteral("Text1"));
  text.KeyDown = [&](Integer& code, Integer&) { preview.trace += "text" + std::to_string(code) + ";"; };
  test::ShowActive(preview);
  text.SetFocus();
  QTest::keyClick(text.Widget(), Qt::Key_Up, Qt::ShiftModifier);
  // The keypad modifier separates the keypad's plus, code 107, from the one in the main block, and
  // must not show up in the shift argument, which stays 0.
  QTest::keyClick(text.Widget(), Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(text.Widget(), Qt::Key_Escape);
  // Shift itself is a key (16) before the arrow that it modifies.
  EXPECT_EQ(preview.trace, "form16/1;text16;form38/1;text38;form107/0;text107;form27/0;");
}

TEST_F(ControlsTest, LabelAlignmentOutsideItsRangeIsRefused) {
  Label label(form, QStringLiteral("Link"));
  label.SetAlignment(2);
  EXPECT_EQ(ErrorOf([&] { label.SetAlignment(3); }), kInvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { label.SetAlignment(-1); }), kInvalidPropertyValue);
  // The refused writes leave the last accepted value in place.
  EXPECT_EQ(label.Alignment(), 2);
}

TEST_F(ControlsTest, AutoSizedLabelFitsItsCaption) {
  Label label(form, QStringLiteral("Link"));
  label.Move(0, 0, 3000, 375);
  // AutoSize is on before the captions are written, so each of the two writes has to resize the
  // label by itself; the size given to Move() no longer counts.
  label.SetAutoSize(True);
  label.SetCaption(QStringLiteral("A long caption for the label"));
  const Single longWidth = label.Width();
  label.SetCaption(QStringLiteral("Short"));
  EXPECT_LT(label.Width(), longWidth);
  EXPECT_EQ(label.Widget()->size(), label.Widget()->sizeHint());
}

TEST_F(ControlsTest, ClickingALabelRaisesMouseEventsAndClickInTwips) {
  Label label(form, QStringLiteral("Label1"));
  label.Move(0, 0, 100 * TwipsPerPixelX(), 20 * TwipsPerPixelY());
  test::ShowActive(form);
  std::string trace;
  label.MouseDown = [&](Integer& button, Integer&, Single& x, Single& y) {
    // The handler gets twips, so dividing by the twips per pixel brings back the clicked point,
    // 7,9. Button 1 is the left one.
    trace += "down" + std::to_string(button) + "@" + std::to_string(static_cast<int>(x / TwipsPerPixelX())) + "," +
             std::to_string(static_cast<int>(y / TwipsPerPixelY())) + ";";
  };
  label.MouseUp = [&](Integer&, Integer&, Single&, Single&) { trace += "up;"; };
  label.Click = [&] { trace += "click;"; };
  QTest::mouseClick(label.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
  // Click comes last, after the button has gone down and up again.
  EXPECT_EQ(trace, "down1@7,9;up;click;");
}

// One double click is one DblClick, whichever control it lands on (a list's item included), after
// the first click's MouseDown and MouseUp.
TEST_F(ControlsTest, ADoubleClickRaisesDblClickOnce) {
  struct Case {
    const char* kind;
    std::function<std::unique_ptr<Control>()> make;
  };
  const Case cases[] = {
      {"label", [&] { return std::make_unique<Label>(form, QStringLiteral("Label1")); }},
      {"text box", [&] { return std::make_unique<TextBox>(form, QStringLiteral("Text1")); }},
      {"picture box", [&] { return std::make_unique<PictureBox>(form, QStringLiteral("Picture1")); }},
      {"frame", [&] { return std::make_unique<Frame>(form, QStringLiteral("Frame1")); }},
      {"option button", [&] { return std::make_unique<OptionButton>(form, QStringLiteral("Option1")); }},
      {"list box", [&] {
         auto list = std::make_unique<ListBox>(form, QStringLiteral("FeedSourceList"));
         list->AddItem(QStringLiteral("Door"));
         return list;
       }},
  };
  test::ShowActive(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<Control> control = c.make();
    control->Move(0, 0, 100 * TwipsPerPixelX(), 60 * TwipsPerPixelY());
    std::string trace;
    control->MouseDown = [&](Integer&, Integer&, Single&, Single&) { trace += "down;"; };
    control->MouseUp = [&](Integer&, Integer&, Single&, Single&) { trace += "up;"; };
    control->Click = [&] { trace += "click;"; };
    control->DblClick = [&] { trace += "dbl;"; };
    QWidget* target = control->Widget();
    if (auto* list = qobject_cast<QListWidget*>(target)) target = list->viewport();
    test::DoubleClick(target, QPoint(8, 6));  // on the list's first item
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'b'), 1) << trace;  // "dbl" once
    EXPECT_LT(trace.find("up;"), trace.find("dbl;")) << trace;           // after the first click
  }
}

TEST_F(ControlsTest, DisabledLabelTakesNoClicks) {
  Label label(form, QStringLiteral("Link"));
  label.Move(0, 0, 1500, 300);
  int clicks = 0;
  label.Click = [&] { ++clicks; };
  label.SetEnabled(False);
  test::ShowActive(form);
  QTest::mouseClick(label.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, 0);
  label.SetEnabled(True);
  QTest::mouseClick(label.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // One click and not two: the click made while the label was disabled is lost, not kept until it
  // is enabled.
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ControlsCanBeMadeOnAShownForm) {
  // Qt leaves a child hidden when it is added to a parent already on screen, so controls made from
  // here on have to show their widgets themselves.
  form.Show();
  ControlArray<PictureBox> panes([this] { return std::make_unique<PictureBox>(form, QStringLiteral("Pane")); });
  panes.LoadDesign(1).Move(0, 0, 1500, 1500);
  PictureBox& loaded = panes.Load(2);
  loaded.Move(1500, 0, 1500, 1500);
  // Elements made by Load() start invisible, unlike the design element.
  loaded.SetVisible(True);
  EXPECT_TRUE(loaded.Widget()->isVisible());
  EXPECT_TRUE(loaded.ClientArea()->isVisible());
  // At 15 twips per pixel, 1500 twips are 100 pixels; two pixels of border on either side leave
  // 96.
  const int inner = TwipsToPixelsX(1500) - 4;  // inside the sunken two-pixel border
  EXPECT_EQ(loaded.ClientArea()->width(), inner);
}

TEST_F(ControlsTest, ScrollBarValueRangeAndChange) {
  VScrollBar scroll(form, QStringLiteral("Scroll"));
  scroll.SetMin(-20);
  scroll.SetMax(20);
  // Written before the handler is attached, so it does not count as a change.
  scroll.SetValue(0);
  int changes = 0;
  scroll.Change = [&] { ++changes; };
  scroll.SetValue(5);
  scroll.SetValue(5);
  EXPECT_EQ(changes, 1);
  // The upper end, 20, is the last value allowed. A refused write keeps the value at 5 and raises
  // no Change, as the count of 2 further down confirms.
  EXPECT_EQ(ErrorOf([&] { scroll.SetValue(21); }), kInvalidPropertyValue);
  EXPECT_EQ(scroll.Value(), 5);
  // The lower arrow steps the value up by SmallChange.
  auto* bar = static_cast<QAbstractSlider*>(scroll.Widget());
  // This takes the path of a user's step rather than of a property write, and has to raise Change
  // just the same; SmallChange has not been set, and the step is 1.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(scroll.Value(), 6);
  EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, CheckBoxValueRaisesClickWhenItChanges) {
  // Both styles run through the same checks, since how the box is drawn must not alter its values
  // or events.
  for (Integer style : {kStandardStyle, kGraphicalStyle}) {
    CheckBox box(form, QStringLiteral("Check1"), style);
    std::vector<Integer> clicks;
    // Recording the value inside the handler shows that it is already the new one when Click is
    // raised. The second write of 1 adds no entry.
    box.Click = [&] { clicks.push_back(box.Value()); };
    box.SetValue(1);
    box.SetValue(1);
    box.SetValue(2);
    EXPECT_EQ(clicks, (std::vector<Integer>{1, 2})) << "style " << style;
    // The user's click turns a greyed box into a checked one, and a checked one into an empty one.
    static_cast<QAbstractButton*>(box.Widget())->click();
    static_cast<QAbstractButton*>(box.Widget())->click();
    EXPECT_EQ(clicks, (std::vector<Integer>{1, 2, 1, 0})) << "style " << style;
    EXPECT_EQ(ErrorOf([&] { box.SetValue(3); }), kInvalidPropertyValue);
  }
}

namespace {

// The bounding box of the pixels of `colour` in `image`.
QRect FindPixels(const QImage& image, QRgb colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The mean lightness of a row of the image between two columns.
double RowLightness(const QImage& image, int y, int fromX, int toX) {
  double sum = 0;
  for (int x = fromX; x <= toX; ++x) sum += QColor(image.pixel(x, y)).lightnessF();
  return sum / (toX - fromX + 1);
}

}  // namespace

// A graphical check box shows its state: checked, it is pressed in (shadow along its top edge, the
// picture a pixel down and right); unchecked it stands out (lighter at the top than at the bottom).
TEST_F(ControlsTest, AGraphicalCheckBoxIsPressedInWhileChecked) {
  CheckBox pause(form, QStringLiteral("PauseFeed"), kGraphicalStyle);
  QPixmap bars(9, 9);
  bars.fill(QColor(20, 30, 200));
  pause.SetPicture(StdPicture::FromBitmap(bars));
  pause.Move(0, 0, 25 * TwipsPerPixelX(), 21 * TwipsPerPixelY());
  test::ShowActive(form);
  const auto look = [&] { return pause.Widget()->grab().toImage(); };
  const QImage up = look();
  pause.SetValue(1);
  const QImage in = look();
  const QRgb picture = qRgb(20, 30, 200);
  EXPECT_EQ(FindPixels(in, picture), FindPixels(up, picture).translated(1, 1));
  const int left = 4, right = up.width() - 5, top = 2, bottom = up.height() - 3;
  EXPECT_GT(RowLightness(up, top, left, right), RowLightness(up, bottom, left, right)) << "raised";
  EXPECT_LT(RowLightness(in, top, left, right), RowLightness(in, bottom, left, right)) << "pressed in";
  pause.SetValue(0);
  EXPECT_EQ(look(), up);
}

TEST_F(ControlsTest, OptionButtonsInOneContainerExcludeEachOther) {
  Frame group(form, QStringLiteral("HSpanFrame"));
  OptionButton left(group, QStringLiteral("LeftMon"));
  OptionButton right(group, QStringLiteral("RightMon"));
  // This button sits on the form itself, outside the frame, and so belongs to a different group:
  // choosing one in the frame leaves it set.
  OptionButton elsewhere(form, QStringLiteral("Other"));
  std::string trace;
  left.Click = [&] { trace += "left;"; };
  right.Click = [&] { trace += "right;"; };
  elsewhere.SetValue(True);
  left.SetValue(True);
  right.SetValue(True);
  // "left" appears once: being switched off by its neighbour raises no Click.
  EXPECT_EQ(trace, "left;right;");
  EXPECT_EQ(left.Value(), False);
  EXPECT_EQ(elsewhere.Value(), True);
  // Writing False is allowed and leaves the group in the frame with nothing chosen.
  right.SetValue(False);
  EXPECT_EQ(right.Value(), False);
}

TEST_F(ControlsTest, DefaultAndCancelButtonsTakeEnterAndEscape) {
  TextBox text(form, QStringLiteral("Text1"));
  CommandButton ok(form, QStringLiteral("OK"));
  CommandButton cancel(form, QStringLiteral("Cancel"));
  CommandButton other(form, QStringLiteral("Other"));
  ok.SetDefault(True);
  cancel.SetCancel(True);
  std::string trace;
  ok.Click = [&] { trace += "ok;"; };
  cancel.Click = [&] { trace += "cancel;"; };
  other.Click = [&] { trace += "other;"; };
  // A box that refuses every character (a number box) does not keep Enter and Escape from the
  // buttons, and sees neither key.
  int keys = 0;
  text.KeyDown = [&](Integer&, Integer&) { ++keys; };
  text.KeyPress = [&](Integer& ascii) {
    ++keys;
    ascii = 0;
  };
  test::ShowActive(form);
  text.SetFocus();
  QTest::keyClick(text.Widget(), Qt::Key_Return);
  QTest::keyClick(text.Widget(), Qt::Key_Escape);
  EXPECT_EQ(keys, 0);
  other.SetFocus();
  QTest::keyClick(other.Widget(), Qt::Key_Return);
  other.SetValue(True);
  ok.SetFocus();
  QTest::keyClick(ok.Widget(), Qt::Key_Return);
  EXPECT_EQ(trace, "ok;cancel;other;other;ok;") << "Enter clicks a focused default button once";
  // While no button has the focus the default button is drawn as one; only one button of a form is.
  text.SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text.HasFocus(); }));
  EXPECT_TRUE(static_cast<QPushButton*>(ok.Widget())->isDefault());
  other.SetDefault(True);
  EXPECT_FALSE(static_cast<QPushButton*>(ok.Widget())->isDefault());
  EXPECT_TRUE(static_cast<QPushButton*>(other.Widget())->isDefault());
}

// A caption in the Marlett font keeps its letter, and the button draws the glyph the letter stands
// for: "6" is a downward triangle of Marlett's proportions (7 pixels wide and 4 high at 13 pixels).
TEST_F(ControlsTest, MarlettCaptionsAreDrawnAsTheirGlyphs) {
  CommandButton button(form, QStringLiteral("ViewSettingsButton"));
  // At 15 twips per pixel the button is 17 by 16 pixels, a tight fit for the glyph and its border.
  button.Move(0, 0, 255, 240);
  button.SetCaption(QStringLiteral("6"));
  QFont marlett(QStringLiteral("Marlett"));
  // At 96 dots per inch 9.75 points are 13 pixels, the size for which the expected shape is given.
  marlett.setPointSizeF(9.75);
  button.SetFont(marlett);
  EXPECT_EQ(button.Caption(), QStringLiteral("6"));
  const QImage image = button.Widget()->grab().toImage();
  // Only pixels of exactly the text colour count, so the glyph has to be drawn with hard edges for
  // the widths to match.
  const QRgb ink = button.Widget()->palette().color(QPalette::ButtonText).rgb();
  std::vector<int> rowWidths;
  std::vector<int> rowCentres2;  // twice the centre, to stay in whole numbers
  for (int y = 0; y < image.height(); ++y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != ink) continue;
      if (first < 0) first = x;
      last = x;
    }
    // Rows without ink are left out, so the lists describe the glyph alone, wherever it stands in
    // the button.
    if (first < 0) continue;
    rowWidths.push_back(last - first + 1);
    // A row from 5 to 11 gives 16, twice its centre of 8, and a width of 7.
    rowCentres2.push_back(first + last);
  }
  // Four rows, each two pixels narrower than the one above, make a triangle that points down.
  EXPECT_EQ(rowWidths, (std::vector<int>{7, 5, 3, 1}));
  // Equal centres show that the rows shrink evenly from both sides.
  for (int centre : rowCentres2) EXPECT_EQ(centre, rowCentres2.front());
}

TEST_F(ControlsTest, TabIndexOrdersTheTabKey) {
  TextBox a(form, QStringLiteral("A"));
  TextBox b(form, QStringLiteral("B"));
  TextBox c(form, QStringLiteral("C"));
  // The boxes were created in the order A, B, C; the indexes turn that into C, A, B, so following
  // creation order would fail the checks.
  c.SetTabIndex(0);
  a.SetTabIndex(1);
  b.SetTabIndex(2);
  // A box that refuses every character still lets Tab move on, and sees no key for it.
  int keys = 0;
  a.KeyDown = [&](Integer&, Integer&) { ++keys; };
  a.KeyPress = [&](Integer& ascii) {
    ++keys;
    ascii = 0;
  };
  test::ShowActive(form);
  c.SetFocus();
  QTest::keyClick(c.Widget(), Qt::Key_Tab);
  EXPECT_TRUE(a.HasFocus());
  QTest::keyClick(a.Widget(), Qt::Key_Tab);
  EXPECT_TRUE(b.HasFocus());
  // Shift+Tab arrives in Qt as a key of its own, Backtab, and has to walk the same order
  // backwards.
  QTest::keyClick(b.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(a.HasFocus());
  // Covers the Tab that left this box; the handlers hang on A alone.
  EXPECT_EQ(keys, 0);
}

// Tab follows TabIndex over the whole form, into and out of frames, picture boxes and tab pages,
// passing over hidden, disabled and TabStop-less controls and the options of a group not chosen;
// Shift+Tab goes back, and both wrap round.
TEST_F(ControlsTest, TabFollowsTabIndexOverTheWholeForm) {
  Frame frame(form, QStringLiteral("Frame"));
  TextBox inFrame(frame, QStringLiteral("InFrame"));
  CommandButton ok(form, QStringLiteral("OK"));
  TabbedDialog tabs(form, QStringLiteral("Tabs"), 2);
  PictureBox page0(tabs, QStringLiteral("Page0"));
  CheckBox check(page0, QStringLiteral("Check"));
  PictureBox page1(tabs, QStringLiteral("Page1"));
  TextBox onHiddenPage(page1, QStringLiteral("OnHiddenPage"));
  OptionButton left(frame, QStringLiteral("Left"));
  OptionButton right(frame, QStringLiteral("Right"));
  TextBox disabled(form, QStringLiteral("Disabled"));
  TextBox last(form, QStringLiteral("Last"));
  const std::vector<std::pair<Control*, Integer>> indexes{
      {&frame, 0}, {&tabs, 1},      {&page0, 2},  {&ok, 3},        {&check, 4},     {&inFrame, 5},
      {&page1, 11}, {&onHiddenPage, 6}, {&left, 7}, {&right, 8}, {&disabled, 9}, {&last, 10}};
  int y = 0;
  for (auto [control, index] : indexes) {
    control->SetTabIndex(index);
    control->Move(0, y, 1200, 300);
    y += 300;
  }
  page0.SetTabStop(False);
  page1.SetTabStop(False);
  page1.SetVisible(False);
  right.SetValue(True);
  disabled.SetEnabled(False);
  test::ShowActive(form);
  const auto focused = [&]() -> std::string {
    const QWidget* focus = QApplication::focusWidget();
    for (auto [control, index] : indexes) {
      if (control->Widget() == focus) return control->Name().toStdString();
    }
    return focus && focus->parentWidget() == tabs.Widget() ? "Tabs" : "other";  // its page captions
  };
  EXPECT_EQ(focused(), "Tabs") << "the first stop has the focus when the form shows";
  std::vector<std::string> forward;
  for (int i = 0; i < 7; ++i) {
    test::PressKey(Qt::Key_Tab);
    forward.push_back(focused());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"OK", "Check", "InFrame", "Right", "Last", "Tabs", "OK"}));
  std::vector<std::string> back;
  for (int i = 0; i < 3; ++i) {
    test::PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    back.push_back(focused());
  }
  EXPECT_EQ(back, (std::vector<std::string>{"Tabs", "Last", "Right"}));
  // A control that is hidden while it has the focus hands it to the next stop.
  test::PressKey(Qt::Key_Tab);
  last.SetVisible(False);
  EXPECT_EQ(focused(), "Tabs");
}

// Every kind of control that Tab stops at looks different while it has the focus, also a default
// button (whose frame the style draws like its focus frame) and a list whose chosen item is
// highlighted or which has none chosen.
TEST_F(ControlsTest, EveryTabStopShowsItsFocus) {
  struct Case {
    const char* kind;
    std::function<std::unique_ptr<Control>()> make;
  };
  const auto list = [&](Integer chosen) {
    auto box = std::make_unique<ListBox>(form, QStringLiteral("List"));
    for (const char* name : {"Gate", "Yard"}) box->AddItem(QString::fromLatin1(name));
    box->SetListIndex(chosen);
    return box;
  };
  const Case cases[] = {
      {"text box", [&] { return std::make_unique<TextBox>(form, QStringLiteral("Text")); }},
      {"command button", [&] {
         auto button = std::make_unique<CommandButton>(form, QStringLiteral("Cancel"));
         button->SetCaption(QStringLiteral("Cancel"));
         return button;
       }},
      {"default button", [&] {
         auto button = std::make_unique<CommandButton>(form, QStringLiteral("OK"));
         button->SetCaption(QStringLiteral("OK"));
         button->SetDefault(True);
         return button;
       }},
      {"check box", [&] {
         auto box = std::make_unique<CheckBox>(form, QStringLiteral("Check"));
         box->SetCaption(QStringLiteral("Full screen"));
         return box;
       }},
      {"graphical check box", [&] { return std::make_unique<CheckBox>(form, QStringLiteral("Pause"), kGraphicalStyle); }},
      {"option button", [&] {
         auto option = std::make_unique<OptionButton>(form, QStringLiteral("Left"));
         option->SetCaption(QStringLiteral("Left"));
         return option;
       }},
      {"list, nothing chosen", [&] { return list(-1); }},
      {"list, an item chosen", [&] { return list(1); }},
      {"drop-down list", [&] {
         auto combo = std::make_unique<ComboBox>(form, QStringLiteral("Source"), kDropDownList);
         combo->AddItem(QStringLiteral("Console"));
         combo->SetListIndex(0);
         return combo;
       }},
      {"tabbed dialog", [&] { return std::make_unique<TabbedDialog>(form, QStringLiteral("Tabs"), 2); }},
  };
  TextBox before(form, QStringLiteral("Before"));
  before.Move(0, 0, 1200, 300);
  test::ShowActive(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<Control> control = c.make();
    control->Move(0, 600, 100 * TwipsPerPixelX(), 40 * TwipsPerPixelY());
    before.SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.HasFocus(); }));
    test::PressKey(Qt::Key_Tab);
    ASSERT_TRUE(control->HasFocus());
    const QImage focused = control->Widget()->grab().toImage();
    test::PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(before.HasFocus());
    EXPECT_NE(control->Widget()->grab().toImage(), focused);
  }
}

// Enter clicks the focused button, else the default one: the default button's frame shows on the
// button Enter would click.
TEST_F(ControlsTest, TheDefaultFrameIsOnTheButtonEnterWouldClick) {
  TextBox name(form, QStringLiteral("Name"));
  CommandButton ok(form, QStringLiteral("OK"));
  CommandButton cancel(form, QStringLiteral("Cancel"));
  ok.SetDefault(True);
  const auto framed = [&] {
    std::string which;
    for (CommandButton* b : {&ok, &cancel}) {
      if (static_cast<QPushButton*>(b->Widget())->isDefault()) which += b->Name().toStdString();
    }
    return which;
  };
  test::ShowActive(form);
  name.SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return name.HasFocus(); }));
  EXPECT_EQ(framed(), "OK");
  test::PressKey(Qt::Key_Tab);
  test::PressKey(Qt::Key_Tab);
  ASSERT_TRUE(cancel.HasFocus());
  EXPECT_EQ(framed(), "Cancel");
  test::PressKey(Qt::Key_Tab);
  ASSERT_TRUE(name.HasFocus());
  EXPECT_EQ(framed(), "OK");
}

TEST_F(ControlsTest, TimerRestartsWhenItsIntervalIsSet) {
  Timer timer(form, QStringLiteral("CycleTimer"));
  form.Load();  // a timer runs while its form is loaded
  int ticks = 0;
  timer.Tick = [&] { ++ticks; };
  timer.SetInterval(0);
  QTest::qWait(30);
  EXPECT_EQ(ticks, 0);  // interval 0: no ticks
  timer.SetInterval(10);
  // Waiting for two ticks proves that the timer repeats instead of firing once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
  timer.SetEnabled(False);
  // The count is taken after the timer is switched off, and the 40 ms that follow would hold about
  // four more ticks if it still ran.
  const int stopped = ticks;
  QTest::qWait(40);
  EXPECT_EQ(ticks, stopped);
  EXPECT_EQ(ErrorOf([&] { timer.SetInterval(-1); }), kInvalidPropertyValue);
}

TEST_F(ControlsTest, ControlArrayElementsStartFromTheDesignValues) {
  // The function given here builds one element with its design values, and the array calls it for
  // each element it makes.
  ControlArray<Label> boxes([this] {
    auto label = std::make_unique<Label>(form, QStringLiteral("CurrentFeedBox"));
    label->Move(0, 0, 1500, 255);
    label->SetCaption(QStringLiteral("design"));
    return label;
  });
  std::string trace;
  boxes.Wire = [&](Label& label, Integer index) {
    // The index is captured by value, because the parameter is gone by the time the handler runs;
    // each element so reports its own number.
    label.Click = [&trace, index] { trace += "click" + std::to_string(index) + ";"; };
  };
  // Changing element 1 must not affect later ones: element 2 below still gets the caption
  // "design", since it is built afresh and not copied from the first.
  boxes.LoadDesign(1).SetCaption(QStringLiteral("changed at run time"));
  Label& second = boxes.Load(2);
  EXPECT_EQ(second.Caption(), QStringLiteral("design"));
  // Load() hands out hidden elements, so the caller can place one before showing it; the design
  // element is visible from the start.
  EXPECT_EQ(second.Visible(), False);
  EXPECT_EQ(boxes(1).Visible(), True);
  EXPECT_EQ(second.Index(), 2);
  EXPECT_FLOAT_EQ(second.Height(), boxes(1).Height());
  EXPECT_EQ(boxes.LBound(), 1);
  EXPECT_EQ(boxes.UBound(), 2);
  second.Click();
  EXPECT_EQ(trace, "click2;");
  // Loading an index already in use is error 360; addressing one that was never loaded is 340.
  EXPECT_EQ(ErrorOf([&] { boxes.Load(2); }), 360);
  EXPECT_EQ(ErrorOf([&] { boxes(3); }), 340);
  boxes.Unload(2);
  EXPECT_FALSE(boxes.Exists(2));
}

TEST_F(ControlsTest, TabbedDialogRaisesClickWithThePreviousPage) {
  TabbedDialog tabs(form, QStringLiteral("Tabs"), 2);
  tabs.SetTabCaption(0, QStringLiteral("General"));
  tabs.SetTabCaption(1, QStringLiteral("Camera Feeds"));
  std::vector<Integer> previous;
  // The argument is the page being left: going from 0 to 1 passes 0, and going back passes 1.
  // Choosing the current page again raises nothing.
  tabs.Click = [&](Integer& page) { previous.push_back(page); };
  tabs.SetTab(1);
  tabs.SetTab(1);
  tabs.SetTab(0);
  EXPECT_EQ(previous, (std::vector<Integer>{0, 1}));
  EXPECT_EQ(tabs.Tab(), 0);
  EXPECT_EQ(tabs.TabCaption(1), QStringLiteral("Camera Feeds"));
  // Two pages have the indexes 0 and 1, so 2 is the first one refused; reading a caption checks
  // its index as well.
  EXPECT_EQ(ErrorOf([&] { tabs.SetTab(2); }), kInvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { tabs.TabCaption(-1); }), kInvalidPropertyValue);
}

TEST_F(ControlsTest, ImageTakesThePictureSizeUnlessStretched) {
  Image image(form, QStringLiteral("StatusLED"));
  image.Move(0, 0, 225, 240);
  QPixmap lamp(15, 16);
  lamp.fill(Qt::gray);
  // Without Stretch, setting a picture gives the control the picture's size in pixels.
  image.SetPicture(StdPicture::FromBitmap(lamp));
  EXPECT_EQ(image.Widget()->size(), QSize(15, 16));
  image.SetStretch(True);
  // With Stretch on, the control keeps the size it is given, here larger than the picture.
  image.Move(0, 0, 40 * TwipsPerPixelX(), 40 * TwipsPerPixelY());
  EXPECT_EQ(image.Widget()->size(), QSize(40, 40));
}

TEST_F(ControlsTest, PopupMenuRunsTheChosenItemBeforeItReturns) {
  Menu root(form, QStringLiteral("RootMenu"));
  root.SetVisible(False);
  Menu settings(root, QStringLiteral("MenuSettings"));
  settings.SetCaption(QStringLiteral("Settings"));
  Menu separator(root, QStringLiteral("MenuSep1"));
  separator.SetCaption(QStringLiteral("-"));
  ControlArray<Menu> feeds([&] {
    auto item = std::make_unique<Menu>(root, QStringLiteral("MenuFeed"));
    item->SetCaption(QStringLiteral("Feed"));
    return item;
  });
  feeds.LoadDesign(0).SetVisible(False);
  std::string chosen;
  feeds.Wire = [&](Menu& item, Integer index) {
    item.Click = [&chosen, index] { chosen += "feed" + std::to_string(index); };
  };
  for (Integer i = 1; i <= 2; ++i) {
    feeds.Load(i).SetCaption(QStringLiteral("Camera %1").arg(i));
    feeds(i).SetVisible(True);
  }
  test::ShowActive(form);
  QStringList shown;
  QFontInfo popupFont{QFont()};
  QTimer::singleShot(50, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    for (QAction* a : popup->actions()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    popupFont = QFontInfo(popup->font());
    popup->actions().last()->trigger();
    popup->close();
  });
  form.PopupMenu(root);
  EXPECT_EQ(chosen, "feed2");
  EXPECT_EQ(popupFont.family(), "Liberation Sans") << "the forms' font";
  EXPECT_DOUBLE_EQ(popupFont.pointSizeF(), QFontInfo(DefaultFormFont()).pointSizeF());
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Settings"), QStringLiteral("-"), QStringLiteral("Camera 1"),
                                QStringLiteral("Camera 2")}));
}

}  // namespace
}  // namespace forms
