#include "platform/forms/frame.h"

#include "platform/forms/colors.h"

#include <QGroupBox>

namespace forms {

Frame::Frame(Container& parent, const QString& name)
    : Control(parent, new QGroupBox, name), backColor_(parent.BackColor()) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  SetBackColor(backColor_);
}

QString Frame::Caption() const { return static_cast<QGroupBox*>(Widget())->title(); }
void Frame::SetCaption(const QString& caption) { static_cast<QGroupBox*>(Widget())->setTitle(caption); }

void Frame::SetBackColor(Long color) {
  backColor_ = color;
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  Widget()->setPalette(palette);
}

}  // namespace forms
