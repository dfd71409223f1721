#pragma once
// "Kestrin Rovovez - Help": a greeting, the support web page and mail address as links, and buttons for
// the help file's start page and the tip of the day. Opened modeless from the main window.

#include <QString>

#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "viewer/controls/hyper_link.h"

namespace viewer {

// The program's help file: the start-up sets it to the program's folder followed by "Help/Rovovez.chm",
// which it also is until then.
QString& HelpFile();
// A topic of the help file for HTML Help: the file followed directly by "::" and the page ("/start.html").
QString HelpTopic(const QString& page);

// Shows the Help window modeless; while it is open, only brings it forward.
void ShowHelpWindow();

class HelpWindow : public forms::Form {
 public:
  HelpWindow();

  forms::Label Label1;
  forms::Label Label3;
  forms::Label Label4;
  HyperLink URLLink;
  forms::Label Label5;
  HyperLink HyperLink2;
  forms::CommandButton HelpButton;
  forms::CommandButton ShowTipsButton;
  forms::CommandButton CloseButton;

 protected:
  void OnActivate() override;

 private:
  void CloseButton_Click();
  void HelpButton_Click();
  void ShowTipsButton_Click();
};

}  // namespace viewer
