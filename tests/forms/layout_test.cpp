// Layouts at the designed sizes: the clipped-text check itself, and two windows laid out from their
// design tables (a settings dialog and a main window's toolbar) whose texts must fit with the
// installed fonts.
#include "platform/forms/check_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/option_button.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/tabbed_dialog.h"
#include "platform/forms/text_box.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"
#include "tests/support/clipped_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

namespace forms {
namespace {

using rovovez::test::FindClippedTexts;
using ::testing::IsEmpty;

// Move takes twips, so each measure in pixels is multiplied by the factor of its own axis.
void PlacePixels(Control& control, int left, int top, int width, int height) {
  control.Move(left * TwipsPerPixelX(), top * TwipsPerPixelY(), width * TwipsPerPixelX(), height * TwipsPerPixelY());
}

// With TextShowMnemonic an ampersand marks the underlined letter and takes no room, so "&Maintain"
// is measured as "Maintain".
int TextWidth(const Control& control, const QString& text) {
  return QFontMetrics(control.Font()).size(Qt::TextShowMnemonic, text).width();
}

using ClippedTextCheckTest = test::HostFormTest;

// Each control is given just the text's own width: the text fits a label, but a check box's
// indicator, an option button's circle, a button's bevel and a frame's border need room beside it.
TEST_F(ClippedTextCheckTest, TextsMustLeaveRoomForIndicatorsBevelsAndBorders) {
  const QString text = QStringLiteral("&Maintain Aspect Ratio");
  Frame frame(form, QStringLiteral("Frame1"));
  PlacePixels(frame, 0, 0, 400, 200);
  Label label(frame, QStringLiteral("Label1"));
  CheckBox check(frame, QStringLiteral("Check1"));
  OptionButton option(frame, QStringLiteral("Option1"));
  CommandButton button(frame, QStringLiteral("Command1"));
  Frame inner(frame, QStringLiteral("Frame2"));
  // The label's caption has no ampersand, yet the width measured from the marked text suits it,
  // because the marker is not counted.
  label.SetCaption(QStringLiteral("Maintain Aspect Ratio"));
  check.SetCaption(text);
  option.SetCaption(text);
  button.SetCaption(text);
  inner.SetCaption(text);
  const int width = TextWidth(label, text);
  int top = 20;
  for (Control* control : std::vector<Control*>{&label, &check, &option, &button, &inner}) {
    // The tops run 20, 52, 84, 116 and 148, so the last control ends at 178, inside the frame's
    // height of 200. Each gets the bare width of the text.
    PlacePixels(*control, 10, top, width, 30);
    top += 32;
  }
  std::vector<std::string> clipped;
  for (const auto& found : FindClippedTexts(form)) clipped.push_back(found.name.toStdString());
  // A name is the path from the form down through its containers. The label is missing from the
  // list because it needs no room besides its text.
  EXPECT_THAT(clipped, ::testing::UnorderedElementsAre("Host/Frame1/Check1", "Host/Frame1/Option1",
                                                       "Host/Frame1/Command1", "Host/Frame1/Frame2"));
  // With room for the indicator, the bevel and the border they all fit.
  for (Control* control : std::vector<Control*>{&check, &option, &button, &inner}) control->SetWidth(control->Width() + 40 * TwipsPerPixelX());
  EXPECT_THAT(FindClippedTexts(form), IsEmpty());
}

// A word-wrapped label is judged by the height of its wrapped lines, a single-line one also by the
// height of its line; a hidden control counts as well.
TEST_F(ClippedTextCheckTest, WrappedLabelsAreJudgedByTheirHeight) {
  Label label(form, QStringLiteral("Label1"));
  label.SetWordWrap(True);
  label.SetCaption(QStringLiteral("one two three four five six seven eight nine ten"));
  const QFontMetrics metrics(label.Font());
  const int lineHeight = metrics.height();
  // Three words to a line: four lines, which two lines' height cannot hold.
  PlacePixels(label, 0, 0, metrics.horizontalAdvance(QStringLiteral("three four five")), 2 * lineHeight);
  label.SetVisible(False);
  const auto found = FindClippedTexts(form);
  // Stops here unless there is exactly one entry, because found[0] is read next.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name.toStdString(), "Host/Label1");
  EXPECT_EQ(found[0].room.height(), 2 * lineHeight);
  EXPECT_GT(found[0].needed.height(), 2 * lineHeight);
  // Six line heights are more than the four lines need, so the same text at the same width now
  // passes.
  label.SetHeight(6 * lineHeight * TwipsPerPixelY());
  EXPECT_THAT(FindClippedTexts(form), IsEmpty());
  label.SetWordWrap(False);
  // Three pixels short of one line. The width of 1000 pixels set next rules out the width as a
  // cause, so the one finding must come from the height.
  label.SetHeight((lineHeight - 3) * TwipsPerPixelY());
  label.SetWidth(1000 * TwipsPerPixelX());
  EXPECT_EQ(FindClippedTexts(form).size(), 1u) << "a line taller than the label";
}

// ---- windows laid out from their design tables (twips) ----

using DesignedLayoutTest = test::FormTest;

// The size goes in as a floating-point number because the designs use fractions such as 8.25 and
// 9.75 points.
QFont DesignFont(const char* family, double points, bool bold = false) {
  QFont font(QString::fromLatin1(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Creates a control, gives it its designed place in twips and hands its ownership to the vector.
// The reference returned stays valid while the vector grows, since the vector moves the pointers
// and not the controls. Further arguments go to the constructor after the name, as kGraphicalStyle
// does for a button.
template <typename T, typename... Args>
T& Place(std::vector<std::unique_ptr<Control>>& controls, Container& parent, const char* name, Single left,
         Single top, Single width, Single height, Args... args) {
  auto control = std::make_unique<T>(parent, QString::fromLatin1(name), args...);
  control->Move(left, top, width, height);
  // Taken before the move below, after which the local pointer is null.
  T& placed = *control;
  controls.push_back(std::move(control));
  return placed;
}

// The global settings dialog: its controls in tab order as designed, the number box stood in for by
// a text box and the feed-address link by an underlined label. The form names no font, so all but
// the heading draw in MS Sans Serif 8 pt.
class SettingsLikeForm : public Form {
 public:
  SettingsLikeForm() : Form(QStringLiteral("Settings")) {
    SetCaption(QStringLiteral("Kestrin Rovovez - Settings"));
    SetBorderStyle(kBorderFixedDialog);
    // The client area in twips: at 15 twips to a pixel, 7695 by 5175 is 513 by 345 pixels.
    SetScaleWidth(7695);
    SetScaleHeight(5175);
    auto& title = Place<Label>(c_, *this, "TitleLabel", 120, 120, 3255, 375);
    title.SetCaption(QStringLiteral("Kestrin Rovovez settings"));
    title.SetFont(DesignFont("MS Sans Serif", 12, true));
    Wrapped(*this, "DescriptionLabel", 120, 480, 7455, 495,
            "This section allows you to change the programs settings. The settings are divided in to three "
            "catagories, General settings, Camera Feeds, and Recording settings.");
    auto& tabs = Place<TabbedDialog>(c_, *this, "Tabs", 120, 960, 7455, 3615, 2);
    tabs.SetTabCaption(0, QStringLiteral("General"));
    tabs.SetTabCaption(1, QStringLiteral("Camera Feeds"));

    // A page is a picture box inside the tabbed dialog. Both pages are named Tab, so a path in the
    // results tells them apart only by what follows that name.
    auto& general = Place<PictureBox>(c_, tabs, "Tab", 105, 390, 7215, 3135);
    auto& frame2 = Captioned<Frame>(general, "Frame2", 120, 0, 3375, 1020, "General");
    Captioned<CheckBox>(frame2, "FullScreenCheck", 135, 210, 3075, 255, "Full&screen on startup");
    Captioned<CheckBox>(frame2, "AspectCheck", 135, 465, 2055, 255, "&Maintain Aspect Ratio");
    Captioned<CheckBox>(frame2, "HalfSpan", 135, 750, 2220, 210, "&Use half of desktop span");
    auto& frame1 = Captioned<Frame>(general, "Frame1", 3600, 0, 3495, 1020, "Feed Cycling");
    Captioned<Label>(frame1, "Label7", 120, 330, 1455, 255, "Change feed every");
    Place<TextBox>(c_, frame1, "NumberBox2", 1560, 330, 855, 315).SetText(QStringLiteral("60 s"));
    auto& frame4 = Captioned<Frame>(general, "Frame4", 120, 1185, 3345, 1275, "Security Option");
    Captioned<CheckBox>(frame4, "Check1", 135, 225, 3120, 240, "Password required to adjust settings");
    Captioned<Label>(frame4, "Label4", 135, 600, 1185, 225, "Password:");
    Place<TextBox>(c_, frame4, "Text1", 1035, 555, 2160, 285).SetPasswordChar(QStringLiteral("*"));
    Captioned<Label>(frame4, "Label6", 135, 930, 975, 210, "Confirm:");
    Place<TextBox>(c_, frame4, "Text2", 1035, 885, 2160, 285).SetPasswordChar(QStringLiteral("*"));
    auto& span = Captioned<Frame>(general, "HSpanFrame", 3600, 1185, 3510, 1275, "Half-Desktop-Span mode");
    Captioned<OptionButton>(span, "LeftMon", 150, 270, 1500, 210, "Left Rovovez");
    Captioned<OptionButton>(span, "RightMon", 150, 510, 1245, 195, "Right Rovovez");
    Captioned<OptionButton>(span, "TopMon", 150, 735, 1455, 225, "Top Rovovez");
    Captioned<OptionButton>(span, "BottomMon", 150, 945, 1890, 285, "Bottom Rovovez");
    Wrapped(general, "Label5", 120, 2685, 6975, 495,
            "The general configuration settings for Kestrin Rovovez are displayed here. Further help can be "
            "obtained at any time by pressing the F1 key, or by clicking the help button on the main window.");

    auto& feeds = Place<PictureBox>(c_, tabs, "Tab", 105, 405, 7215, 3135);
    // The second page starts hidden, as the first tab is in front. Its texts are checked all the
    // same, because the check counts hidden controls.
    feeds.SetVisible(False);
    Wrapped(feeds, "Label3", 30, 30, 5115, 630,
            "Here you can edit the master list of feeds to monitor. Click \"Save\" to save the details of the feed "
            "being edited, or to create a new feed with the details below. Click on \"Delete\" to remove the feed "
            "from the list.");
    Wrapped(feeds, "Label1", 30, 720, 5055, 435,
            "Note: Clicking \"Save\" with a feed name the same as an existing feed will overwrite the existing feed.");
    auto& frame3 = Captioned<Frame>(feeds, "Frame3", 5280, 60, 1920, 2625, "Master Feed List");
    Place<ListBox>(c_, frame3, "FeedBox", 165, 255, 1575, 2205);
    auto& info = Captioned<Frame>(feeds, "FeedInfo", 30, 1200, 4845, 1470, "Feed Information");
    Captioned<Label>(info, "FeedNameP", 135, 360, 945, 225, "Feed Name:");
    Place<TextBox>(c_, info, "FeedName", 1095, 330, 3630, 285).SetText(QStringLiteral("New Feed"));
    Captioned<Label>(info, "FeedURLP", 135, 810, 885, 225, "Feed URL:");
    Place<TextBox>(c_, info, "FeedURL", 1110, 735, 3645, 285);
    Captioned<CommandButton>(info, "SaveFeed", 2955, 1095, 825, 300, "Save ");
    Captioned<CommandButton>(info, "DeleteFeed", 3930, 1095, 795, 300, "Delete");
    Captioned<CommandButton>(feeds, "Command1", 45, 2775, 1185, 300, "Acquire...");
    Captioned<Label>(feeds, "Label2", 1335, 2820, 5640, 255,
                     "Click \"Acquire\" to retrieve the feed list from an Kestrin feed source.");

    auto& link = Captioned<Label>(*this, "FeedAddrInfo", 150, 4770, 3600, 270,
                                  "Click here for more information on feed addresses");
    // Starts from the font the label already has, so that the family and size taken from the form
    // stay and the underline alone is added.
    QFont underlined = link.Font();
    underlined.setUnderline(true);
    link.SetFont(underlined);
    Captioned<CommandButton>(*this, "OKButton", 5040, 4680, 1215, 375, "&OK");
    Captioned<CommandButton>(*this, "CancelButton", 6360, 4680, 1215, 375, "&Cancel");
  }

  // Widens every control with this name to the given width in twips, leaving its left edge where
  // it is. A name that matches nothing changes nothing.
  void Widen(const char* name, Single width) {
    for (const auto& control : c_) {
      if (control->Name() == QLatin1String(name)) control->SetWidth(width);
    }
  }

 private:
  // Place for the control types that have a caption, always storing into this form's own list.
  // Text boxes and list boxes go through Place directly.
  template <typename T>
  T& Captioned(Container& parent, const char* name, Single left, Single top, Single width, Single height,
               const char* caption) {
    T& control = Place<T>(c_, parent, name, left, top, width, height);
    control.SetCaption(QString::fromUtf8(caption));
    return control;
  }
  // For longer texts: with word wrap on, the lines break at the label's width and the designed
  // height decides whether they fit.
  void Wrapped(Container& parent, const char* name, Single left, Single top, Single width, Single height,
               const char* caption) {
    Captioned<Label>(parent, name, left, top, width, height, caption).SetWordWrap(True);
  }

  // Owns the controls of the dialog at every depth. As a member of the derived class it is
  // destroyed before the Form base, so the controls go while the form still stands.
  std::vector<std::unique_ptr<Control>> c_;
};

// Two texts are wider than the designed controls even in the metric-compatible font: the window
// that shows them widens those two controls.
TEST_F(DesignedLayoutTest, SettingsDialogTextsFitTheirControls) {
  SettingsLikeForm settings;
  std::vector<std::string> clipped;
  for (const auto& found : FindClippedTexts(settings)) clipped.push_back(found.name.toStdString());
  // The test names the exact two that are clipped, so it also fails when a font change makes
  // another text too wide or lets one of these fit.
  EXPECT_THAT(clipped, ::testing::UnorderedElementsAre("Settings/Tabs/Tab/HSpanFrame/RightMon",
                                                       "Settings/FeedAddrInfo"));
  // Adds 135 twips to the designed 1245, which is 9 pixels at 15 twips each. The link below gains
  // 75 twips, or 5 pixels, and then ends at 150 + 3675 = 3825, well before the OK button at 5040.
  settings.Widen("RightMon", 1380);
  settings.Widen("FeedAddrInfo", 3675);
  EXPECT_THAT(FindClippedTexts(settings), IsEmpty());
}

// The main window's toolbar: a frame of graphical buttons and check boxes with pictures and no
// captions, and a view's settings button whose caption is a Marlett glyph.
class ToolbarLikeForm : public Form {
 public:
  ToolbarLikeForm() : Form(QStringLiteral("Main")) {
    SetCaption(QStringLiteral("Kestrin Rovovez"));
    SetBorderStyle(kBorderFixedSingle);
    SetScaleWidth(6000);
    SetScaleHeight(5000);
    // The buttons are 315 twips high, 21 pixels at 15 twips each, so a picture of 16 pixels leaves
    // 5 for the bevels.
    QPixmap picture16(16, 16);
    picture16.fill(Qt::darkBlue);
    QPixmap picture13(13, 13);
    picture13.fill(Qt::darkGreen);
    auto& frame = Place<Frame>(c_, *this, "ButtonFrame", 0, 0, 3750, 630);
    frame.SetCaption(QStringLiteral("Options"));
    frame.SetFont(DesignFont("Microsoft Sans Serif", 8.25));
    Place<CommandButton>(c_, frame, "SettingsButton", 120, 210, 315, 315, kGraphicalStyle)
        .SetPicture(StdPicture::FromBitmap(picture16));
    // Three buttons under one name, 360 twips apart and 330 wide, which leaves a gap of 30 twips,
    // or 2 pixels, between them.
    for (Single left : {525, 885, 1245}) {
      Place<CommandButton>(c_, frame, "ZoomButton", left, 210, 330, 315, kGraphicalStyle)
          .SetPicture(StdPicture::FromBitmap(picture13));
    }
    Place<CheckBox>(c_, frame, "QuadViewEnable", 1665, 210, 330, 315, kGraphicalStyle)
        .SetPicture(StdPicture::FromIcon(QIcon(picture16)));
    Place<CheckBox>(c_, frame, "Check1", 2010, 210, 330, 315, kGraphicalStyle)
        .SetPicture(StdPicture::FromIcon(QIcon(picture16)));
    Place<CommandButton>(c_, frame, "HelpButton", 2445, 210, 330, 315, kGraphicalStyle)
        .SetPicture(StdPicture::FromIcon(QIcon(picture16)));
    auto& audio = Place<CheckBox>(c_, frame, "EnableAudio", 2880, 210, 330, 315, kGraphicalStyle);
    audio.SetPicture(StdPicture::FromBitmap(picture16));
    // Hidden after it is placed, but it still belongs to the layout being checked.
    audio.SetVisible(False);
    auto& view = Place<CommandButton>(c_, *this, "ViewSettingsButton", 4000, 700, 255, 240);
    view.SetCaption(QStringLiteral("6"));
    // The glyph has to be measured in this font and not in the form's own, because the button is
    // just 255 by 240 twips: 17 by 16 pixels at 15 twips each.
    view.SetFont(DesignFont("Marlett", 9.75));
  }

 private:
  std::vector<std::unique_ptr<Control>> c_;
};

TEST_F(DesignedLayoutTest, MainToolbarTextsFitTheirControls) {
  ToolbarLikeForm main;
  // Unlike the settings dialog, this window must pass at its designed sizes, with no control
  // widened first.
  EXPECT_THAT(FindClippedTexts(main), IsEmpty());
}

}  // namespace
}  // namespace forms
