#pragma once
// "Kestrin Rovovez - Settings": the global options on page "General" (full screen on start-up, aspect
// ratio, half-desktop span and its side, the cycling interval, the settings password) and the editor of
// the master feed list on page "Camera Feeds". Edits of the master list and the "password required"
// switch act on the state record at once and survive Cancel; the other options, the new password, the
// copying of master addresses into the view lists and running feeds, and the settings file wait for OK.

#include <QString>
#include <functional>

#include "interfaces/multiplexer.h"
#include "platform/forms/check_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/option_button.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/tabbed_dialog.h"
#include "platform/forms/text_box.h"
#include "viewer/controls/number_box.h"

namespace viewer {

class Main;

// Loads the Settings dialog anew, shows it modal on `page` of its tab control (0 for "General"), and
// unloads it.
void RunSettingsDialog(Main& main, forms::Integer page = 0);

class SettingsDialog : public forms::Form {
 public:
  // `multiplexer` takes the changed sources of the running feeds when `appLoaded` says they run;
  // `saveSettings` writes the settings file (and reports a failure) when OK is confirmed.
  SettingsDialog(IMultiplexer* multiplexer, bool appLoaded, std::function<void()> saveSettings);

  forms::Boolean PassChanged = forms::False;

  forms::Label TitleLabel;
  forms::Label DescriptionLabel;
  forms::TabbedDialog Tabs;
  forms::ControlArray<forms::PictureBox> Tab;  // 0 "General", 1 "Camera Feeds"
  forms::Frame Frame2;
  forms::CheckBox FullScreenCheck;
  forms::CheckBox AspectCheck;
  forms::CheckBox HalfSpan;
  forms::Frame Frame1;
  forms::Label Label7;
  NumberBox NumberBox2;
  forms::Frame Frame4;
  forms::CheckBox Check1;
  forms::Label Label4;
  forms::TextBox Text1;
  forms::Label Label6;
  forms::TextBox Text2;
  forms::Frame HSpanFrame;
  forms::OptionButton LeftMon;
  forms::OptionButton RightMon;
  forms::OptionButton TopMon;
  forms::OptionButton BottomMon;
  forms::Label Label5;
  forms::Label Label3;
  forms::Label Label1;
  forms::Frame Frame3;
  forms::ListBox FeedBox;
  forms::Frame FeedInfo;
  forms::Label FeedNameP;
  forms::TextBox FeedName;
  forms::Label FeedURLP;
  forms::TextBox FeedURL;
  forms::CommandButton SaveFeed;
  forms::CommandButton DeleteFeed;
  forms::CommandButton Command1;
  forms::Label Label2;
  forms::Label FeedAddrInfo;
  forms::CommandButton OKButton;
  forms::CommandButton CancelButton;

 protected:
  void OnLoad() override;
  void OnKeyDown(forms::Integer& keyCode, forms::Integer& shift) override;

 private:
  void Check1_Click();
  void PasswordBox_Click(forms::TextBox& box, forms::Boolean& cleared);
  void HalfSpan_Click();
  void Tabs_Click(forms::Integer previousTab);
  void FeedAddrInfo_Click();
  void FeedBox_Click();
  void FeedName_Change();
  void FeedURL_Change();
  // False when the edit was refused (too long for the settings file); it then stays in the boxes.
  bool SaveFeed_Click();
  void DeleteFeed_Click();
  void Command1_Click();
  void OKButton_Click();
  void CancelButton_Click();
  void UpdateFeedButtons();
  void AddNewFeed();
  void RefillFeedBox();
  bool BothFeedBoxesFilled() const;
  bool EditedFeedFits();

  forms::PictureBox& Page(forms::Integer index);

  IMultiplexer* multiplexer_;
  bool appLoaded_;
  std::function<void()> saveSettings_;
  QString SelectedFeedName;
  forms::Boolean FeedURLEdited = forms::False;
  forms::Boolean Password1Cleared = forms::False;
  forms::Boolean Password2Cleared = forms::False;
};

}  // namespace viewer
