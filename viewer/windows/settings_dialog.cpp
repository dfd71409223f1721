/*
 * Builds and runs the modal settings dialog, which edits the shared `common` state on two pages,
 * General and Camera Feeds. `OnLoad` copies `common` into the controls, and `OKButton_Click`
 * checks them, copies them back, hands changed addresses to the multiplexer and calls the save
 * callback. The Save and Delete buttons of the feed page work on `common.Feeds` directly, keeping
 * that array and the rows of `FeedBox` in step. Array entries count from 1 and rows from 0, so
 * each handler converts between the two. Three flags carry state between handlers:
 * `SelectedFeedName`, `FeedURLEdited` and `PassChanged`.
 */
#include "viewer/windows/settings_dialog.h"

#include <limits>
#include <memory>

#include "platform/forms/colors.h"
#include "platform/forms/keys.h"
#include "platform/forms/services/html_help.h"
#include "platform/forms/services/msgbox.h"
#include "viewer/state/common.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/acquire_dialog.h"
#include "viewer/windows/feed_source.h"
#include "viewer/windows/help_window.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/design.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

constexpr const char* kTitle = "Kestrin Rovovez";
constexpr forms::Integer kF1Key = 112;  // virtual-key code
// Page numbers serve both as tab positions in `Tabs` and as indexes into the control array `Tab`,
// so the two must stay aligned.
constexpr forms::Integer kGeneralPage = 0;
constexpr forms::Integer kFeedsPage = 1;
// The settings file keeps two letters per password character in older versions' form; the dialog keeps
// passwords to what those files could hold.
constexpr int kMaxPasswordCharacters = 63;
// What the password boxes show while a password is set: never the password, nor its length.
const QString kPasswordMask = QStringLiteral("********");

// Check boxes hold 1 or 0 and are read back by comparing with 1; the option buttons of the
// half-span group hold a `forms::Boolean` instead and are set with `True` directly.
forms::Integer CheckValue(bool on) { return on ? 1 : 0; }

}  // namespace

// `Load` has to come before `SetTab`, because `OnLoad` itself selects the General page and would
// undo an earlier choice. `AppLoaded` is read once, as the dialog opens. The callback holds `main`
// by reference, which lasts long enough because the dialog is a local of this call.
void RunSettingsDialog(Main& main, forms::Integer page) {
  SettingsDialog dialog(main.FeedMultiplexer, main.AppLoaded != False, [&main] { main.SaveTheSettings(); });
  dialog.Load();
  if (page != kGeneralPage) dialog.Tabs.SetTab(page);
  dialog.Show(forms::kModal);
  // OK and Cancel unload the dialog themselves; this covers a return from `Show` that leaves it
  // still loaded.
  if (dialog.IsLoaded()) dialog.Unload();
}

