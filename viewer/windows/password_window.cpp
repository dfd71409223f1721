#include "viewer/windows/password_window.h"

#include "viewer/windows/design.h"

#include <QFont>

#include "viewer/state/common.h"
#include "viewer/state/password.h"

namespace viewer {

Password::Password()
    : Form(QStringLiteral("Password")),
      Label1(*this, QStringLiteral("Label1")),
      Frame1(*this, QStringLiteral("Frame1")),
      Label3(Frame1, QStringLiteral("Label3")),
      Text1(Frame1, QStringLiteral("Text1")),
      Command1(*this, QStringLiteral("Command1")),
      Command2(*this, QStringLiteral("Command2")) {
  SetCaption(QStringLiteral("Kestrin Rovovez is locked"));
  SetBorderStyle(forms::kBorderSizable);
  SetControlBox(forms::False);  // it cannot be closed from its title bar
  SetStartUpPosition(forms::kStartCenterScreen);
  SetScaleWidth(4335);
  SetScaleHeight(1770);

  Label1.SetCaption(QStringLiteral("Password Required"));
  Label1.SetAlignment(2);
  Label1.SetFont(DesignFont("MS Sans Serif", 13.5));
  Label1.Move(60, 0, 4230, 375);
  Frame1.SetCaption(QString());
  Frame1.Move(30, 375, 4275, 945);
  Label3.SetCaption(QStringLiteral("Enter Password:"));
  Label3.SetAlignment(2);
  Label3.SetFont(DesignFont("Arial", 9));
  Label3.Move(75, 210, 4140, 330);
  Text1.SetPasswordChar(QStringLiteral("*"));
  Text1.Move(225, 525, 3795, 285);
  Command1.SetCaption(QStringLiteral("Continue"));
  Command1.SetDefault(forms::True);
  Command1.Move(450, 1380, 1125, 360);
  Command2.SetCaption(QStringLiteral("Cancel"));
  Command2.SetCancel(forms::True);
  Command2.Move(2790, 1380, 1200, 360);

  Command1.Click = [this] { Command1_Click(); };
  Command2.Click = [this] { Command2_Click(); };
}

void Password::OnLoad() { Form_Load(); }

// However the prompt goes while it is still up (unloaded by code, say), the check ends as a refusal,
// as Cancel ends it; a window manager's close is Cancel itself (the form has no control box).
void Password::OnUnload(forms::Integer&) {
  if (common.PasswordDialogOpen) Command2_Click();
}

void Password::Form_Load() {
  // Refusal is the starting value, so a prompt that ends without a verified password counts as
  // refused.
  Result = 255;
  // While this is true, the main window's Form_Resize returns at once and opens no further prompt.
  common.PasswordDialogOpen = true;
  common.EscapeIgnoreCount = 1;
}

// The typed text is checked against the stored hash of the password.
void Password::Command1_Click() {
  Result = 255;
  // A wrong text closes the prompt just as the right one does; only the result differs.
  if (VerifySettingsPassword(common, Text1.Text())) Result = 0;
  Hide();
  common.PasswordDialogOpen = false;
  common.EscapeIgnoreCount = 1;
}

void Password::Command2_Click() {
  // Cancelling gives the same value as a wrong password, so the caller treats both alike.
  Result = 255;
  Hide();
  common.PasswordDialogOpen = false;
  common.EscapeIgnoreCount = 1;
}

}  // namespace viewer
