/*
 * Edits one view's feeds and update interval on a private copy that reaches the shared state
 * record only through OK. Loading fills the master list, copies the view's feeds into WorkingFeeds
 * and selects the stored interval. Add and Remove then change WorkingFeeds and the left list box
 * together, so that list row r stands for element r + 1; the handlers rely on that match.
 */
#include "viewer/windows/view_settings_dialog.h"

#include <algorithm>
#include <limits>

#include "platform/forms/errors.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/design.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

}  // namespace

// The dialog is a local object, so each call begins with a fresh working copy, and the modal Show
// returns only once the user is done with it.
void RunViewSettingsDialog(Main& main, int view) {
  ViewSettingsDialog dialog(main.ConfigView);
  dialog.Load();
  dialog.View = static_cast<forms::Integer>(view);
  dialog.Show(forms::kModal);
  // Both buttons unload the dialog themselves, so this acts only when Show returns with it still
  // loaded.
  if (dialog.IsLoaded()) dialog.Unload();
}

ViewSettingsDialog::ViewSettingsDialog(const forms::Integer& configView)
    : forms::Form(QStringLiteral("ViewSettings")),
      Label1(*this, QStringLiteral("Label1")),
      Label2(*this, QStringLiteral("Label2")),
      Frame1(*this, QStringLiteral("Frame1")),
      FeedsToRovovez(Frame1, QStringLiteral("FeedsToRovovez")),
      AddFeedToViewList(*this, QStringLiteral("AddFeedToViewList")),
      RemoveFeedFromViewList(*this, QStringLiteral("RemoveFeedFromViewList")),
      Frame2(*this, QStringLiteral("Frame2")),
      FeedSourceList(Frame2, QStringLiteral("FeedSourceList")),
      Frame4(*this, QStringLiteral("Frame4")),
      Label3(Frame4, QStringLiteral("Label3")),
      SpeedOption(Frame4, QStringLiteral("SpeedOption"), forms::kDropDownCombo),
      Command2(*this, QStringLiteral("Command2")),
      Command1(*this, QStringLiteral("Command1")),
      configView_(configView) {
  SetCaption(QStringLiteral("Feed List for This View"));
  SetBorderStyle(forms::kBorderSizable);
  SetStartUpPosition(forms::kStartCenterScreen);
  SetScaleWidth(5835);
  SetScaleHeight(4995);

  Label1.SetCaption(QStringLiteral("Feed List for This View"));
  Label1.SetFont(DesignFont("MS Sans Serif", 12, true));
  Place(Label1, 0, 60, 30, 4665, 375);
  Label2.SetCaption(QStringLiteral(
      "Here you can edit the list of feeds that this view will monitor. Use Add and Remove to customise the list on "
      "the left to only display the feeds that you want this view to monitor."));
  Label2.SetWordWrap(True);
  Place(Label2, 1, 60, 405, 5715, 600);  // 570 high at design; its third line needs 600
  Frame1.SetCaption(QStringLiteral("Feeds to Rovovez"));
  Place(Frame1, 2, 45, 1050, 2085, 2805);
  Place(FeedsToRovovez, 3, 135, 270, 1800, 2400);
  AddFeedToViewList.SetCaption(QStringLiteral("<-- Add"));
  AddFeedToViewList.SetEnabled(False);
  Place(AddFeedToViewList, 4, 2280, 1650, 1095, 330);
  RemoveFeedFromViewList.SetCaption(QStringLiteral("Remove ->"));
  RemoveFeedFromViewList.SetEnabled(False);
  Place(RemoveFeedFromViewList, 5, 2280, 3210, 1095, 330);
  Frame2.SetCaption(QStringLiteral("Master Feeds List"));
  Place(Frame2, 10, 3480, 1050, 2310, 2820);
  Place(FeedSourceList, 6, 135, 285, 2025, 2400);
  Frame4.SetCaption(QStringLiteral("Options"));
  Place(Frame4, 11, 45, 3870, 5760, 645);
  Label3.SetCaption(QStringLiteral("Time between updates:"));
  Place(Label3, 12, 135, 270, 1725, 225);
  Place(SpeedOption, 7, 1920, 225, 2415, 315);
  Command2.SetCaption(QStringLiteral("OK"));
  Command2.SetDefault(True);
  Place(Command2, 8, 3690, 4605, 1005, 330);
  Command1.SetCaption(QStringLiteral("Cancel"));
  Command1.SetCancel(True);
  Place(Command1, 9, 4785, 4605, 1005, 330);

  // A double-click in either list runs the same handler as the matching button, so those handlers
  // check the selection themselves instead of relying on the button being disabled.
  AddFeedToViewList.Click = [this] { AddFeedToViewList_Click(); };
  FeedSourceList.DblClick = [this] { AddFeedToViewList_Click(); };
  FeedsToRovovez.Click = [this] { FeedsToRovovez_Click(); };
  RemoveFeedFromViewList.Click = [this] { RemoveFeedFromViewList_Click(); };
  FeedsToRovovez.DblClick = [this] { RemoveFeedFromViewList_Click(); };
  Command2.Click = [this] { Command2_Click(); };
  Command1.Click = [this] { Command1_Click(); };
}

