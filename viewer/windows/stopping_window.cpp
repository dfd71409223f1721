/*
 * Builds a fixed notice with one label and no control box; it has no timer or handler of its own,
 * so whoever shows it must also take it down.
 */
#include "viewer/windows/stopping_window.h"

#include "viewer/windows/design.h"

#include <QFont>

namespace viewer {

Stopping::Stopping() : Form(QStringLiteral("Stopping")), Label1(*this, QStringLiteral("Label1")) {
  SetCaption(QString());
  SetBorderStyle(forms::kBorderFixedDialog);
  SetControlBox(forms::False);
  SetMinButton(forms::False);
  SetMaxButton(forms::False);
  SetShowInTaskbar(forms::False);
  SetStartUpPosition(forms::kStartCenterScreen);
  // In twips: the label spans 480 to 3795 of this width.
  SetScaleWidth(4230);
  SetScaleHeight(450);
  Label1.SetCaption(QStringLiteral("Stopping feeds - Please wait...."));
  Label1.SetFont(DesignFont("Microsoft Sans Serif", 12));
  // 60 twips wider than designed: in Liberation Sans the text needs them.
  Label1.Move(480, 60, 3315, 300);
}

}  // namespace viewer