// C++ initialises members in the order of their declaration, whatever the order of this list.
// `Tabs` and `Tab` must therefore be declared before the frames, whose `Page()` calls already use
// them to make the pages during construction.
SettingsDialog::SettingsDialog(IMultiplexer* multiplexer, bool appLoaded, std::function<void()> saveSettings)
    : forms::Form(QStringLiteral("Settings")),
      TitleLabel(*this, QStringLiteral("TitleLabel")),
      DescriptionLabel(*this, QStringLiteral("DescriptionLabel")),
      Tabs(*this, QStringLiteral("Tabs"), 2),
      Tab([this] {
        auto page = std::make_unique<forms::PictureBox>(Tabs, QStringLiteral("Tab"));
        page->SetBorderStyle(0);
        // A page is only the holder of its controls: a Tab stop there would show no focus at all.
        page->SetTabStop(False);
        return page;
      }),
      Frame2(Page(kGeneralPage), QStringLiteral("Frame2")),
      FullScreenCheck(Frame2, QStringLiteral("FullScreenCheck")),
      AspectCheck(Frame2, QStringLiteral("AspectCheck")),
      HalfSpan(Frame2, QStringLiteral("HalfSpan")),
      Frame1(Page(kGeneralPage), QStringLiteral("Frame1")),
      Label7(Frame1, QStringLiteral("Label7")),
      NumberBox2(Frame1, QStringLiteral("NumberBox2")),
      Frame4(Page(kGeneralPage), QStringLiteral("Frame4")),
      Check1(Frame4, QStringLiteral("Check1")),
      Label4(Frame4, QStringLiteral("Label4")),
      Text1(Frame4, QStringLiteral("Text1")),
      Label6(Frame4, QStringLiteral("Label6")),
      Text2(Frame4, QStringLiteral("Text2")),
      HSpanFrame(Page(kGeneralPage), QStringLiteral("HSpanFrame")),
      LeftMon(HSpanFrame, QStringLiteral("LeftMon")),
      RightMon(HSpanFrame, QStringLiteral("RightMon")),
      TopMon(HSpanFrame, QStringLiteral("TopMon")),
      BottomMon(HSpanFrame, QStringLiteral("BottomMon")),
      Label5(Page(kGeneralPage), QStringLiteral("Label5")),
      Label3(Page(kFeedsPage), QStringLiteral("Label3")),
      Label1(Page(kFeedsPage), QStringLiteral("Label1")),
      Frame3(Page(kFeedsPage), QStringLiteral("Frame3")),
      FeedBox(Frame3, QStringLiteral("FeedBox")),
      FeedInfo(Page(kFeedsPage), QStringLiteral("FeedInfo")),
      FeedNameP(FeedInfo, QStringLiteral("FeedNameP")),
      FeedName(FeedInfo, QStringLiteral("FeedName")),
      FeedURLP(FeedInfo, QStringLiteral("FeedURLP")),
      FeedURL(FeedInfo, QStringLiteral("FeedURL")),
      SaveFeed(FeedInfo, QStringLiteral("SaveFeed")),
      DeleteFeed(FeedInfo, QStringLiteral("DeleteFeed")),
      Command1(Page(kFeedsPage), QStringLiteral("Command1")),
      Label2(Page(kFeedsPage), QStringLiteral("Label2")),
      FeedAddrInfo(*this, QStringLiteral("FeedAddrInfo")),
      OKButton(*this, QStringLiteral("OKButton")),
      CancelButton(*this, QStringLiteral("CancelButton")),
      multiplexer_(multiplexer),
      appLoaded_(appLoaded),
      saveSettings_(std::move(saveSettings)) {
  SetCaption(QStringLiteral("Kestrin Rovovez - Settings"));
  SetBorderStyle(forms::kBorderFixedDialog);
  SetMinButton(False);
  SetMaxButton(False);
  SetShowInTaskbar(False);
  SetStartUpPosition(forms::kStartCenterScreen);
  SetKeyPreview(True);  // F1 opens the help from anywhere in the dialog
  SetFont(DesignFont("MS Sans Serif", 8));
  SetScaleWidth(7695);
  SetScaleHeight(5175);

  TitleLabel.SetCaption(QStringLiteral("Kestrin Rovovez settings"));
  TitleLabel.SetFont(DesignFont("MS Sans Serif", 12, true));
  Place(TitleLabel, 0, 120, 120, 3255, 375);
  DescriptionLabel.SetCaption(QStringLiteral(
      "This section allows you to change the programs settings. The settings are divided in to three catagories, "
      "General settings, Camera Feeds, and Recording settings."));
  DescriptionLabel.SetWordWrap(True);
  Place(DescriptionLabel, 1, 120, 480, 7455, 495);
  Tabs.SetTabCaption(kGeneralPage, QStringLiteral("General"));
  Tabs.SetTabCaption(kFeedsPage, QStringLiteral("Camera Feeds"));
  Place(Tabs, 2, 120, 960, 7455, 3615);
  Place(Tab(kGeneralPage), 3, 105, 390, 7215, 3135);
  Frame2.SetCaption(QStringLiteral("General"));
  Place(Frame2, 4, 120, 0, 3375, 1020);
  FullScreenCheck.SetCaption(QStringLiteral("Full&screen on startup"));
  Place(FullScreenCheck, 5, 135, 210, 3075, 255);
  AspectCheck.SetCaption(QStringLiteral("&Maintain Aspect Ratio"));
  Place(AspectCheck, 6, 135, 465, 2055, 255);
  HalfSpan.SetCaption(QStringLiteral("&Use half of desktop span"));
  Place(HalfSpan, 43, 135, 750, 2220, 210);
  Frame1.SetCaption(QStringLiteral("Feed Cycling"));
  Place(Frame1, 11, 3600, 0, 3495, 1020);
  Label7.SetCaption(QStringLiteral("Change feed every"));
  Place(Label7, 14, 120, 330, 1455, 255);
  NumberBox2.Load(nullptr);
  // OK stores the box's value in `common.CycleInterval` with no range check of its own, so these
  // limits are the bounds of the cycling interval: 1 to 60 seconds.
  NumberBox2.SetMax(60);
  NumberBox2.SetMin(1);
  NumberBox2.SetValue(1);
  NumberBox2.SetSuffix(QStringLiteral("s"));
  Place(NumberBox2, 7, 1560, 330, 855, 315);
  Frame4.SetCaption(QStringLiteral("Security Option"));
  Place(Frame4, 37, 120, 1185, 3345, 1275);
  Check1.SetCaption(QStringLiteral("Password required to adjust settings"));
  Place(Check1, 38, 135, 225, 3120, 240);
  Label4.SetCaption(QStringLiteral("Password:"));
  Place(Label4, 39, 135, 600, 1185, 225);
  Text1.SetPasswordChar(QStringLiteral("*"));
  Place(Text1, 41, 1035, 555, 2160, 285);
  Label6.SetCaption(QStringLiteral("Confirm:"));
  Place(Label6, 40, 135, 930, 975, 210);
  Text2.SetPasswordChar(QStringLiteral("*"));
  Place(Text2, 42, 1035, 885, 2160, 285);
  HSpanFrame.SetCaption(QStringLiteral("Half-Desktop-Span mode"));
  Place(HSpanFrame, 44, 3600, 1185, 3510, 1275);
  LeftMon.SetCaption(QStringLiteral("Left Rovovez"));
  Place(LeftMon, 45, 150, 270, 1500, 210);
  RightMon.SetCaption(QStringLiteral("Right Rovovez"));
  Place(RightMon, 46, 150, 510, 1380, 195);  // widened from 1245 so that the caption fits its font
  TopMon.SetCaption(QStringLiteral("Top Rovovez"));
  Place(TopMon, 47, 150, 735, 1455, 225);
  BottomMon.SetCaption(QStringLiteral("Bottom Rovovez"));
  Place(BottomMon, 48, 150, 945, 1890, 285);
  Label5.SetCaption(QStringLiteral(
      "The general configuration settings for Kestrin Rovovez are displayed here. Further help can be obtained at "
      "any time by pressing the F1 key, or by clicking the help button on the main window."));
  Label5.SetWordWrap(True);
  Place(Label5, 19, 120, 2685, 6975, 495);
  Place(Tab(kFeedsPage), 20, 105, 405, 7215, 3135);
  // `Tabs_Click` only swaps pages when the tab changes, so the starting state is set by hand:
  // General visible, this page hidden.
  Tab(kFeedsPage).SetVisible(False);
  Label3.SetCaption(QStringLiteral(
      "Here you can edit the master list of feeds to monitor. Click \"Save\" to save the details of the feed being "
      "edited, or to create a new feed with the details below. Click on \"Delete\" to remove the feed from the "
      "list."));
  Label3.SetWordWrap(True);
  Place(Label3, 34, 30, 30, 5115, 630);
  Label1.SetCaption(QStringLiteral(
      "Note: Clicking \"Save\" with a feed name the same as an existing feed will overwrite the existing feed."));
  Label1.SetWordWrap(True);
  Place(Label1, 35, 30, 720, 5055, 435);
  Frame3.SetCaption(QStringLiteral("Master Feed List"));
  Place(Frame3, 21, 5280, 60, 1920, 2625);
  FeedBox.SetToolTipText(QStringLiteral("Master Feed List"));
  Place(FeedBox, 22, 165, 255, 1575, 2205);
  FeedInfo.SetCaption(QStringLiteral("Feed Information"));
  Place(FeedInfo, 23, 30, 1200, 4845, 1470);
  FeedNameP.SetCaption(QStringLiteral("Feed Name:"));
  Place(FeedNameP, 32, 135, 360, 945, 225);
  FeedName.SetText(QStringLiteral("New Feed"));
  FeedName.SetToolTipText(QStringLiteral("Name of the new feed"));
  Place(FeedName, 24, 1095, 330, 3630, 285);
  FeedURLP.SetCaption(QStringLiteral("Feed URL:"));
  Place(FeedURLP, 33, 135, 810, 885, 225);
  FeedURL.SetToolTipText(QStringLiteral("Feed Address"));
  Place(FeedURL, 25, 1110, 735, 3645, 285);
  SaveFeed.SetCaption(QStringLiteral("Save "));
  SaveFeed.SetToolTipText(QStringLiteral("Save details for this feed"));
  // The address box starts empty, so there is nothing to save yet; the Change handlers enable the
  // button once both boxes hold text.
  SaveFeed.SetEnabled(False);
  Place(SaveFeed, 27, 2955, 1095, 825, 300);
  DeleteFeed.SetCaption(QStringLiteral("Delete"));
  DeleteFeed.SetToolTipText(QStringLiteral("Delete this feed"));
  Place(DeleteFeed, 26, 3930, 1095, 795, 300);
  Command1.SetCaption(QStringLiteral("Acquire..."));
  Place(Command1, 28, 45, 2775, 1185, 300);
  Label2.SetCaption(QStringLiteral("Click \"Acquire\" to retrieve the feed list from an Kestrin feed source."));
  Place(Label2, 36, 1335, 2820, 5640, 255);
  FeedAddrInfo.SetCaption(QStringLiteral("Click here for more information on feed addresses"));
  FeedAddrInfo.SetForeColor(forms::RGB(0, 0, 255));
  FeedAddrInfo.SetFont(DesignFont("MS Sans Serif", 8, false, true));
  FeedAddrInfo.SetMousePointer(forms::kHandPointer);
  Place(FeedAddrInfo, 29, 150, 4770, 3675, 270);  // widened from 3600 to fit its caption
  OKButton.SetCaption(QStringLiteral("&OK"));
  OKButton.SetDefault(True);
  Place(OKButton, 30, 5040, 4680, 1215, 375);
  CancelButton.SetCaption(QStringLiteral("&Cancel"));
  CancelButton.SetCancel(True);
  Place(CancelButton, 31, 6360, 4680, 1215, 375);

  // Handlers are attached only after the controls have their first values. Otherwise setting the
  // name box to "New Feed" could run `FeedName_Change`, which would replace the plain "Feed
  // Information" caption before the dialog is even loaded.
  Check1.Click = [this] { Check1_Click(); };
  // Each password box has its own cleared flag, so emptying one leaves the other's first click
  // still to come; both share `PassChanged`.
  Text1.MouseDown = [this](forms::Integer&, forms::Integer&, forms::Single&, forms::Single&) {
    PasswordBox_Click(Text1, Password1Cleared);
  };
  Text2.MouseDown = [this](forms::Integer&, forms::Integer&, forms::Single&, forms::Single&) {
    PasswordBox_Click(Text2, Password2Cleared);
  };
  HalfSpan.Click = [this] { HalfSpan_Click(); };
  Tabs.Click = [this](forms::Integer& previousTab) { Tabs_Click(previousTab); };
  FeedAddrInfo.Click = [this] { FeedAddrInfo_Click(); };
  FeedBox.Click = [this] { FeedBox_Click(); };
  FeedName.Change = [this] { FeedName_Change(); };
  FeedURL.Change = [this] { FeedURL_Change(); };
  SaveFeed.Click = [this] { SaveFeed_Click(); };
  DeleteFeed.Click = [this] { DeleteFeed_Click(); };
  Command1.Click = [this] { Command1_Click(); };
  OKButton.Click = [this] { OKButton_Click(); };
  CancelButton.Click = [this] { CancelButton_Click(); };
}

