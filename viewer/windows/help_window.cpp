/*
 * Sets up and shows one Help window and builds the topic addresses passed to HTML Help.
 * ShowHelpWindow creates the window on its first call and shows that same object on later ones;
 * the constructor fills in the controls and ties the buttons to their handlers. The Help Files
 * button goes through HelpTopic to HelpFile, so it opens whatever path HelpFile holds at that
 * moment.
 */
#include "viewer/windows/help_window.h"


#include "platform/forms/services/app.h"
#include "platform/forms/services/html_help.h"
#include "viewer/state/program_settings.h"
#include "viewer/windows/tip_window.h"
#include "viewer/windows/design.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

}  // namespace

QString& HelpFile() {
  // Built on the first call and handed out by reference, so a path assigned through it is what
  // later HelpTopic calls use.
  static QString file = QString::fromStdString(forms::App::Path()) + QStringLiteral("/Help/Rovovez.chm");
  return file;
}

// No slash is added, so the page brings its own: "/start.html" gives an address ending in
// "Rovovez.chm::/start.html" while the path above is in force.
QString HelpTopic(const QString& page) { return HelpFile() + QStringLiteral("::") + page; }

HelpWindow::HelpWindow()
    : forms::Form(QStringLiteral("Help")),
      Label1(*this, QStringLiteral("Label1")),
      Label3(*this, QStringLiteral("Label3")),
      Label4(*this, QStringLiteral("Label4")),
      URLLink(*this, QStringLiteral("URLLink")),
      Label5(*this, QStringLiteral("Label5")),
      HyperLink2(*this, QStringLiteral("HyperLink2")),
      HelpButton(*this, QStringLiteral("HelpButton")),
      ShowTipsButton(*this, QStringLiteral("ShowTipsButton")),
      CloseButton(*this, QStringLiteral("CloseButton")) {
  SetCaption(QStringLiteral("Kestrin Rovovez - Help"));
  SetBorderStyle(forms::kBorderFixedDialog);
  SetMinButton(False);
  SetMaxButton(False);
  SetShowInTaskbar(False);
  SetStartUpPosition(forms::kStartCenterScreen);
  SetFont(DialogFont());
  SetScaleWidth(4695);
  SetScaleHeight(2775);

  Label1.SetCaption(QStringLiteral("Kestrin Rovovez - Help"));
  Label1.SetFont(DialogFont(12, true));
  Place(Label1, 0, 120, 60, 4455, 300);
  Label3.SetCaption(QStringLiteral(
      "Welcome to the Kestrin help centre. Here you can find out all the information required for setting up and "
      "using your Kestrin solution. Help is also available for our web site support area."));
  Label3.SetWordWrap(True);
  Place(Label3, 1, 120, 435, 4455, 615);
  Label4.SetCaption(QStringLiteral("On Line Support"));
  Place(Label4, 2, 120, 1200, 1335, 255);
  URLLink.Load(nullptr);
  URLLink.SetCaption(QString::fromUtf8(SupportWebAddress));
  // The target is made from the caption just set, so the caption must come first; the text shown
  // and the page opened then agree.
  URLLink.SetURL(QStringLiteral("http://") + URLLink.Caption());
  URLLink.SetFont(DialogFont(8.25, false, true));
  Place(URLLink, 3, 1560, 1200, 1965, 195);
  Label5.SetCaption(QStringLiteral("Email Support"));
  Place(Label5, 4, 120, 1560, 1095, 255);
  HyperLink2.Load(nullptr);
  HyperLink2.SetCaption(QString::fromUtf8(SupportEmailAddress));
  HyperLink2.SetURL(QStringLiteral("mailto:") + HyperLink2.Caption());
  HyperLink2.SetFont(DialogFont());
  Place(HyperLink2, 5, 1560, 1560, 2100, 195);
  HelpButton.SetCaption(QStringLiteral("&Help Files"));
  Place(HelpButton, 8, 120, 2280, 1095, 375);
  ShowTipsButton.SetCaption(QStringLiteral("Show &Tips"));
  Place(ShowTipsButton, 9, 1320, 2280, 1095, 375);
  CloseButton.SetCaption(QStringLiteral("&Close"));
  // Default and Cancel make Enter and Esc both press Close.
  CloseButton.SetDefault(True);
  CloseButton.SetCancel(True);
  Place(CloseButton, 10, 3720, 2280, 855, 375);

  CloseButton.Click = [this] { CloseButton_Click(); };
  HelpButton.Click = [this] { HelpButton_Click(); };
  ShowTipsButton.Click = [this] { ShowTipsButton_Click(); };
}

void ShowHelpWindow() {
  static HelpWindow* window = new HelpWindow;  // never destroyed: it lives as long as the program's windows
  window->Show(forms::kModeless);
  window->BringToFront();
}

// Each activation, not just the first, puts the focus back on Close.
void HelpWindow::OnActivate() { CloseButton.SetFocus(); }

// Unload leaves the object in place, as ShowHelpWindow keeps its pointer and shows it again.
void HelpWindow::CloseButton_Click() { Unload(); }

void HelpWindow::HelpButton_Click() {
  forms::HtmlHelp(Window(), HelpTopic(QStringLiteral("/start.html")).toStdString(), forms::HH_DISPLAY_TOPIC, 0);
}

void HelpWindow::ShowTipsButton_Click() { TipOfTheDay().Show(forms::kModeless); }

}  // namespace viewer
