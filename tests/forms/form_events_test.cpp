// The order of a form's own events (Load, Resize, Activate, Paint), held keys, and what Unload ends.
#include "platform/forms/check_box.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/text_box.h"
#include "platform/forms/timer.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace forms {
namespace {

// Records its events in order; repeated paints count once, as they may come in any number.
class SequenceForm : public Form {
 public:
  SequenceForm() : Form(QStringLiteral("Sequence")) {}
  std::string trace;
  std::function<void(SequenceForm&)> onLoad;
  bool painted = false;

  void Record(const std::string& event) {
    if (event == "paint" && trace.size() >= 6 && trace.compare(trace.size() - 6, 6, "paint;") == 0) return;
    trace += event + ";";
  }

 protected:
  void OnLoad() override {
    Record("load");
    if (onLoad) onLoad(*this);
  }
  void OnResize() override { Record("resize"); }
  void OnActivate() override { Record("activate"); }
  void OnPaint() override {
    painted = true;
    Record("paint");
  }
  void OnKeyDown(Integer& code, Integer&) override { Record("down" + std::to_string(code)); }
  void OnKeyUp(Integer& code, Integer&) override { Record("up" + std::to_string(code)); }
};

class FormEventsTest : public test::FormTest {
 protected:
  // Lets the window system's events (activation, paints, late resizes) arrive.
  static void Settle(SequenceForm& form) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.painted; }, 2000)) << form.trace;
    QTest::qWait(50);
  }
};

TEST_F(FormEventsTest, FirstShowRaisesResizeActivateAndPaintAfterLoad) {
  struct Case {
    const char* what;
    std::function<void(SequenceForm&)> onLoad;
    bool loadFirst;
    const char* expected;
  };
  const auto resizeInLoad = [](SequenceForm& f) {
    f.SetScaleWidth(300 * TwipsPerPixelX());
    f.SetScaleHeight(200 * TwipsPerPixelY());
    f.Move(0, 0, 400 * TwipsPerPixelX(), 300 * TwipsPerPixelY());
  };
  const Case cases[] = {
      {"plain Show", nullptr, false, "load;resize;activate;paint;"},
      {"Load sizes the form", resizeInLoad, false, "load;resize;activate;paint;"},
      {"Load, then Show", resizeInLoad, true, "load;resize;activate;paint;"},
      // Whether a minimised window paints is the window system's affair; only the order counts.
      {"Load minimises the form", [](SequenceForm& f) { f.SetWindowState(kWindowMinimized); }, false,
       "load;resize;activate;"},
  };
  for (const Case& c : cases) {
    SequenceForm form;
    form.onLoad = c.onLoad;
    if (c.loadFirst) {
      form.Load();
      QTest::qWait(20);
      EXPECT_EQ(form.trace, "load;") << c.what;
    }
    form.Show();
    std::string expected = c.expected;
    if (form.WindowState() == kWindowMinimized) {
      QTest::qWait(100);
      if (form.painted) expected += "paint;";
    } else {
      Settle(form);
    }
    EXPECT_EQ(form.trace, expected) << c.what;
  }
}

TEST_F(FormEventsTest, LaterChangesOfSizeOrStateRaiseOneResizeEach) {
  struct Step {
    const char* what;
    std::function<void(SequenceForm&)> change;
    const char* expected;
  };
  const Step steps[] = {
      {"client width", [](SequenceForm& f) { f.SetScaleWidth(f.ScaleWidth() + 300); }, "resize;"},
      {"same width again", [](SequenceForm& f) { f.SetScaleWidth(f.ScaleWidth()); }, ""},
      {"outer size", [](SequenceForm& f) { f.Move(0, 0, f.Width() + 150, f.Height() + 150); }, "resize;"},
      {"width and height in one step", [](SequenceForm& f) { f.SetSize(f.Width() + 150, f.Height() + 75); }, "resize;"},
      {"position only", [](SequenceForm& f) { f.Move(f.Left() + 150, f.Top()); }, ""},
      {"minimised", [](SequenceForm& f) { f.SetWindowState(kWindowMinimized); }, "resize;"},
      {"normal again", [](SequenceForm& f) { f.SetWindowState(kWindowNormal); }, "resize;"},
      {"maximised", [](SequenceForm& f) { f.SetWindowState(kWindowMaximized); }, "resize;"},
      {"normal from maximised", [](SequenceForm& f) { f.SetWindowState(kWindowNormal); }, "resize;"},
      {"hidden and shown", [](SequenceForm& f) { f.Hide(); f.Show(); }, ""},
  };
  SequenceForm form;
  test::ShowActive(form);
  Settle(form);
  for (const Step& step : steps) {
    form.trace.clear();
    step.change(form);
    QTest::qWait(50);
    std::string seen = form.trace;
    // Showing again may repaint and activate; only the Resizes count here.
    for (const char* other : {"paint;", "activate;"}) {
      for (auto at = seen.find(other); at != std::string::npos; at = seen.find(other)) seen.erase(at, std::strlen(other));
    }
    EXPECT_EQ(seen, step.expected) << step.what;
  }
}