// Makes a page on the first request and returns that same one afterwards. The constructor calls it
// for many controls in turn, so whichever comes first creates the page.
forms::PictureBox& SettingsDialog::Page(forms::Integer index) {
  return Tab.Exists(index) ? Tab(index) : Tab.LoadDesign(index);
}

// Fills the controls from `common`. The edit flags are reset after the controls they describe are
// filled, so that filling them does not count as an edit by the user.
void SettingsDialog::OnLoad() {
  NumberBox2.SetValue(common.CycleInterval);
  RefillFeedBox();
  UpdateFeedButtons();
  Tabs.SetTab(kGeneralPage);
  // `UpdateFeedButtons` has just enabled Save when the list has rows, but no feed is selected yet,
  // so Save is turned off again; only its setting for Delete lasts.
  SaveFeed.SetEnabled(False);
  SelectedFeedName.clear();
  // One box stands for the option of all views: it shows view 1's value, and OK writes the box's
  // value to each view. Views that differed before are the same after OK.
  AspectCheck.SetValue(CheckValue(common.MaintainAspect[1]));
  HalfSpan.SetValue(CheckValue(common.HalfSpanEnabled));
  // A side outside 0 to 3 selects no button, and OK then leaves `HalfSpanSide` as it is unless the
  // user picks one.
  switch (common.HalfSpanSide) {
    case 0: LeftMon.SetValue(True); break;
    case 1: RightMon.SetValue(True); break;
    case 2: TopMon.SetValue(True); break;
    case 3: BottomMon.SetValue(True); break;
    default: break;
  }
  // Called directly so that the side buttons match the box even if `SetValue` raised no Click, as
  // when the value did not change. `Check1_Click` is called below for the same reason.
  HalfSpan_Click();
  FullScreenCheck.SetValue(CheckValue(common.FullScreenOnStartup));
  FeedAddrInfo.SetVisible(Tabs.Tab() == kFeedsPage ? True : False);
  FeedURLEdited = False;
  Password1Cleared = False;
  Password2Cleared = False;
  Check1.SetValue(CheckValue(common.PasswordRequired));
  Check1_Click();
  // The mask has eight characters whether the password has 3 or 30, and the boxes stay empty when
  // none is set.
  const QString shown = PasswordIsSet(common) ? kPasswordMask : QString();
  Text1.SetText(shown);
  Text2.SetText(shown);
  // Must be False once the boxes are filled: with it True, an OK on untouched boxes would store
  // the mask "********" as the new password.
  PassChanged = False;
}

