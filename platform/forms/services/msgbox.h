#pragma once
// Message boxes of the forms runtime: a prompt, a set of buttons, an icon and a title, answered with the
// button the user chose. The box runs modal in a nested event loop, so timers keep ticking while it is
// open. Tests replace the presenter (SetMsgBoxHandler / ScopedMsgBoxHandler) to answer and observe boxes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/services/scoped_hook.h"

namespace forms {

// The style word: one button set, plus one icon, plus one default-button choice.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
  vbOK = 1,
  vbCancel = 2,
  vbAbort = 3,
  vbRetry = 4,
  vbIgnore = 5,
  vbYes = 6,
  vbNo = 7
};

enum class MsgBoxIcon { None, Critical, Question, Exclamation, Information };

// One box as the presenter sees it; the title is already defaulted to the application title.
struct MsgBoxRequest {
  std::string prompt;
  int style = vbOKOnly;
  std::string title;

  // The answers the box offers, in screen order (vbOK, vbCancel, ...). A button-set value outside 0-5
  // offers OK alone.
  std::vector<MsgBoxResult> Buttons() const;
  MsgBoxIcon Icon() const;
  // The answer whose button has the focus when the box opens (vbDefaultButton2 picks the second).
  MsgBoxResult DefaultButton() const;
};

using MsgBoxHandler = std::function<MsgBoxResult(const MsgBoxRequest&)>;

// Shows a box and returns the answer. Without a title, the box carries App::Title().
MsgBoxResult MsgBox(std::string_view prompt, int style = vbOKOnly,
                    const std::optional<std::string>& title = std::nullopt);

// Replaces the presenter; an empty handler restores the Qt one. Returns the handler it replaced.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// Installs a presenter for the life of the object and restores the earlier one afterwards.
using ScopedMsgBoxHandler = ScopedHook<MsgBoxHandler, &SetMsgBoxHandler>;

}  // namespace forms