void ViewSettingsDialog::OnLoad() {
  View = configView_;
  FeedSourceList.Clear();
  // Filled in record order from 1, so that row 0 is Feeds[1]; adding a feed depends on this to
  // find the chosen entry.
  for (int i = 1; i <= common.FeedCount; ++i) FeedSourceList.AddItem(common.Feeds[i].Name);
  if (common.FeedCount > 0) {
    AddFeedToViewList.SetEnabled(True);
    FeedSourceList.SetListIndex(0);
  }
  WorkingCount = 0;
  FeedsToRovovez.Clear();
  const int n = common.ViewFeedCount.at(View);
  if (n > 0) {
    // One extra element, because element 0 is unused: three feeds need a size of 4.
    WorkingFeeds.assign(static_cast<std::size_t>(n) + 1, FeedEntry{});
    for (int i = 1; i <= n; ++i) {
      WorkingFeeds[i] = common.ViewFeeds(View, i);
      ++WorkingCount;
      FeedsToRovovez.AddItem(WorkingFeeds[i].Name);
    }
  }
  SpeedOption.Clear();
  for (const char* item : {"Fastest", "Fast", "Normal", "Slow", "Slowest"}) SpeedOption.AddItem(QString::fromUtf8(item));
  // The position in the choices is also the row in the combo: a stored 200 is found at position 2,
  // "Normal". An interval that isn't among the five selects row 0, "Fastest".
  const auto chosen = std::find(kViewIntervalChoices.begin(), kViewIntervalChoices.end(), common.ViewInterval.at(View));
  SpeedOption.SetListIndex(
      chosen == kViewIntervalChoices.end() ? 0 : static_cast<forms::Integer>(chosen - kViewIntervalChoices.begin()));
  RemoveFeedFromViewList.SetEnabled(False);
  AddFeedToViewList.SetEnabled(FeedSourceList.ListCount() > 0 ? True : False);
}

void ViewSettingsDialog::AddFeedToViewList_Click() {
  if (FeedSourceList.ListIndex() < 0) return;
  if (WorkingCount == std::numeric_limits<forms::Integer>::max()) forms::RaiseOverflow();
  ++WorkingCount;
  // Grows to WorkingCount + 1 elements and never shrinks: the first feed added to an empty list
  // takes the size from 1 to 2.
  WorkingFeeds.resize(static_cast<std::size_t>(std::max<int>(WorkingCount + 1, static_cast<int>(WorkingFeeds.size()))));
  const FeedEntry& master = common.Feeds[FeedSourceList.ListIndex() + 1];
  WorkingFeeds[WorkingCount] = FeedEntry{master.Name, master.URL, 0};
  FeedsToRovovez.AddItem(master.Name);
  RemoveFeedFromViewList.SetEnabled(True);
  FeedsToRovovez.SetListIndex(static_cast<forms::Integer>(FeedsToRovovez.ListCount() - 1));
}

void ViewSettingsDialog::FeedsToRovovez_Click() {
  RemoveFeedFromViewList.SetEnabled(FeedsToRovovez.ListCount() > 0 ? True : False);
}

void ViewSettingsDialog::RemoveFeedFromViewList_Click() {
  if (FeedsToRovovez.ListIndex() < 0 || WorkingCount == 0) return;
  const int k = FeedsToRovovez.ListIndex() + 1;
  const int c = FeedsToRovovez.ListCount();
  // Closes the gap before the list box loses its row, so c is still the old count. Removing the
  // 2nd of 4 moves element 3 to 2 and 4 to 3; the resize then drops the leftover last element.
  for (int i = k + 1; i <= c; ++i) WorkingFeeds[i - 1] = WorkingFeeds[i];
  --WorkingCount;
  WorkingFeeds.resize(static_cast<std::size_t>(WorkingCount) + 1);
  FeedsToRovovez.RemoveItem(static_cast<forms::Integer>(k - 1));
  RemoveFeedFromViewList.SetEnabled(FeedsToRovovez.ListCount() > 0 ? True : False);
  if (WorkingCount != 0) {
    // Selects the row that moved up, or the new last row if the last was removed: of three rows,
    // removing row 2 selects row 1, while removing row 0 selects row 0 again.
    const int place = k - 1 == FeedsToRovovez.ListCount() ? k - 2 : k - 1;
    FeedsToRovovez.SetListIndex(static_cast<forms::Integer>(place));
  } else {
    RemoveFeedFromViewList.SetEnabled(False);
  }
}

void ViewSettingsDialog::Command2_Click() {
  // Stored first, because the search for the longest list below must include this view's new
  // count.
  common.ViewFeedCount.at(View) = WorkingCount;
  if (WorkingCount > 0) {
    int longest = 0;
    for (int v = 1; v <= kViewCount; ++v) longest = std::max<int>(longest, common.ViewFeedCount[v]);
    // The views share one array, so its bound must fit the longest list among them. It only grows
    // here: with a bound of 5, a new list of 7 raises it to 7, while a shorter one leaves it
    // alone.
    if (longest > common.ViewFeeds.UBound()) common.ViewFeeds.ReDimPreserve(longest);
    for (int i = 1; i <= WorkingCount; ++i) common.ViewFeeds(View, i) = WorkingFeeds[i];
  }
  // Text typed into the edit field is no choice: the view keeps its interval.
  if (SpeedOption.ListIndex() >= 0) common.ViewInterval.at(View) = kViewIntervalChoices.at(SpeedOption.ListIndex());
  Unload();
}

void ViewSettingsDialog::Command1_Click() { Unload(); }

}  // namespace viewer