// F1 opens the help topic that belongs to the page in front. The key code is passed by reference
// and set to 0 to mark the key as used.
void SettingsDialog::OnKeyDown(forms::Integer& keyCode, forms::Integer&) {
  if (keyCode != kF1Key) return;
  keyCode = 0;
  const QString page = Tabs.Tab() == kFeedsPage ? QStringLiteral("/addrs.html") : QStringLiteral("/start.html");
  forms::HtmlHelp(Window(), HelpTopic(page).toStdString(), forms::HH_DISPLAY_TOPIC, 0);
}

// The boxes and their labels are enabled only while a password is required. Disabling leaves their
// text alone, so clearing the check and setting it again loses nothing typed.
void SettingsDialog::Check1_Click() {
  common.PasswordRequired = Check1.Value() == 1;
  const forms::Boolean on = common.PasswordRequired ? True : False;
  Text1.SetEnabled(on);
  Text2.SetEnabled(on);
  Label4.SetEnabled(on);
  Label6.SetEnabled(on);
}

// Only a mouse click empties a box, and only the first since the dialog was loaded (or an OK found the
// password required); a box reached with the keyboard keeps its text.
void SettingsDialog::PasswordBox_Click(forms::TextBox& box, forms::Boolean& cleared) {
  if (cleared == False) box.SetText(QString());
  cleared = True;
  PassChanged = True;
}

