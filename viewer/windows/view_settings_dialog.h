#pragma once
// "Feed List for This View": edits one view's feed list and its time between updates on a working
// copy. OK is the only step that writes them back into the state record; the caller then applies them
// to the running feed. Cancel and the close button change nothing.

#include <vector>

#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "viewer/state/common.h"

namespace viewer {

class Main;

// Loads the view feed-list dialog anew for `view`, shows it modal and unloads it.
void RunViewSettingsDialog(Main& main, int view);

// The grab intervals the dialog offers, in milliseconds, in list order ("Fastest" to "Slowest").
inline constexpr std::array<forms::Integer, 5> kViewIntervalChoices{0, 10, 200, 1000, 20000};

class ViewSettingsDialog : public forms::Form {
 public:
  // `configView` is the main window's ConfigView, which names the view to edit when the dialog loads.
  explicit ViewSettingsDialog(const forms::Integer& configView);

  forms::Integer View = 0;

  forms::Label Label1;
  forms::Label Label2;
  forms::Frame Frame1;
  forms::ListBox FeedsToRovovez;
  forms::CommandButton AddFeedToViewList;
  forms::CommandButton RemoveFeedFromViewList;
  forms::Frame Frame2;
  forms::ListBox FeedSourceList;
  forms::Frame Frame4;
  forms::Label Label3;
  forms::ComboBox SpeedOption;
  forms::CommandButton Command2;
  forms::CommandButton Command1;

 protected:
  void OnLoad() override;

 private:
  void AddFeedToViewList_Click();
  void FeedsToRovovez_Click();
  void RemoveFeedFromViewList_Click();
  void Command2_Click();
  void Command1_Click();

  const forms::Integer& configView_;
  std::vector<FeedEntry> WorkingFeeds{1};  // elements 1 to WorkingCount are used
  forms::Integer WorkingCount = 0;
};

}  // namespace viewer
