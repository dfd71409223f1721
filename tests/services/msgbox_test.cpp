#include "platform/forms/services/fonts.h"
#include "platform/forms/services/msgbox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QFontInfo>
#include <QLabel>
#include <QProxyStyle>
#include <QTimer>

#include "platform/forms/services/app.h"
#include "tests/services/gui_test_env.h"

namespace forms {
namespace {

struct StyleCase {
  int style;
  // In the order expected from Buttons(); comparing vectors also compares the order.
  std::vector<MsgBoxResult> buttons;
  MsgBoxIcon icon;
  MsgBoxResult defaultButton;
};

TEST(MsgBoxRequestTest, StyleWordDecodesIntoButtonsIconAndDefault) {
  // A style joins a button set, an icon and a default position with |. In the fourth row
  // vbDefaultButton2 picks the second of Yes, No and Cancel, so the default is No.
  const StyleCase cases[] = {
      {vbOKOnly, {vbOK}, MsgBoxIcon::None, vbOK},
      {vbOKCancel | vbInformation, {vbOK, vbCancel}, MsgBoxIcon::Information, vbOK},
      {vbAbortRetryIgnore | vbDefaultButton3, {vbAbort, vbRetry, vbIgnore}, MsgBoxIcon::None, vbIgnore},
      {vbYesNoCancel | vbQuestion | vbDefaultButton2, {vbYes, vbNo, vbCancel}, MsgBoxIcon::Question, vbNo},
      {vbYesNo | vbExclamation, {vbYes, vbNo}, MsgBoxIcon::Exclamation, vbYes},
      {vbRetryCancel | vbCritical | vbDefaultButton2, {vbRetry, vbCancel}, MsgBoxIcon::Critical, vbCancel},
      // A default beyond the last button falls back to the first.
      {vbYesNo | vbDefaultButton3, {vbYes, vbNo}, MsgBoxIcon::None, vbYes},
      // A button set the runtime does not know offers OK alone.
      {7 | vbInformation, {vbOK}, MsgBoxIcon::Information, vbOK},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    const MsgBoxRequest request{"text", c.style, "title"};
    EXPECT_EQ(request.Buttons(), c.buttons);
    EXPECT_EQ(request.Icon(), c.icon);
    EXPECT_EQ(request.DefaultButton(), c.defaultButton);
  }
}

TEST(MsgBoxTest, HandlerSeesTheRequestAndItsAnswerIsReturned) {
  std::vector<MsgBoxRequest> seen;
  // The handler keeps copies, so the checks after the calls do not depend on how long a request
  // lives.
  ScopedMsgBoxHandler handler([&](const MsgBoxRequest& request) {
    seen.push_back(request);
    return vbNo;
  });
  const std::string before = App::Title();
  App::SetTitle("Rovovez");
  EXPECT_EQ(MsgBox("Remove it?", vbYesNo | vbQuestion, std::string("Kestrin Rovovez")), vbNo);
  // This box offers OK alone, yet vbNo comes back: the handler's answer is not checked against the
  // buttons.
  EXPECT_EQ(MsgBox("Done."), vbNo);
  EXPECT_EQ(MsgBox("Untitled", vbOKOnly, std::string()), vbNo);
  // The title is shared by the whole program. It is restored before the ASSERT, which could
  // otherwise leave the test with the title still changed.
  App::SetTitle(before);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].prompt, "Remove it?");
  EXPECT_EQ(seen[0].style, vbYesNo | vbQuestion);
  EXPECT_EQ(seen[0].title, "Kestrin Rovovez");
  EXPECT_EQ(seen[1].title, "Rovovez") << "a box without a title carries the application title";
  EXPECT_EQ(seen[2].title, "") << "an explicitly empty title stays empty";
}

TEST(MsgBoxTest, ScopedHandlerRestoresTheOneBefore) {
  ScopedMsgBoxHandler outer([](const MsgBoxRequest&) { return vbRetry; });
  {
    // Handlers nest: when the inner one goes out of scope, the outer one answers again.
    ScopedMsgBoxHandler inner([](const MsgBoxRequest&) { return vbIgnore; });
    EXPECT_EQ(MsgBox("x", vbAbortRetryIgnore), vbIgnore);
  }
  EXPECT_EQ(MsgBox("x", vbAbortRetryIgnore), vbRetry);
}

// The Qt presenter, driven as a user would: the box is found while it runs modal and one of its
// buttons is clicked.
class QtMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { test_env::GuiApp(); }

  // Clicks the button with the given text once the box is up; records what the box showed.
  void ClickWhenShown(const QString& buttonText) {
    QTimer::singleShot(0, [this, buttonText] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shownTitle_ = box->windowTitle();
      shownText_ = box->text();
      shownIcon_ = box->icon();
      if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        shownFamily_ = QFontInfo(label->font()).family();
        shownPoints_ = QFontInfo(label->font()).pointSizeF();
        // The text wraps: at its width the label needs no more height than it has.
        textFits_ = label->heightForWidth(label->width()) <= label->height();
      }
      if (box->defaultButton()) shownDefault_ = box->defaultButton()->text().remove('&');
      for (QAbstractButton* button : box->buttons()) {
        shownButtons_ << button->text().remove('&');
        buttonsWithIcons_ += button->icon().isNull() ? 0 : 1;
        if (button->text().remove('&') == buttonText) clickable_ = button;
      }
      ASSERT_NE(clickable_, nullptr) << buttonText.toStdString();
      clickable_->click();
    });
  }

  QString shownTitle_, shownText_, shownDefault_, shownFamily_;
  double shownPoints_ = 0;
  bool textFits_ = false;
  int buttonsWithIcons_ = 0;
  QStringList shownButtons_;
  QMessageBox::Icon shownIcon_ = QMessageBox::NoIcon;
  QAbstractButton* clickable_ = nullptr;
};

