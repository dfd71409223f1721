#include "platform/forms/services/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QIcon>
#include <QPushButton>

#include "platform/forms/form.h"
#include "platform/forms/unexpected_errors.h"
#include "platform/forms/services/app.h"
#include "platform/forms/services/fonts.h"

namespace forms {
namespace {

QMessageBox::StandardButton QtButtonOf(MsgBoxResult answer) {
  switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon QtIconOf(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Critical: return QMessageBox::Critical;
    case MsgBoxIcon::Question: return QMessageBox::Question;
    case MsgBoxIcon::Exclamation: return QMessageBox::Warning;
    case MsgBoxIcon::Information: return QMessageBox::Information;
    case MsgBoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Prompts are written with CR LF line breaks; Qt breaks lines at LF alone.
QString DisplayText(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A box belongs to the active form, so the window manager keeps it above that window, which has its
// keys again when the box closes.
QWidget* OwnerWindow() {
  if (const Form* active = ActiveForm(); active && active->Window()->isVisible()) return active->Window();
  return QApplication::activeWindow();
}

MsgBoxResult ShowQtMessageBox(const MsgBoxRequest& request) {
  UseFormsFontThroughout();  // also for a box shown before any form
  const QPointer<QWidget> owner(OwnerWindow());
  QMessageBox box(QtIconOf(request.Icon()), DisplayText(request.title), DisplayText(request.prompt),
                  QMessageBox::NoButton, owner);
  const std::vector<MsgBoxResult> answers = request.Buttons();
  for (MsgBoxResult answer : answers) {
    QPushButton* button = box.addButton(QtButtonOf(answer));
    button->setIcon(QIcon());  // the words alone, as on the forms' buttons, whatever the desktop's theme adds
    if (answer == request.DefaultButton()) box.setDefaultButton(button);
  }
  NestedLoopScope scope([&box] { box.reject(); });
  box.exec();
  if (owner) owner->activateWindow();
  scope.RethrowEscapedError();
  for (MsgBoxResult answer : answers) {
    if (box.clickedButton() == box.button(QtButtonOf(answer))) return answer;
  }
  // Closed without a button (only possible where Escape maps to none): the box's last answer, which is
  // the cancelling one in every set that can be closed this way.
  return answers.back();
}

HookSlot<MsgBoxHandler>& CurrentHandler() {
  static HookSlot<MsgBoxHandler> slot;
  return slot;
}

}  // namespace

std::vector<MsgBoxResult> MsgBoxRequest::Buttons() const {
  switch (style & 0xF) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

MsgBoxIcon MsgBoxRequest::Icon() const {
  switch (style & 0x70) {
    case vbCritical: return MsgBoxIcon::Critical;
    case vbQuestion: return MsgBoxIcon::Question;
    case vbExclamation: return MsgBoxIcon::Exclamation;
    case vbInformation: return MsgBoxIcon::Information;
    default: return MsgBoxIcon::None;
  }
}

MsgBoxResult MsgBoxRequest::DefaultButton() const {
  const std::vector<MsgBoxResult> answers = Buttons();
  const std::size_t index = static_cast<std::size_t>((style & 0x300) >> 8);
  // A default beyond the last button falls back to the first, as a box with fewer buttons does.
  return index < answers.size() ? answers[index] : answers.front();
}

MsgBoxResult MsgBox(std::string_view prompt, int style, const std::optional<std::string>& title) {
  MsgBoxRequest request{std::string(prompt), style, title ? *title : App::Title()};
  const MsgBoxHandler handler = CurrentHandler().Get();
  return handler ? handler(request) : ShowQtMessageBox(request);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
  return CurrentHandler().Exchange(std::move(handler));
}

}  // namespace forms