TEST_F(FormEventsTest, HeldKeysRaiseKeyDownPerRepeatAndOneKeyUp) {
  // What the window system sends for a held key: the press, then a release and a press marked as
  // repeats for each repetition, then the real release.
  const auto hold = [](QWidget* target, Qt::Key key, const QString& text, int repeats) {
    QTest::simulateEvent(target, true, key, Qt::NoModifier, text, false);
    for (int i = 0; i < repeats; ++i) {
      QTest::simulateEvent(target, false, key, Qt::NoModifier, text, true);
      QTest::simulateEvent(target, true, key, Qt::NoModifier, text, true);
    }
    QTest::simulateEvent(target, false, key, Qt::NoModifier, text, false);
  };
  {
    SequenceForm form;  // no control: the form's own key events
    test::ShowActive(form);
    form.Window()->setFocus();
    form.trace.clear();
    hold(form.Window(), Qt::Key_P, QStringLiteral("p"), 2);
    EXPECT_EQ(form.trace, "down80;down80;down80;up80;");
  }
  {
    SequenceForm form;  // a focused text box under the form's key preview
    form.SetKeyPreview(True);
    TextBox text(form, QStringLiteral("Text1"));
    std::string keys;
    text.KeyDown = [&](Integer& code, Integer&) { keys += "down" + std::to_string(code) + ";"; };
    text.KeyUp = [&](Integer& code, Integer&) { keys += "up" + std::to_string(code) + ";"; };
    text.KeyPress = [&](Integer& ascii) { keys += "press" + std::to_string(ascii) + ";"; };
    test::ShowActive(form);
    text.SetFocus();
    ASSERT_TRUE(text.HasFocus());
    form.trace.clear();
    hold(text.Widget(), Qt::Key_Plus, QStringLiteral("+"), 1);
    EXPECT_EQ(form.trace, "down187;down187;up187;");
    EXPECT_EQ(keys, "down187;press43;down187;press43;up187;");
    EXPECT_EQ(text.Text(), QStringLiteral("++"));
  }
}

// A handler that moves the focus (it hides the control, or opens a window) has dealt with the
// key: on its way up the key must not reach the window as a key of its own, a second time.
TEST_F(FormEventsTest, AKeyWhoseHandlerMovedTheFocusIsRaisedOnce) {
  SequenceForm form;
  form.SetKeyPreview(True);
  TextBox text(form, QStringLiteral("Text1"));
  // As a prompt the handler opens leaves the focus when it closes: with the window.
  const auto moveFocus = [&](Integer&, Integer&) { form.Window()->setFocus(); };
  text.KeyDown = moveFocus;
  text.KeyUp = moveFocus;
  test::ShowActive(form);
  for (const bool press : {true, false}) {
    text.SetFocus();
    ASSERT_TRUE(text.HasFocus());
    form.trace.clear();
    QTest::simulateEvent(text.Widget(), press, Qt::Key_Escape, Qt::NoModifier, QString(), false);
    EXPECT_EQ(form.trace, press ? "down27;" : "up27;");
    EXPECT_FALSE(text.Widget()->hasFocus());
  }
}

