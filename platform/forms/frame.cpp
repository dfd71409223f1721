#include "platform/forms/frame.h"

#include "platform/forms/colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>

namespace forms {
namespace {

// Pixels between the left border and the caption's background, and around the caption's text
// inside it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionPadding = 2;

}  // namespace

QRect FrameBox::CaptionArea() const {
  const int left = kCaptionIndent + kCaptionPadding;
  const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
  return QRect(left, 0, std::max(0, width() - 2 * left), lineHeight);
}

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = CaptionArea();
  // An etched line, as the window system draws a group's border; the styles' own group-box frame
  // makes room for a title above itself.
  qDrawShadeRect(&painter, rect().adjusted(0, area.height() / 2, 0, 0), palette(), true, 1, 0);
  if (title().isEmpty()) return;
  const int textWidth = fontMetrics().size(Qt::TextShowMnemonic, title()).width();
  const QRect text(area.left(), area.top(), std::min(textWidth, area.width()), area.height());
  // The caption's background interrupts the border line.
  painter.fillRect(text.adjusted(-kCaptionPadding, 0, kCaptionPadding, 0), palette().brush(QPalette::Window));
  painter.setClipRect(area);
  style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                        isEnabled(), title(), QPalette::WindowText);
}

Frame::Frame(Container& parent, const QString& name)
    : Control(parent, new FrameBox, name), backColor_(parent.BackColor()) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  Widget()->setAutoFillBackground(true);  // a frame is filled with its BackColor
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
