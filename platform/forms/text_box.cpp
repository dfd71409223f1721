#include "platform/forms/text_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace forms {
namespace {

QLineEdit* Edit(QWidget* w) { return static_cast<QLineEdit*>(w); }

// MaxLength 0 means no limit of the box's own; Qt's line edit always has one.
constexpr int kUnlimitedLength = 65535;

}  // namespace

TextBox::TextBox(Container& parent, const QString& name)
    : Control(parent, new QLineEdit, name), foreColor_(kSystemWindowText), backColor_(kSystemWindowBackground) {
  QLineEdit* edit = Edit(Widget());
  edit->setMaxLength(kUnlimitedLength);
  edit->setFocusPolicy(Qt::StrongFocus);
  // Change follows every change of the text, the user's and the code's alike.
  QObject::connect(edit, &QLineEdit::textChanged, this, [this] { FromWindowSystem([this] { Change(); }); });
  // Validation: when the focus moves from this box to another widget of the same window.
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    if (from != Widget() || !to || validating_ || to->window() != Widget()->window()) return;
    Boolean cancel = False;
    validating_ = true;
    const QPointer<QObject> alive(this);
    FromWindowSystem([&] { Validate(cancel); });
    if (!alive) return;
    validating_ = false;
    // Taking the focus back inside the focus change would fight Qt's own bookkeeping; do it next.
    if (cancel) QTimer::singleShot(0, Widget(), [w = Widget()] { w->setFocus(Qt::OtherFocusReason); });
  });
  ApplyColors();
}

QString TextBox::Text() const { return Edit(Widget())->text(); }
// As in VB the caret goes to the start, so a box narrower than its text shows the beginning.
// Change comes from here, after Qt's setText has returned, rather than from inside it: an error that
// a handler raises must not unwind through Qt's code, which would leave its state half changed.
void TextBox::SetText(const QString& text) {
  QLineEdit* edit = Edit(Widget());
  const QString before = edit->text();
  {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
    edit->setCursorPosition(0);
  }
  if (edit->text() != before) Change();
}

Long TextBox::SelStart() const {
  const QLineEdit* edit = Edit(Widget());
  return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}
void TextBox::SetSelStart(Long start) {
  if (start < 0) RaiseInvalidPropertyValue();
  Edit(Widget())->setCursorPosition(std::min<int>(start, static_cast<int>(Text().size())));
}
Long TextBox::SelLength() const { return static_cast<Long>(Edit(Widget())->selectedText().size()); }
void TextBox::SetSelLength(Long length) {
  if (length < 0) RaiseInvalidPropertyValue();
  QLineEdit* edit = Edit(Widget());
  const int start = SelStart();
  edit->setSelection(start, std::min<int>(length, static_cast<int>(Text().size()) - start));
}
QString TextBox::SelText() const { return Edit(Widget())->selectedText(); }
void TextBox::SetSelText(const QString& text) { Edit(Widget())->insert(text); }

void TextBox::SetMaxLength(Long length) {
  if (length < 0) RaiseInvalidPropertyValue();
  maxLength_ = length;
  Edit(Widget())->setMaxLength(length == 0 ? kUnlimitedLength : length);
}

Boolean TextBox::Locked() const { return ToBoolean(Edit(Widget())->isReadOnly()); }
void TextBox::SetLocked(Boolean locked) { Edit(Widget())->setReadOnly(locked != False); }

void TextBox::SetPasswordChar(const QString& mask) {
  passwordChar_ = mask.left(1);
  QLineEdit* edit = Edit(Widget());
  edit->setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
  if (!passwordChar_.isEmpty()) {
    // Qt draws its own mask character; the style hint picks it.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(passwordChar_.at(0).unicode()));
  } else {
    edit->setStyleSheet({});
  }
}

void TextBox::SetAlignment(Integer alignment) {
  if (alignment < 0 || alignment > 2) RaiseInvalidPropertyValue();
  alignment_ = alignment;
  const Qt::Alignment horizontal = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  Edit(Widget())->setAlignment(horizontal | Qt::AlignVCenter);
}

void TextBox::SetForeColor(Long color) {
  foreColor_ = color;
  ApplyColors();
}
void TextBox::SetBackColor(Long color) {
  backColor_ = color;
  ApplyColors();
}

void TextBox::ApplyColors() {
  SetWidgetColors(*Widget(), QPalette::Text, foreColor_, QPalette::Base, backColor_);
}

void TextBox::SetMargins(int leftPixels, int rightPixels) {
  QMargins m = Edit(Widget())->textMargins();
  // Qt repaints the box on every margin write; a layout that runs on each repaint (as a user
  // control's may) would otherwise keep the box repainting for ever.
  if (m.left() == leftPixels && m.right() == rightPixels) return;
  m.setLeft(leftPixels);
  m.setRight(rightPixels);
  Edit(Widget())->setTextMargins(m);
}
int TextBox::LeftMargin() const { return Edit(Widget())->textMargins().left(); }
int TextBox::RightMargin() const { return Edit(Widget())->textMargins().right(); }

}  // namespace forms