void SettingsDialog::HalfSpan_Click() {
  const forms::Boolean on = HalfSpan.Value() == 1 ? True : False;
  // The frame is disabled along with its four buttons. Their values are not touched, so the chosen
  // side is still there when the option is turned on again.
  for (forms::Control* side : std::initializer_list<forms::Control*>{&LeftMon, &RightMon, &TopMon, &BottomMon,
                                                                       &HSpanFrame}) {
    side->SetEnabled(on);
  }
}

void SettingsDialog::Tabs_Click(forms::Integer previousTab) {
  // When this runs, `Tabs.Tab()` is already the new page. Hiding comes before showing, so that if
  // both numbers are the same the page still ends up visible.
  Tab(previousTab).SetVisible(False);
  Tab(Tabs.Tab()).SetVisible(True);
  // The link sits on the dialog itself, not on a page, so it has to be shown and hidden
  // separately.
  FeedAddrInfo.SetVisible(Tabs.Tab() == kFeedsPage ? True : False);
}

void SettingsDialog::FeedAddrInfo_Click() {
  forms::HtmlHelp(Window(), HelpTopic(QStringLiteral("/addrs.html")).toStdString(), forms::HH_DISPLAY_TOPIC, 0);
}

void SettingsDialog::FeedBox_Click() {
  // Row 2 is `Feeds[3]`; with no row selected the list index is -1, which gives 0 and is turned
  // away by the next line.
  const int i = FeedBox.ListIndex() + 1;
  if (i < 1 || i > common.FeedCount) return;
  FeedName.SetText(common.Feeds[i].Name);
  FeedURL.SetText(common.Feeds[i].URL);
  SaveFeed.SetEnabled(True);
  FeedInfo.SetCaption(QStringLiteral("Feed Information for '") + FeedName.Text() + QLatin1Char('\''));
  // Remembers which feed the boxes were filled from. `SaveFeed_Click` compares the typed name with
  // it to tell a change to this feed from a new one.
  SelectedFeedName = FeedName.Text();
  // Reset last, since a Change raised by filling the address box above would have set it.
  FeedURLEdited = False;
}

