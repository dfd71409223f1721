// The user-control base: persistence through the host's property bag, property-changed
// notifications, ambient values, key preview of the children, focus of the whole control and the
// focus rectangle drawn over the children.
#include "platform/forms/colors.h"
#include "platform/forms/label.h"
#include "platform/forms/scrollbar.h"
#include "platform/forms/text_box.h"
#include "platform/forms/twips.h"
#include "platform/forms/user_control.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

namespace forms {
namespace {

// A small composite control: a text box with a spin bar, persisting one number.
class Spinner : public UserControl {
 public:
  Spinner(Container& parent, const QString& name) : UserControl(parent, name) {
    SetFocusChild(text);
    text.KeyDown = [this](Integer& code, Integer&) { trace += "child" + std::to_string(code) + ";"; };
  }
  TextBox text{*this, QStringLiteral("TextC")};
  VScrollBar scroll{*this, QStringLiteral("Scroll")};
  Long step = 0;
  std::string trace;

  void SetStep(Long value) {
    step = value;
    PropertyChanged(QStringLiteral("Step"));
  }

 protected:
  void InitProperties() override {
    trace += "init;";
    SetStep(1);
  }
  void ReadProperties(const PropertyBag& bag) override {
    trace += "read;";
    step = bag.ReadProperty(QStringLiteral("Step"), 1).toInt();
  }
  void WriteProperties(PropertyBag& bag) const override { bag.WriteProperty(QStringLiteral("Step"), step, 1); }
  void OnResize() override { trace += "resize;"; }
  void OnKeyDown(Integer& code, Integer&) override {
    trace += "preview" + std::to_string(code) + ";";
    if (code == 40) code = 0;
  }
};

using UserControlTest = test::HostFormTest;

TEST_F(UserControlTest, NewInstanceInitialisesStoredOneReads) {
  Spinner fresh(form, QStringLiteral("NumberBox1"));
  std::vector<QString> changed;
  fresh.PropertyChangedNotify = [&](QString& name) { changed.push_back(name); };
  fresh.Load(nullptr);
  EXPECT_EQ(fresh.trace, "init;resize;");
  EXPECT_EQ(changed, std::vector<QString>{QStringLiteral("Step")});

  PropertyBag bag;
  fresh.Save(bag);
  EXPECT_TRUE(bag.IsEmpty());  // only what differs from the defaults is stored
  fresh.SetStep(5);
  fresh.Save(bag);
  Spinner stored(form, QStringLiteral("NumberBox2"));
  stored.Load(&bag);
  EXPECT_EQ(stored.trace, "read;resize;");
  EXPECT_EQ(stored.step, 5);
}

TEST_F(UserControlTest, KnowsItsNameAndTheAmbientValues) {
  form.SetBackColor(RGB(10, 20, 30));
  QFont font(QStringLiteral("Sans"), 11);
  form.SetFont(font);
  Spinner spinner(form, QStringLiteral("HyperLink1"));
  EXPECT_EQ(spinner.InstanceName(), QStringLiteral("HyperLink1"));
  EXPECT_EQ(spinner.AmbientBackColor(), RGB(10, 20, 30));
  EXPECT_EQ(spinner.AmbientFont().pointSize(), 11);
  EXPECT_EQ(spinner.BackColor(), RGB(10, 20, 30));
}

TEST_F(UserControlTest, SeesTheChildrensKeysFirstAndMaySwallowThem) {
  Spinner spinner(form, QStringLiteral("NumberBox1"));
  test::ShowActive(form);
  spinner.SetFocus();
  ASSERT_TRUE(spinner.text.HasFocus());
  spinner.trace.clear();
  QTest::keyClick(spinner.text.Widget(), Qt::Key_Up);
  QTest::keyClick(spinner.text.Widget(), Qt::Key_Down);
  EXPECT_EQ(spinner.trace, "preview38;child38;preview40;");
}

TEST_F(UserControlTest, GotAndLostFocusFollowTheWholeControl) {
  Spinner spinner(form, QStringLiteral("NumberBox1"));
  TextBox outside(form, QStringLiteral("Other"));
  test::ShowActive(form);
  outside.SetFocus();
  std::string trace;
  spinner.GotFocus = [&] { trace += "got;"; };
  spinner.LostFocus = [&] { trace += "lost;"; };
  spinner.SetFocus();
  spinner.scroll.SetFocus();  // moving inside the control is no change of focus for the host
  outside.SetFocus();
  EXPECT_EQ(trace, "got;lost;");
}

TEST_F(UserControlTest, FocusRectangleIsDrawnAboveTheChildrenAndCleared) {
  class Link : public UserControl {
   public:
    explicit Link(Container& parent) : UserControl(parent, QStringLiteral("HyperLink1")) { SetCanGetFocus(True); }
    Label label{*this, QStringLiteral("Link")};
  };
  // Made before the form is shown, as at load time, and on a form already shown.
  for (const bool shownFirst : {false, true}) {
    Form host(QStringLiteral("Help"));
    if (shownFirst) host.Show();
    Link link(host);
    link.Move(0, 0, 100 * TwipsPerPixelX(), 30 * TwipsPerPixelY());
    link.label.Move(0, 0, 100 * TwipsPerPixelX(), 30 * TwipsPerPixelY());
    link.label.SetBackColor(RGB(255, 255, 255));
    link.label.SetCaption(QString());
    host.Show();
    auto edgePixels = [&] {
      const QImage image = link.Widget()->grab().toImage();
      int dark = 0;
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, 1)) < 128;
      return dark;
    };
    EXPECT_EQ(edgePixels(), 0);
    link.DrawFocusRect(QRect(0, 1, 100, 28));
    QTest::qWait(20);
    // A dotted line: about every other pixel of the top edge is dark.
    EXPECT_GT(edgePixels(), 30) << "shown first: " << shownFirst;
    EXPECT_LT(edgePixels(), 70) << "shown first: " << shownFirst;
    link.Cls();
    link.DrawFocusRect(QRect(0, 1, 100, 28));
    link.Cls();
    QTest::qWait(20);
    EXPECT_EQ(edgePixels(), 0) << "shown first: " << shownFirst;
  }
}

TEST_F(UserControlTest, PaintHandlerRunsWhenChildrenCoverTheWholeSurface) {
  class Covered : public UserControl {
   public:
    explicit Covered(Container& parent) : UserControl(parent, QStringLiteral("NumberBox1")) {}
    TextBox text{*this, QStringLiteral("TextC")};
    int paints = 0;

   protected:
    void OnPaint() override { ++paints; }
    void OnResize() override { text.Move(0, 0, Width(), Height()); }
  } covered(form);
  covered.Move(0, 0, 80 * TwipsPerPixelX(), 20 * TwipsPerPixelY());
  form.Show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return covered.paints > 0; }, 2000));
  // A repaint of the child alone is a repaint of the control.
  covered.paints = 0;
  covered.text.Widget()->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return covered.paints > 0; }, 2000));
}

}  // namespace
}  // namespace forms
