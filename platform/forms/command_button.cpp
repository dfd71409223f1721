#include "platform/forms/command_button.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/focus_cue.h"
#include "platform/forms/form.h"
#include "platform/forms/services/fonts.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <vector>

namespace forms {
namespace {

// A push button that draws a caption in the Marlett symbol font itself (the font is not installed,
// and its letters stand for window glyphs, an arrow, a cross, rather than for themselves), and the
// focus cue inside its frame: the style's focus frame looks like the default button's.
class ButtonWidget : public QPushButton {
 protected:
  void paintEvent(QPaintEvent* event) override {
    if (IsSymbolFamily(font().family())) {
      QStylePainter painter(this);
      QStyleOptionButton option;
      initStyleOption(&option);
      option.text.clear();
      painter.drawControl(QStyle::CE_PushButton, option);
      const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
      const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
      DrawMarlettText(painter, room, text(), font(), palette().color(group, QPalette::ButtonText));
    } else {
      QPushButton::paintEvent(event);
    }
    if (ShowsFocusCue(*this)) {
      QPainter painter(this);
      DrawFocusCue(painter, rect().adjusted(3, 3, -3, -3), palette().color(QPalette::ButtonText));
    }
  }
};

}  // namespace

Form* FormOf(Container& container) {
  Container* c = &container;
  while (c->ParentContainer()) c = c->ParentContainer();
  return dynamic_cast<Form*>(c);
}

CommandButton::CommandButton(Container& parent, const QString& name, Integer style)
    : Control(parent, new ButtonWidget, name), form_(FormOf(parent)), style_(style) {
  auto* button = static_cast<QPushButton*>(Widget());
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(false);
  SetClickOnMouseRelease(false);
  QObject::connect(button, &QPushButton::clicked, this, [this] { FromWindowSystem([this] { Click(); }); });
  if (form_) form_->RegisterButton(this);
}

CommandButton::~CommandButton() {
  if (form_) form_->UnregisterButton(this);
}

QString CommandButton::Caption() const { return static_cast<QPushButton*>(Widget())->text(); }
void CommandButton::SetCaption(const QString& caption) { static_cast<QPushButton*>(Widget())->setText(caption); }

void CommandButton::SetPicture(const StdPicture& picture) {
  picture_ = picture;
  auto* button = static_cast<QPushButton*>(Widget());
  if (style_ != kGraphicalStyle) return;  // a standard button shows no picture
  button->setIcon(picture.Icon());
  const QPixmap pixmap = picture.Pixmap();
  if (!pixmap.isNull()) button->setIconSize(pixmap.size());
}

void CommandButton::SetDefault(Boolean on) {
  default_ = on != False;
  // Only one default button per form. Enter is the form's own business (DialogButtonFor), since a
  // form's window is no QDialog.
  if (default_ && form_) {
    for (CommandButton* other : form_->buttons_) {
      if (other != this) other->default_ = false;
    }
  }
  ShowEnterButton();
}

// The style draws the default button's heavier frame. Enter clicks the button that has the focus, so
// while one has it that button wears the frame, as on the window system; otherwise the default does.
void CommandButton::ShowEnterButton() {
  const QWidget* focus = QApplication::focusWidget();
  const std::vector<CommandButton*> own{this};
  const std::vector<CommandButton*>& buttons = form_ ? form_->buttons_ : own;
  const bool buttonFocused =
      std::any_of(buttons.begin(), buttons.end(), [focus](const CommandButton* b) { return b->Widget() == focus; });
  for (CommandButton* button : buttons) {
    const bool wears = buttonFocused ? button->Widget() == focus : button->default_;
    static_cast<QPushButton*>(button->Widget())->setDefault(wears);
  }
}

void CommandButton::OnWidgetGotFocus() {
  ShowEnterButton();
  Control::OnWidgetGotFocus();
}

void CommandButton::OnWidgetLostFocus() {
  ShowEnterButton();
  Control::OnWidgetLostFocus();
}

void CommandButton::SetCancel(Boolean on) {
  cancel_ = on != False;
  if (cancel_ && form_) {
    for (CommandButton* other : form_->buttons_) {
      if (other != this) other->cancel_ = false;
    }
  }
}

void CommandButton::SetValue(Boolean value) {
  if (value) Click();
}

}  // namespace forms