// Save needs both a name and an address. The texts are not trimmed, so a single space counts as
// filled.
bool SettingsDialog::BothFeedBoxesFilled() const { return !FeedName.Text().isEmpty() && !FeedURL.Text().isEmpty(); }

void SettingsDialog::FeedName_Change() {
  SaveFeed.SetEnabled(BothFeedBoxesFilled() ? True : False);
  if (FeedName.Text() != SelectedFeedName) {
    FeedInfo.SetCaption(QStringLiteral("Feed Information for '") + FeedName.Text() + QLatin1Char('\''));
  }
}

void SettingsDialog::FeedURL_Change() {
  SaveFeed.SetEnabled(BothFeedBoxesFilled() ? True : False);
  // Any change of the box sets this, including one made by code, so handlers that fill the box
  // themselves clear the flag afterwards.
  FeedURLEdited = True;
}

// A name or address the settings file could not keep whole is refused here, where it was typed.
bool SettingsDialog::EditedFeedFits() {
  // Checks the boxes in this order and reports only the first text that does not fit.
  const std::pair<QString, QString> fields[] = {{QStringLiteral("The feed name"), FeedName.Text()},
                                                {QStringLiteral("The feed URL"), FeedURL.Text()}};
  for (const auto& [what, text] : fields) {
    if (!FitsSettingsRecord(text)) {
      forms::MsgBox(TextTooLongMessage(what, text).toStdString(), forms::vbOKOnly | forms::vbExclamation, kTitle);
      return false;
    }
  }
  return true;
}

// Stores the two boxes as a feed, either over the feed of that name or as a new one. The result
// matters to `OKButton_Click`, which stays open on false; the button's own Click ignores it.
bool SettingsDialog::SaveFeed_Click() {
  // An address typed without a scheme gets "http://"; one of the secure scheme keeps it, since such
  // feeds are fetched over TLS.
  const QString scheme = FeedURL.Text().left(8).toLower();
  if (!scheme.startsWith(QStringLiteral("http://")) && scheme != QStringLiteral("https://")) {
    FeedURL.SetText(QStringLiteral("http://") + FeedURL.Text());
  }
  // Only the file name is exchanged and the query stays: "index.htm?feed=3" becomes
  // "image.jpg?feed=3".
  if (FeedURL.Text().toLower().contains(QStringLiteral("index.htm?feed="))) {
    FeedURL.SetText(FeedURL.Text().toLower().replace(QStringLiteral("index.htm"), QStringLiteral("image.jpg")));
  }
  if (!EditedFeedFits()) return false;
  // Looks for a feed of the typed name, ignoring case. Selecting its row can run `FeedBox_Click`,
  // which loads the stored name and address over the typed ones, so both are kept aside and put
  // back. Setting `SelectedFeedName` then makes the test below see a known name, and that feed is
  // overwritten.
  for (int i = 1; i <= common.FeedCount; ++i) {
    if (common.Feeds[i].Name.toLower() == FeedName.Text().toLower()) {
      const QString name = FeedName.Text();
      const QString url = FeedURL.Text();
      FeedBox.SetListIndex(static_cast<forms::Integer>(i - 1));
      FeedName.SetText(name);
      FeedURL.SetText(url);
      SelectedFeedName = name;
    }
  }
  // A new name adds a feed. So does a name that no feed has while nothing is selected (the feed it
  // named was deleted, or the name box was emptied in a fresh editor): only a feed of that name, or the
  // one selected, is ever overwritten, never the first feed by default.
  const bool nameIsNew = FeedName.Text().toLower() != SelectedFeedName.toLower();
  // With "Yard" selected and "Gate" typed, a name no feed has, "Gate" is added and "Yard" stays as
  // it was.
  if (nameIsNew || FeedBox.ListIndex() < 0) {
    AddNewFeed();
    SelectedFeedName = FeedName.Text();
  }
  // By now a row is selected, either the matching feed, the one just added or the one being
  // edited. The row's text is rewritten as well because the name may differ in case: typing "Gate"
  // over "gate" renames the row.
  const int target = FeedBox.ListIndex() + 1;
  common.Feeds[target].Name = FeedName.Text();
  common.Feeds[target].URL = FeedURL.Text();
  FeedBox.SetList(static_cast<forms::Integer>(target - 1), FeedName.Text());
  FeedURLEdited = False;
  return true;
}