struct ClickCase {
  int style;
  const char* click;
  MsgBoxResult answer;
};

TEST_F(QtMessageBoxTest, ClickingAButtonAnswersWithIt) {
  const ClickCase cases[] = {
      {vbOKOnly, "OK", vbOK},
      {vbOKCancel, "Cancel", vbCancel},
      {vbAbortRetryIgnore, "Abort", vbAbort},
      {vbAbortRetryIgnore, "Retry", vbRetry},
      {vbAbortRetryIgnore, "Ignore", vbIgnore},
      {vbYesNoCancel, "Yes", vbYes},
      {vbYesNoCancel, "No", vbNo},
      {vbYesNo, "Yes", vbYes},
      {vbRetryCancel, "Retry", vbRetry},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.click);
    // Clears what the last box left: the button list would keep growing, and an old pointer would
    // hide that the wanted button is missing.
    clickable_ = nullptr;
    shownButtons_.clear();
    ClickWhenShown(QString::fromLatin1(c.click));
    EXPECT_EQ(MsgBox("Pick one", c.style, std::string("Title")), c.answer);
    // The box must offer as many buttons as the request decodes to, for example three for
    // vbYesNoCancel.
    EXPECT_EQ(shownButtons_.size(), static_cast<qsizetype>(MsgBoxRequest{"", c.style, ""}.Buttons().size()));
  }
}

struct EscapeCase {
  int style;
  MsgBoxResult answer;
};

TEST_F(QtMessageBoxTest, EscapeAnswersWithTheCancellingButton) {
  // Each set here has a Cancel button, except vbOKOnly, where the lone OK takes that part.
  const EscapeCase cases[] = {
      {vbOKOnly, vbOK}, {vbOKCancel, vbCancel}, {vbYesNoCancel, vbCancel}, {vbRetryCancel, vbCancel}};
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.style);
    // Queued before MsgBox for the same reason as the clicks: the key must arrive while the box is
    // modal.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(MsgBox("Escape", c.style, std::string("T")), c.answer);
  }
}

// A desktop theme that puts pictures on dialog buttons, as Qt's generic one on X does.
class ButtonsWithIcons : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

TEST_F(QtMessageBoxTest, BoxShowsTitleTextIconAndDefaultButton) {
  const QString styleBefore = QApplication::style()->name();
  QApplication::setStyle(new ButtonsWithIcons);
  struct StyleBack {
    QString name;
    ~StyleBack() { QApplication::setStyle(name); }
  } styleBack{styleBefore};
  ClickWhenShown("No");
  MsgBox("There are no feeds.\r\nWould you like to add feeds now?", vbYesNo | vbQuestion | vbDefaultButton2,
         std::string("Kestrin Rovovez"));
  EXPECT_EQ(shownTitle_, "Kestrin Rovovez");
  EXPECT_EQ(shownText_, "There are no feeds.\nWould you like to add feeds now?");
  EXPECT_EQ(shownIcon_, QMessageBox::Question);
  EXPECT_EQ(shownDefault_, "No");
  EXPECT_EQ(buttonsWithIcons_, 0) << "the buttons carry their words only, as the forms' buttons do";

  ClickWhenShown("OK");
  MsgBox("Stage 3 failed", vbOKOnly | vbCritical, std::string("T"));
  EXPECT_EQ(shownIcon_, QMessageBox::Critical);
  ClickWhenShown("OK");
  MsgBox("Mismatch", vbOKOnly | vbExclamation, std::string("T"));
  EXPECT_EQ(shownIcon_, QMessageBox::Warning);
}

// A box looks like the forms: their default font (Liberation Sans for MS Sans Serif, 8 pt), also
// when no form has been made yet, and its text has the room it needs.
TEST_F(QtMessageBoxTest, TheBoxDrawsInTheFormsFont) {
  ClickWhenShown("OK");
  MsgBox("Acquired feeds have been added to the master feed list. You may now go back and adjust the feed names "
         "if necessary.",
         vbOKOnly, std::string("Rovovez"));
  const QFontInfo forms(DefaultFormFont());  // 8 pt lands on whole pixels: 11 at 96 dpi
  EXPECT_EQ(shownFamily_, "Liberation Sans");
  EXPECT_DOUBLE_EQ(shownPoints_, forms.pointSizeF());
  EXPECT_TRUE(textFits_);
}

TEST_F(QtMessageBoxTest, TimersKeepTickingWhileTheBoxIsOpen) {
  // The box is closed by the third tick of a timer, which can only happen inside the box's loop.
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Ticks one and two just return. The third stops the timer before it clicks OK, so no fourth
    // tick can raise the count that is checked at the end.
    if (++ticks < 3) return;
    ticker.stop();
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Ok)->click();
  });
  ticker.start();
  EXPECT_EQ(MsgBox("wait"), vbOK);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace forms