TEST_F(FormEventsTest, UnloadStopsTheFormsTimers) {
  SequenceForm form;
  Timer cycle(form, QStringLiteral("CycleTimer"));
  int ticks = 0;
  cycle.Tick = [&] { ++ticks; };
  cycle.SetInterval(5);
  form.Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));
  ASSERT_TRUE(form.Unload());
  const int atUnload = ticks;
  QTest::qWait(60);
  EXPECT_EQ(ticks, atUnload);
  // Loaded again, the timer runs from its design values.
  form.Load();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > atUnload; }, 2000));
}

TEST_F(FormEventsTest, AFormLoadedAgainStartsFromItsDesignValues) {
  // A password prompt as designed, with a label array whose second element is loaded at run time.
  class Prompt : public SequenceForm {
   public:
    Prompt() {
      SetCaption(QStringLiteral("Kestrin Rovovez is locked"));
      SetScaleWidth(4335);
      SetScaleHeight(1770);
      entry.Move(225, 525, 3795, 285);
      remember.SetValue(1);
      choices.AddItem(QStringLiteral("one"));
      choices.AddItem(QStringLiteral("two"));
      labels.LoadDesign(1).SetCaption(QStringLiteral("Enter Password:"));
      tick.SetInterval(40);
      tick.Tick = [this] { ++ticks; };
      entry.Change = [this] { ++events; };
      remember.Click = [this] { ++events; };
      choices.Click = [this] { ++events; };
    }
    TextBox entry{*this, QStringLiteral("Text1")};
    CheckBox remember{*this, QStringLiteral("Check1")};
    ListBox choices{*this, QStringLiteral("List1")};
    ControlArray<Label> labels{[this] { return std::make_unique<Label>(*this, QStringLiteral("Label3")); }};
    Timer tick{*this, QStringLiteral("Timer1")};
    int events = 0;
    int ticks = 0;
    int loads = 0;  // a field of the form's own: it keeps its value over Unload
  } prompt;
  prompt.onLoad = [&](SequenceForm&) { ++prompt.loads; };
  prompt.Show();
  // What a run changes.
  prompt.SetCaption(QStringLiteral("changed"));
  prompt.SetScaleWidth(6000);
  prompt.entry.SetText(QStringLiteral("secret"));
  prompt.entry.Move(0, 0, 1000, 285);
  prompt.entry.SetVisible(False);
  prompt.remember.SetValue(0);
  prompt.choices.AddItem(QStringLiteral("three"));
  prompt.choices.SetListIndex(2);
  prompt.labels(1).SetCaption(QStringLiteral("Wrong"));
  prompt.labels.Load(2);
  prompt.tick.SetInterval(0);
  ASSERT_TRUE(prompt.Unload());
  EXPECT_FALSE(prompt.labels.Exists(2));
  prompt.events = 0;
  prompt.trace.clear();
  prompt.painted = false;
  prompt.Show();
  EXPECT_EQ(prompt.loads, 2);
  EXPECT_EQ(prompt.events, 0) << "design values come back without events";
  EXPECT_EQ(prompt.Caption(), QStringLiteral("Kestrin Rovovez is locked"));
  EXPECT_FLOAT_EQ(prompt.ScaleWidth(), 4335);
  EXPECT_EQ(prompt.entry.Text(), QString());
  EXPECT_EQ(prompt.entry.Visible(), True);
  EXPECT_FLOAT_EQ(prompt.entry.Left(), 225);
  EXPECT_FLOAT_EQ(prompt.entry.Width(), 3795);
  EXPECT_EQ(prompt.remember.Value(), 1);
  EXPECT_EQ(prompt.choices.ListCount(), 2);
  EXPECT_EQ(prompt.choices.ListIndex(), -1);
  EXPECT_EQ(prompt.labels(1).Caption(), QStringLiteral("Enter Password:"));
  EXPECT_EQ(prompt.labels.Count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.ticks > 0; }, 2000)) << "the timer runs at its design interval";
  Settle(prompt);
  EXPECT_EQ(prompt.trace, "load;resize;activate;paint;");
}

}  // namespace
}  // namespace forms