void SettingsDialog::AddNewFeed() {
  // The count is a `forms::Integer`; at its largest value the cast below could not hold one more,
  // so the error is raised before anything changes.
  if (common.FeedCount == std::numeric_limits<forms::Integer>::max()) forms::RaiseOverflow();
  common.FeedCount = static_cast<forms::Integer>(common.FeedCount + 1);
  // One element more than the count, because feeds are numbered from 1: a third feed needs size 4
  // and goes into `Feeds[3]`.
  common.Feeds.resize(common.FeedCount + 1);
  common.Feeds[common.FeedCount] = FeedEntry{FeedName.Text(), FeedURL.Text(), 0};
  FeedBox.AddItem(FeedName.Text());
  SaveFeed.SetEnabled(True);
  DeleteFeed.SetEnabled(True);
  // Selecting the row comes last: `FeedBox_Click` reads `Feeds` at that position and gives up when
  // it lies beyond `FeedCount`, so count, entry and row must all exist first.
  FeedBox.SetListIndex(static_cast<forms::Integer>(common.FeedCount - 1));
}

void SettingsDialog::DeleteFeed_Click() {
  if (FeedBox.ListIndex() < 0) return;
  const std::string question =
      "Are you sure you want to remove the feed \"" + FeedName.Text().toStdString() + "\" ?";
  if (forms::MsgBox(question, forms::vbYesNo | forms::vbExclamation, kTitle) == forms::vbNo) return;
  int k = FeedBox.ListIndex() + 1;
  // Closes the gap by moving later feeds down one. Deleting feed 2 of 4 moves 3 to 2 and 4 to 3;
  // the count becomes 3 and the array shrinks to size 4.
  for (int i = k; i < common.FeedCount; ++i) common.Feeds[i] = common.Feeds[i + 1];
  FeedBox.RemoveItem(static_cast<forms::Integer>(k - 1));
  common.FeedCount = static_cast<forms::Integer>(common.FeedCount - 1);
  if (common.FeedCount == 0) {
    DeleteFeed.SetEnabled(False);
    // Element 0 remains even with no feeds, which keeps the array one longer than the count.
    common.Feeds.resize(1);
    return;
  }
  common.Feeds.resize(common.FeedCount + 1);
  // The feed that moved into the gap is selected next. After deleting the last one, say 4 of 4,
  // `k` is lowered to 3 so that the new last feed is selected.
  k = std::min<int>(k, common.FeedCount);
  FeedBox.SetListIndex(static_cast<forms::Integer>(k - 1));
}

void SettingsDialog::Command1_Click() {
  // The question warns that acquiring loses the edit: Yes proceeds without saving it, No stays with the
  // edit in the boxes and acquires nothing.
  if (FeedURLEdited != False) {
    const auto answer = forms::MsgBox(
        "You have edited the feed data, but not saved it. Using the acquire feature will lose that edited data. "
        "Proceed?",
        forms::vbYesNo | forms::vbQuestion, kTitle);
    if (answer != forms::vbYes) return;
  }
  static AcquireDialog* acquire = nullptr;  // loaded once, then only hidden: it keeps its entries for the run
  if (!acquire) acquire = new AcquireDialog;
  acquire->Show(forms::kModal);
  // The modal `Show` returns once the acquire dialog is gone, and the master list may have changed
  // meanwhile, so the rows are rebuilt from `common.Feeds`.
  RefillFeedBox();
  DeleteFeed.SetEnabled(common.FeedCount > 0 ? True : False);
  if (common.FeedCount > 0) FeedBox.SetListIndex(0);
  // Selecting the first row fills the address box, which must not count as an unsaved edit.
  FeedURLEdited = False;
}

