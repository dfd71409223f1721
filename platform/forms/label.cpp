/*
 * Backs a label's properties with a QLabel. Caption and WordWrap live in the widget itself, while
 * colours, styles, alignment and AutoSize are kept in fields. Setters that can change the needed
 * size end in Fit, which resizes only under AutoSize; the colour setters go through ApplyColors.
 */
#include "platform/forms/label.h"

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"

#include <QLabel>

namespace forms {
namespace {

QLabel* AsLabel(QWidget* w) { return static_cast<QLabel*>(w); }

Qt::Alignment ToQtAlignment(Integer alignment) {
  switch (alignment) {
    case 1: return Qt::AlignRight | Qt::AlignTop;
    case 2: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
  }
}

}  // namespace

Label::Label(Container& parent, const QString& name)
    : Control(parent, new QLabel, name), foreColor_(kSystemButtonText), backColor_(kSystemButtonFace) {
  auto* label = AsLabel(Widget());
  label->setFocusPolicy(Qt::NoFocus);
  // Plain text keeps Qt from reading markup in a caption as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(ToQtAlignment(0));
  label->setAutoFillBackground(true);
  ApplyColors();
}

QString Label::Caption() const { return AsLabel(Widget())->text(); }

void Label::SetCaption(const QString& caption) {
  AsLabel(Widget())->setText(caption);
  Fit();
}

void Label::SetAutoSize(Boolean autoSize) {
  autoSize_ = autoSize != False;
  Fit();
}

Boolean Label::WordWrap() const { return ToBoolean(AsLabel(Widget())->wordWrap()); }
void Label::SetWordWrap(Boolean wrap) {
  AsLabel(Widget())->setWordWrap(wrap != False);
  Fit();
}

void Label::SetAlignment(Integer alignment) {
  // The check comes before the store, so a rejected value changes neither the field nor the
  // widget.
  if (alignment < 0 || alignment > 2) RaiseInvalidPropertyValue();
  alignment_ = alignment;
  AsLabel(Widget())->setAlignment(ToQtAlignment(alignment));
}

void Label::SetForeColor(Long color) {
  foreColor_ = color;
  ApplyColors();
}
void Label::SetBackColor(Long color) {
  backColor_ = color;
  ApplyColors();
}
void Label::SetBackStyle(Integer style) {
  if (style < 0 || style > 1) RaiseInvalidPropertyValue();
  backStyle_ = style;
  Widget()->setAutoFillBackground(style == 1);
}
void Label::SetBorderStyle(Integer style) {
  if (style < 0 || style > 1) RaiseInvalidPropertyValue();
  borderStyle_ = style;
  AsLabel(Widget())->setFrameStyle(style == 1 ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  // The frame counts in the size hint, so a changed border needs a new fit.
  Fit();
}

void Label::SetFont(const QFont& font) {
  // The font must be set first, as Fit measures the caption with it.
  Control::SetFont(font);
  Fit();
}

void Label::ApplyColors() {
  SetWidgetColors(*Widget(), QPalette::WindowText, foreColor_, QPalette::Window, backColor_);
}

// With WordWrap a label 100 pixels wide stays 100 wide and only its height follows the wrapped
// lines; without it both sides come from the size hint.
void Label::Fit() {
  if (!autoSize_) return;
  auto* label = AsLabel(Widget());
  if (label->wordWrap()) {
    label->resize(label->width(), label->heightForWidth(label->width()));
  } else {
    label->resize(label->sizeHint());
  }
}

}  // namespace forms
