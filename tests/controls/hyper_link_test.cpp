/*
 * Drives the link control through real widgets in a host window and checks how the user's link
 * colour is read from the registry. The fixture collects opened addresses and Click events in one
 * list, so comparing that list also checks their order; property notifications go to a second
 * list. The tests that need a colour store it before they build a link and remove the key
 * afterwards, because it would otherwise reach later tests. Painting and focus tests wait for the
 * event loop, as their effects can arrive after the call returns.
 */
#include "viewer/controls/hyper_link.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

#include "platform/forms/command_button.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/services/shell.h"
#include "platform/forms/twips.h"
#include "platform/registry/registry.h"
#include "tests/controls/host_window.h"
#include "tests/services/expect_error.h"
#include "viewer/controls/link_color.h"

namespace viewer {
namespace {

using forms::Long;
using forms::PropertyBag;
using forms::RGB;

constexpr Long kBlue = RGB(0, 0, 255);

// Writes the bytes exactly as given, with no terminator added, so a case that needs a NUL must
// carry it in its string. A failed ASSERT here ends only this helper; the calling test runs on.
void StoreLinkColor(DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kLinkColorKey, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, kLinkColorValue, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void ForgetLinkColor() { RegDeleteTreeA(HKEY_CURRENT_USER, kLinkColorKey); }

struct ColorCase {
  DWORD type;
  std::string stored;
  Long color;
};

TEST(LinkColorTest, AnchorColorGivesTheLinkColour) {
  test_env::GuiApp();
  // Built by count, since a string made from a literal that holds just a NUL would be empty.
  const std::string nul(1, '\0');
  // In the fifth row 1.5 rounds to the even 2, 9e1 is 90 and &H10 is hexadecimal 16. A component
  // above 255 is capped, but a negative one, or one too large for a double such as 1e400, discards
  // the whole value and gives blue.
  const ColorCase cases[] = {
      {REG_SZ, "0,0,128", RGB(0, 0, 128)},
      {REG_SZ, "255,0", kBlue},                  // fewer than three parts
      {REG_SZ, "12,34,56,78", RGB(12, 34, 56)},  // parts after the third are ignored
      {REG_SZ, " 300, 2.5 ,x", RGB(255, 2, 0)},  // above 255 is 255, halves to even, no number is 0
      {REG_SZ, "1.5,9e1,&H10", RGB(2, 90, 16)},
      {REG_SZ, "-1,0,0", kBlue},  // no colour component
      {REG_SZ, "1e400,0,0", kBlue},
      {REG_SZ, "", kBlue},
      {2 /* expandable text */, "10,20,30" + nul, RGB(10, 20, 30)},
      {7 /* text list */, "40,50,60" + nul, RGB(40, 50, 60)},
      {REG_BINARY, "70,80,90" + nul, RGB(70, 80, 90)},
      {REG_BINARY, "70,80,95", RGB(70, 80, 9)},  // the last byte is taken for the terminator
      {REG_DWORD, std::string("\x01\x02\x03\x04", 4), kBlue},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreLinkColor(c.type, c.stored);
    EXPECT_EQ(UserLinkColor(), c.color);
  }
  ForgetLinkColor();
  EXPECT_EQ(UserLinkColor(), kBlue) << "no value at all";
}

// Members are destroyed in reverse order, so the opener goes before the event list its lambda
// writes to, and the host window goes last. Links are locals of the tests and are gone before any
// of these.
class HyperLinkTest : public ::testing::Test {
 protected:
  // With a null bag the link starts as a new instance, otherwise from the stored properties. The
  // handlers are connected before Load, so a notification raised while loading is recorded too.
  std::unique_ptr<HyperLink> MakeLink(const QString& name, const PropertyBag* stored) {
    auto link = std::make_unique<HyperLink>(host_, name);
    link->Move(1560, 1200, 1965, 300);
    link->Click.Connect([this] { events_ << "Click"; });
    link->PropertyChangedNotify.Connect([this](QString& property) { changed_ << property; });
    link->Load(stored);
    link->Widget()->show();
    return link;
  }

  QLabel* LabelOf(const HyperLink& link) const { return link.Widget()->findChild<QLabel*>(); }

  controls_test::HostWindow host_;
  QStringList events_;
  QStringList changed_;
  // Addresses as the shell receives them (host names in lower case).
  forms::ScopedShellOpener opener_{[this](const QUrl& url) {
    events_ << "open " + url.toString();
    return true;
  }};
};

TEST_F(HyperLinkTest, NewInstanceShowsItsNameAndOpensItAsAnAddress) {
  std::unique_ptr<HyperLink> link = MakeLink("HyperLink1", nullptr);
  EXPECT_EQ(link->Caption(), "HyperLink1");
  EXPECT_EQ(link->URL(), "http://HyperLink1/");
  QFont underlined = host_.Font();
  underlined.setUnderline(true);
  EXPECT_EQ(link->Font(), underlined);
  EXPECT_EQ(link->BackColor(), host_.BackColor());
  EXPECT_EQ(link->Enabled(), forms::True);
  EXPECT_EQ(link->AutoSize(), forms::False);
  EXPECT_EQ(link->Alignment(), 0);
  // The URL property keeps the case of the name, but QUrl lowers the host, so the recorded address
  // reads hyperlink1.
  QTest::mouseClick(LabelOf(*link), Qt::LeftButton);
  EXPECT_EQ(events_, (QStringList{"open http://hyperlink1/", "Click"})) << "the address opens before Click";
}

TEST_F(HyperLinkTest, CaptionIsDrawnInTheUsersLinkColour) {
  StoreLinkColor(REG_SZ, "0,0,128");
  std::unique_ptr<HyperLink> link = MakeLink("Dark", nullptr);
  EXPECT_EQ(link->LinkColor(), RGB(0, 0, 128));
  ForgetLinkColor();
  std::unique_ptr<HyperLink> plain = MakeLink("Plain", nullptr);
  EXPECT_EQ(plain->LinkColor(), kBlue);
}

TEST_F(HyperLinkTest, StoredInstanceWithoutEntriesTakesTheDefaults) {
  PropertyBag bag;
  // The only entry, so the other properties must come from the defaults for stored instances: the
  // caption is Link rather than the control's name.
  bag.WriteProperty("url", "mailto:support@example.com");
  std::unique_ptr<HyperLink> link = MakeLink("HyperLink2", &bag);
  EXPECT_EQ(link->Caption(), "Link");
  EXPECT_EQ(link->Font(), host_.Font()) << "the ambient font, not underlined";
  EXPECT_EQ(link->BackColor(), static_cast<Long>(0x8000000Fu));
  EXPECT_EQ(link->URL(), "mailto:support@example.com");
}

TEST_F(HyperLinkTest, SavedPropertiesReadBack) {
  std::unique_ptr<HyperLink> link = MakeLink("URLLink", nullptr);
  PropertyBag fresh;
  link->Save(fresh);
  // Alignment, Enabled and AutoSize still have their starting values and are left out of the bag.
  EXPECT_EQ(fresh.Names(), (QStringList{"Caption", "URL", "Font", "BackColor"}));

  link->SetCaption("www.example.com/support");
  link->SetURL("http://www.example.com/support");
  link->SetAlignment(2);
  link->SetEnabled(forms::False);
  link->SetBackColor(RGB(250, 250, 250));
  PropertyBag bag;
  link->Save(bag);
  // A new instance would show its name, Copy, so finding the saved caption proves that the bag was
  // used.
  std::unique_ptr<HyperLink> copy = MakeLink("Copy", &bag);
  EXPECT_EQ(copy->Caption(), "www.example.com/support");
  EXPECT_EQ(copy->URL(), "http://www.example.com/support");
  EXPECT_EQ(copy->Alignment(), 2);
  EXPECT_EQ(copy->Enabled(), forms::False);
  EXPECT_EQ(copy->Font(), link->Font());
  EXPECT_EQ(copy->BackColor(), RGB(250, 250, 250));
}

TEST_F(HyperLinkTest, WritersMarkTheirPropertiesChanged) {
  std::unique_ptr<HyperLink> link = MakeLink("L", nullptr);
  changed_.clear();
  link->SetCaption("c");
  link->SetURL("http://u/");
  // The link is enabled already; the writer reports the property even when the value stays the
  // same.
  link->SetEnabled(forms::True);
  link->SetAutoSize(forms::True);
  link->SetAlignment(1);
  link->SetFont(host_.Font());
  link->SetBackColor(0);
  EXPECT_EQ(changed_,
            (QStringList{"Caption", "URL", "Enabled", "AutoSize", "Alignment", "Font", "BackColor"}));
}

TEST_F(HyperLinkTest, AlignmentOutsideTheThreeIsRefused) {
  std::unique_ptr<HyperLink> link = MakeLink("L", nullptr);
  link->SetAlignment(1);
  // 65538 is 65536 + 2: cut to 16 bits it would pass as the valid 2, so the check must see the
  // full value.
  for (Long bad : {3, -1, 65538}) test_env::ExpectRuntimeError(380, [&] { link->SetAlignment(bad); });
  EXPECT_EQ(link->Alignment(), 1);
}

// Alignment 0 holds the left edge, 1 the right edge and 2 the centre. If the control loses 600
// twips of width, its left edge moves by 0, 600 or 300.
struct AutoSizeCase {
  Long alignment;
  double shiftOfLostWidth;  // how much of the lost width the left edge moves by
};

TEST_F(HyperLinkTest, AutoSizeKeepsTheAlignedEdgeInPlace) {
  const AutoSizeCase cases[] = {{0, 0.0}, {1, 1.0}, {2, 0.5}};
  for (const AutoSizeCase& c : cases) {
    SCOPED_TRACE(c.alignment);
    std::unique_ptr<HyperLink> link = MakeLink("L", nullptr);
    link->SetAlignment(c.alignment);
    link->SetCaption("a rather long caption for the link");
    link->SetAutoSize(forms::True);
    const forms::Single left = link->Left();
    const forms::Single width = link->Width();
    link->SetCaption("short");
    const forms::Single lost = width - link->Width();
    // With no width lost, the expected shift would be 0 for each alignment and the next check
    // would prove nothing.
    ASSERT_GT(lost, 0);
    EXPECT_NEAR(link->Left() - left, lost * c.shiftOfLostWidth, forms::TwipsPerPixelX());
    EXPECT_EQ(LabelOf(*link)->geometry(), link->Widget()->rect()) << "the label fills the fitted control";
  }
}

TEST_F(HyperLinkTest, WithoutAutoSizeTheLabelFillsTheControl) {
  std::unique_ptr<HyperLink> link = MakeLink("L", nullptr);
  link->Move(0, 0, 3000, 450);
  EXPECT_EQ(LabelOf(*link)->geometry(), link->Widget()->rect());
}

TEST_F(HyperLinkTest, EnterOpensTheLinkWhileOtherKeysDoNothing) {
  std::unique_ptr<HyperLink> link = MakeLink("Keys", nullptr);
  link->SetFocus();
  ASSERT_TRUE(link->HasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
  EXPECT_TRUE(events_.isEmpty());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(events_, (QStringList{"open http://keys/", "Click"}));
}

TEST_F(HyperLinkTest, ADisabledLinkIgnoresClicksAndEnter) {
  std::unique_ptr<HyperLink> link = MakeLink("Off", nullptr);
  auto* other = new QPushButton("other", host_.ClientArea());
  other->show();
  link->SetEnabled(forms::False);
  QTest::mouseClick(LabelOf(*link), Qt::LeftButton);
  other->setFocus();
  QTest::keyClick(other, Qt::Key_Tab);
  EXPECT_FALSE(link->HasFocus()) << "Tab passes a disabled link by";
  // Focus given by code still ignores Enter.
  link->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(events_.isEmpty()) << events_.join(", ").toStdString();
  delete other;
}

TEST_F(HyperLinkTest, FocusRectangleIsDrawnWhileTheLinkHasTheFocus) {
  std::unique_ptr<HyperLink> link = MakeLink("Focus", nullptr);
  auto* other = new QPushButton("other", host_.ClientArea());
  other->move(10, 300);
  other->show();
  auto picture = [&] { return link->Widget()->grab().toImage(); };
  other->setFocus();
  // Lets the repaint after the focus change finish, so that the reference picture has no rectangle
  // in it.
  QTest::qWait(20);
  const QImage without = picture();

  link->SetFocus();
  EXPECT_TRUE(link->LinkHasFocus());
  ASSERT_TRUE(QTest::qWaitFor([&] { return picture() != without; }, 2000)) << "a dotted rectangle is drawn";
  // It runs along row 1, the top edge of the rectangle: about every other pixel there changed.
  const QImage with = picture();
  // A dotted line changes about half the pixels. For a width of 130 that is about 65, and the test
  // asks for more than 32, which leaves room for differences in the dot pattern.
  int changedOnEdge = 0;
  for (int x = 0; x < with.width(); ++x) changedOnEdge += with.pixel(x, 1) != without.pixel(x, 1);
  EXPECT_GT(changedOnEdge, with.width() / 4);
  EXPECT_EQ(with.pixel(with.width() / 2, with.height() / 2),
            without.pixel(with.width() / 2, with.height() / 2))
      << "inside the rectangle the label is left as it was";

  other->setFocus();
  EXPECT_FALSE(link->LinkHasFocus());
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture() == without; }, 2000))
      << "and removed when the focus leaves";
  delete other;
}

// A window with a default button: Enter on the focused link is the link's, not the button's; with the
// button focused it is the button's again.
TEST_F(HyperLinkTest, EnterOnTheFocusedLinkOpensItOnAWindowWithADefaultButton) {
  forms::Form window(QStringLiteral("HelpLike"));
  forms::CommandButton close(window, QStringLiteral("CloseButton"));
  close.SetDefault(forms::True);
  close.SetCancel(forms::True);
  close.Move(120, 1200, 855, 375);
  close.Click.Connect([this] { events_ << "Close"; });
  HyperLink link(window, QStringLiteral("URLLink"));
  link.Move(120, 120, 1965, 300);
  link.Click.Connect([this] { events_ << "Click"; });
  link.Load(nullptr);
  window.Show();
  QApplication::setActiveWindow(window.Window());
  (void)QTest::qWaitForWindowActive(window.Window());

  link.SetFocus();
  ASSERT_TRUE(link.HasFocus());
  // The list must not hold Close: the link has to take Enter before the window hands it to the
  // default button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(events_, (QStringList{"open http://urllink/", "Click"}));

  events_.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(events_, QStringList{"Close"}) << "Escape still reaches the cancel button";

  events_.clear();
  close.SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(events_, QStringList{"Close"});

  events_.clear();
  // Unlike on the host window, where Enter on a disabled link does nothing, here a default button
  // is waiting for the key.
  link.SetEnabled(forms::False);
  link.SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(events_, QStringList{"Close"}) << "a disabled link leaves Enter to the default button";
  window.Unload();
}

// Each repaint asks for the focus rectangle a moment later; drawing it changes nothing while nothing
// has changed, so an idle link is not repainted over and over.
TEST_F(HyperLinkTest, AnIdleLinkIsNotRepaintedOverAndOver) {
  std::unique_ptr<HyperLink> link = MakeLink("Idle", nullptr);
  link->SetFocus();
  // Painting caused by showing and focusing the link should be over before the counter is
  // attached.
  QTest::qWait(100);
  controls_test::PaintCounter counter(LabelOf(*link));
  LabelOf(*link)->update();
  QTest::qWait(300);
  EXPECT_GE(counter.paints, 1);
  // One requested update may bring a follow-up or two; a link that kept asking for repaints would
  // go far past 3 within 300 ms.
  EXPECT_LE(counter.paints, 3);
}

}  // namespace
}  // namespace viewer