void SettingsDialog::OKButton_Click() {
  common.PasswordRequired = Check1.Value() == 1;
  if (common.PasswordRequired) {
    Password1Cleared = False;
    Password2Cleared = False;
    // Compared even when no password was typed: two untouched boxes hold the same mask and pass.
    // If one box was clicked and emptied while the other still shows the mask, the check stops
    // here.
    if (Text1.Text() != Text2.Text()) {
      forms::MsgBox("Passwords do not match. Please check that both password fields are the same and try again.",
                    forms::vbOKOnly | forms::vbExclamation, kTitle);
      return;
    }
    // Exactly 63 characters pass and 64 are refused. An unchanged password is not measured, since
    // the box then holds the mask.
    if (PassChanged != False && Text1.Text().size() > kMaxPasswordCharacters) {
      forms::MsgBox("The password is " + std::to_string(Text1.Text().size()) +
                        " characters long; a password may have at most 63 characters.",
                    forms::vbOKOnly | forms::vbExclamation, kTitle);
      return;
    }
  }
  // A save that is refused keeps the dialog open with the edit in place, and nothing is applied yet
  // (the new password included), so that Cancel still leaves everything as it was.
  if (FeedURLEdited != False && SaveFeed.Enabled() != False) {
    if (forms::MsgBox("You have edited the feed URL but not saved it. Save now?", forms::vbYesNo | forms::vbQuestion,
                      kTitle) == forms::vbYes &&
        !SaveFeed_Click()) {
      return;
    }
  }
  // The last step that can refuse, so everything after it runs through to the end. `PassChanged`
  // keeps the mask from being stored as a password.
  if (common.PasswordRequired && PassChanged != False && !SetSettingsPassword(common, Text1.Text())) {
    forms::MsgBox("The password could not be stored: the system has too little memory free.",
                  forms::vbOKOnly | forms::vbCritical, kTitle);
    return;
  }
  common.CycleInterval = static_cast<forms::Integer>(NumberBox2.Value());
  for (int v = 1; v <= kViewCount; ++v) common.MaintainAspect[v] = AspectCheck.Value() == 1;
  common.FullScreenOnStartup = FullScreenCheck.Value() == 1;
  common.HalfSpanEnabled = HalfSpan.Value() == 1;
  // The numbers are the sides `HalfSpanRect` takes: 0 left, 1 right, 2 top, 3 bottom. The side is
  // stored even while the option is off.
  if (LeftMon.Value() != False) common.HalfSpanSide = 0;
  else if (RightMon.Value() != False) common.HalfSpanSide = 1;
  else if (TopMon.Value() != False) common.HalfSpanSide = 2;
  else if (BottomMon.Value() != False) common.HalfSpanSide = 3;
  // Every view entry of a master feed's name takes the master's address; a view showing such an entry
  // is handed it again, changed or not (the multiplexer ignores a view without a slot).
  for (int m = 1; m <= common.FeedCount; ++m) {
    const QString key = common.Feeds[m].Name.toLower();
    for (int v = 1; v <= kViewCount; ++v) {
      for (int p = 1; p <= common.ViewFeedCount[v]; ++p) {
        FeedEntry& entry = common.ViewFeeds(v, p);
        if (entry.Name.toLower() != key) continue;
        entry.URL = common.Feeds[m].URL;
        // Only the entry at the view's current position is on show, so only that one is handed
        // over; the other entries just take the new address. Nothing is sent if the main window
        // had not finished loading when the dialog opened.
        if (appLoaded_ && multiplexer_ && p == common.CurrentPos[v]) {
          FeedSource source(entry.URL);
          multiplexer_->ChangeFeedSource(source.get(), common.ViewSlotID[v]);
        }
      }
    }
  }
  // Runs after every value has been written to `common`, so that the file gets all of them. The
  // callback returns no result, so the dialog closes whether or not the file could be written.
  if (saveSettings_) saveSettings_();
  Unload();
}

void SettingsDialog::CancelButton_Click() { Unload(); }

void SettingsDialog::UpdateFeedButtons() {
  const forms::Boolean any = FeedBox.ListCount() > 0 ? True : False;
  SaveFeed.SetEnabled(any);
  DeleteFeed.SetEnabled(any);
}

// Adds the rows in array order, which makes row r stand for `Feeds[r + 1]`. Every handler that
// converts an index relies on this, so the list must not be sorted or filtered on its own.
void SettingsDialog::RefillFeedBox() {
  FeedBox.Clear();
  for (int i = 1; i <= common.FeedCount; ++i) FeedBox.AddItem(common.Feeds[i].Name);
}

}  // namespace viewer
