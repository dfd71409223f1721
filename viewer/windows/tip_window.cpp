#include "viewer/windows/tip_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "platform/forms/colors.h"
#include "platform/forms/services/app.h"
#include "platform/forms/services/random.h"
#include "platform/forms/services/settings.h"
#include "platform/forms/vb.h"
#include "viewer/state/common.h"
#include "viewer/windows/design.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

constexpr forms::Long kWhite = forms::RGB(255, 255, 255);
constexpr const char* kTipsFile = "tips.txt";
constexpr const char* kSettingsSection = "Options";
constexpr const char* kShowTipsKey = "Show Tips at Startup";

// The application name the per-user settings are kept under.
std::string SettingsApplication() { return "Rovovez"; }

}  // namespace

bool ShowTipsAtStartup() {
  const QString stored =
      QString::fromStdString(forms::GetSetting(SettingsApplication(), kSettingsSection, kShowTipsKey, "1")).trimmed();
  // A stored text that is no number at all counts as absent: the tips show, as they do by default.
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9.]"));
  if (!number.match(stored).hasMatch()) return true;
  return forms::Val(stored) != 0;
}

void StoreShowTipsAtStartup(bool show) {
  forms::SaveSetting(SettingsApplication(), kSettingsSection, kShowTipsKey, show ? "1" : "0");
}

TipWindow& TipOfTheDay() {
  static TipWindow* window = new TipWindow;  // never destroyed: it lives as long as the program's windows
  return *window;
}

namespace {

// The start-up shows the main window after the tip, and the window manager then puts the main
// window in front: the tip comes to the front again when that window is first activated, once, and
// only in the first seconds (an activation the operator makes later is left alone). The splash is
// activated before the main window is shown: bringing the tip forward then would leave it behind.
class TipInFrontAtStart : public QObject {
 public:
  explicit TipInFrontAtStart(const QWidget* startingWindow) : startingWindow_(startingWindow) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kWithinMs, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
    TipWindow& tip = TipOfTheDay();
    if (static_cast<QWidget*>(watched)->window() != startingWindow_) return false;
    qApp->removeEventFilter(this);
    if (tip.IsLoaded() && tip.Window()->isVisible()) {
      QTimer::singleShot(0, tip.Window(), [] { TipOfTheDay().BringToFront(); });
    }
    deleteLater();
    return false;
  }

 private:
  static constexpr int kWithinMs = 5000;
  QPointer<const QWidget> startingWindow_;
};

}  // namespace

void ShowTipWindow(const QWidget* startingWindow) {
  TipOfTheDay().Show(forms::kModeless);
  TipOfTheDay().BringToFront();
  new TipInFrontAtStart(startingWindow);  // deletes itself
}

TipWindow::TipWindow()
    : forms::Form(QStringLiteral("frmTip")),
      cmdOK(*this, QStringLiteral("cmdOK")),
      Picture1(*this, QStringLiteral("Picture1")),
      Label1(Picture1, QStringLiteral("Label1")),
      lblTipText(Picture1, QStringLiteral("lblTipText")),
      cmdNextTip(*this, QStringLiteral("cmdNextTip")),
      chkLoadTipsAtStartup(*this, QStringLiteral("chkLoadTipsAtStartup")) {
  SetCaption(QStringLiteral("Tip of the Day"));
  SetBorderStyle(forms::kBorderFixedDialog);
  SetMinButton(False);
  SetMaxButton(False);
  SetStartUpPosition(forms::kStartCenterScreen);
  const QIcon tipIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
  SetIcon(forms::StdPicture::FromIcon(tipIcon));
  SetScaleWidth(5415);
  SetScaleHeight(3285);

  cmdOK.SetCaption(QStringLiteral("OK"));
  cmdOK.SetDefault(True);
  cmdOK.SetCancel(True);
  Place(cmdOK, 0, 4080, 120, 1215, 375);
  Picture1.SetBackColor(kWhite);
  Picture1.SetPicture(forms::StdPicture::FromBitmap(tipIcon.pixmap(32, 32)));
  Place(Picture1, 1, 120, 120, 3735, 2715);
  Label1.SetCaption(QStringLiteral("Did you know..."));
  Label1.SetBackColor(kWhite);
  Place(Label1, 5, 540, 180, 2655, 255);
  lblTipText.SetBackColor(kWhite);
  lblTipText.SetWordWrap(True);
  Place(lblTipText, 4, 180, 840, 3255, 1635);
  cmdNextTip.SetCaption(QStringLiteral("&Next Tip"));
  Place(cmdNextTip, 2, 4080, 600, 1215, 375);
  chkLoadTipsAtStartup.SetCaption(QStringLiteral("&Show Tips at Startup"));
  Place(chkLoadTipsAtStartup, 3, 120, 2940, 2055, 315);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdNextTip.Click = [this] { cmdNextTip_Click(); };
  chkLoadTipsAtStartup.Click = [this] { chkLoadTipsAtStartup_Click(); };
}

void TipWindow::OnLoad() {
  chkLoadTipsAtStartup.SetValue(ShowTipsAtStartup() ? 1 : 0);
  forms::Randomize();
  const QString file = QString::fromStdString(forms::App::Path()) + QLatin1Char('/') + QLatin1String(kTipsFile);
  if (!LoadTips(file)) {
    lblTipText.SetCaption(QStringLiteral("That the ") + QLatin1String(kTipsFile) +
                          QStringLiteral(" file was not found? \r\n\r\nCreate a text file named ") +
                          QLatin1String(kTipsFile) +
                          QStringLiteral(" using NotePad with 1 tip per line. Then place it in the same directory as "
                                         "the application. "));
  }
}

bool TipWindow::LoadTips(const QString& file) {
  if (file.isEmpty()) return false;
  const QFileInfo info(file);
  if (!info.isFile() || info.isHidden()) return false;
  QFile tips(file);
  if (!tips.open(QIODevice::ReadOnly)) return false;
  // One tip per line; a line ends at CR LF (or a bare LF), and an empty line is a tip too.
  QByteArray text = tips.readAll();
  if (text.endsWith('\n')) text.chop(text.endsWith("\r\n") ? 2 : 1);
  if (!text.isEmpty() || tips.size() > 0) {
    for (QByteArray line : text.split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      TipList.push_back(QString::fromUtf8(line));
    }
  }
  PickRandomTip();
  return true;
}

void TipWindow::DisplayCurrentTip() {
  if (!TipList.empty()) lblTipText.SetCaption(TipList.at(static_cast<std::size_t>(CurrentTipIndex - 1)));
}

void TipWindow::PickRandomTip() {
  CurrentTipIndex = static_cast<forms::Long>(std::floor(forms::Rnd() * static_cast<double>(TipList.size()) + 1));
  DisplayCurrentTip();
}

void TipWindow::chkLoadTipsAtStartup_Click() { StoreShowTipsAtStartup(chkLoadTipsAtStartup.Value() != 0); }

void TipWindow::cmdNextTip_Click() { PickRandomTip(); }

void TipWindow::cmdOK_Click() { Unload(); }

}  // namespace viewer
