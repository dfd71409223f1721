#pragma once
// The window `Password`: asks for the settings password while the main window is locked. Each showing
// allows one attempt; `Result` is 0 when the typed text is the password, 255 otherwise.

#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"

namespace viewer {

class Password : public forms::Form {
 public:
  Password();

  forms::Label Label1;
  forms::Frame Frame1;
  forms::Label Label3;
  forms::TextBox Text1;
  forms::CommandButton Command1;  // Continue (Enter)
  forms::CommandButton Command2;  // Cancel (Escape)

  forms::Integer Result = 255;

 protected:
  void OnLoad() override;
  void OnUnload(forms::Integer& cancel) override;

 private:
  void Form_Load();
  void Command1_Click();
  void Command2_Click();
};

}  // namespace viewer
