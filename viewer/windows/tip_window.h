#pragma once
// "Tip of the Day": one randomly chosen line of the program's "tips.txt", a "Next Tip" button and the
// per-user switch "Show Tips at Startup" that the start-up reads. Opened modeless by the start-up and by
// the Help window.

#include <QString>
#include <vector>

#include "platform/forms/check_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"

namespace viewer {

// The per-user switch: true unless "0" (or another number that is 0) is stored.
bool ShowTipsAtStartup();
// Stores the switch at once, as "1" or "0".
void StoreShowTipsAtStartup(bool show);

class TipWindow : public forms::Form {
 public:
  TipWindow();

  forms::CommandButton cmdOK;
  forms::PictureBox Picture1;
  forms::Label Label1;
  forms::Label lblTipText;
  forms::CommandButton cmdNextTip;
  forms::CheckBox chkLoadTipsAtStartup;

  // Reads the tips file, one tip per line, and shows one at random; false when the name is empty or no
  // such file exists.
  bool LoadTips(const QString& file);
  void DisplayCurrentTip();
  int TipCount() const { return static_cast<int>(TipList.size()); }

 protected:
  void OnLoad() override;

 private:
  void PickRandomTip();
  void chkLoadTipsAtStartup_Click();
  void cmdNextTip_Click();
  void cmdOK_Click();

  std::vector<QString> TipList;  // kept for the whole run; a second load adds the lines again
  forms::Long CurrentTipIndex = 0;
};

// The process's one tip window (created at the first call): showing it while it is loaded only brings
// it forward; each new load reads the switch and the tips file again.
TipWindow& TipOfTheDay();
// The start-up's tip of the day: loads the tip window (when it is not loaded) and shows it modeless,
// in front of `startingWindow`, the main window that the start-up shows after it (other windows the
// start-up shows meanwhile, such as the splash, leave it where it is).
void ShowTipWindow(const QWidget* startingWindow);

}  // namespace viewer
