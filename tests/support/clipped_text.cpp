/*
 * Finds texts that do not fit their widgets, by comparing the size a text needs in the widget's
 * font with the room the widget gives it. FindClippedTexts passes the window and all its
 * descendants to Check, which picks the measuring function for the widget's kind; these hand both
 * sizes to Report, which alone decides what is recorded. Geometry is taken as it stands at the
 * call, so layouts must be settled first. The results point to the widgets and must not be used
 * for access after the window is gone.
 */
#include "tests/support/clipped_text.h"

#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/services/fonts.h"
#include "platform/forms/twips.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <climits>

namespace rovovez::test {
namespace {

// Pixels between a button's picture and its text, as the styles lay them out.
constexpr int kIconTextGap = 4;

// Joins the object names from the window down to the widget, skipping unnamed ones: a label
// lblName in an unnamed panel of Form1 gives "Form1/lblName". The climb ends at the first window,
// so a dialog's parent is not included.
QString NamePath(const QWidget& widget) {
  QStringList names;
  for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (!w->objectName().isEmpty()) names.prepend(w->objectName());
  }
  return names.join(QLatin1Char('/'));
}

void Report(std::vector<ClippedText>& found, const QWidget& widget, const QString& text, QSize needed,
            QSize room) {
  // One dimension too small is enough, and an exact fit passes: 80 x 13 needed in 80 x 12 is
  // recorded, in 80 x 13 it is not.
  if (needed.width() > room.width() || needed.height() > room.height()) {
    found.push_back({&widget, NamePath(widget), text, needed, room});
  }
}

void CheckLabel(std::vector<ClippedText>& found, const QLabel& label) {
  if (label.text().isEmpty()) return;
  const QFontMetrics metrics(label.font());
  QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  // QLabel's default indent is negative, meaning none was set, so only a positive one takes room.
  if (label.indent() > 0) room.adjust(label.indent(), 0, 0, 0);
  // In plain text format an ampersand is measured as a character; otherwise it marks the mnemonic
  // and "&Name" is as wide as "Name".
  const int mnemonic = label.textFormat() == Qt::PlainText ? 0 : Qt::TextShowMnemonic;
  QSize needed;
  if (label.wordWrap()) {
    // Wrapped lines take the label's width; a word longer than it still sticks out.
    needed = metrics.boundingRect(QRect(0, 0, room.width(), INT_MAX), Qt::TextWordWrap | mnemonic, label.text()).size();
  } else {
    // Without wrapping, only line breaks in the text itself add height.
    needed = metrics.size(mnemonic, label.text());
  }
  Report(found, label, label.text(), needed, room.size());
}

// Rebuilds the style option from public getters, because Qt's own initStyleOption() is protected.
// The flat and default features are carried over since a style may lay out the contents
// differently for them.
QStyleOptionButton ButtonOption(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (push->isDefault() || push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  }
  return option;
}

void CheckButton(std::vector<ClippedText>& found, const QAbstractButton& button) {
  if (button.text().isEmpty()) return;
  const QStyleOptionButton option = ButtonOption(button);
  // Check boxes and radio buttons have their own contents area, which leaves out the indicator;
  // the other buttons are measured as push buttons.
  QStyle::SubElement contents;
  if (qobject_cast<const QCheckBox*>(&button)) {
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(&button)) {
    contents = QStyle::SE_RadioButtonContents;
  } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;  // the text is not shown
    contents = QStyle::SE_PushButtonContents;
  } else {
    contents = QStyle::SE_PushButtonContents;
  }
  QRect room = button.style()->subElementRect(contents, &option, &button);
  // The push button area holds picture and text together. With a 16 pixel icon, a width of 75
  // leaves 75 - 16 - 4 = 55 for the text.
  if (contents == QStyle::SE_PushButtonContents && !button.icon().isNull()) {
    room.setWidth(room.width() - button.iconSize().width() - kIconTextGap);
  }
  const QSize needed = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text());
  Report(found, button, button.text(), needed, room.size());
}

void CheckFrame(std::vector<ClippedText>& found, const forms::FrameBox& frame) {
  if (frame.title().isEmpty()) return;
  const QSize needed = QFontMetrics(frame.font()).size(Qt::TextShowMnemonic, frame.title());
  // The frame itself says where its caption may go, so no style is asked here.
  Report(found, frame, frame.title(), needed, frame.CaptionArea().size());
}

void CheckTabs(std::vector<ClippedText>& found, const QTabBar& bar) {
  const QFontMetrics metrics(bar.font());
  // The style's padding inside a tab is not available to the text and is taken off each tab's
  // width below.
  const int spacing = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
  for (int i = 0; i < bar.count(); ++i) {
    const QRect tab = bar.tabRect(i);
    // A tab past the bar's right end is cut there.
    const int width = std::min(tab.right(), bar.width() - 1) - tab.left() + 1;
    Report(found, bar, bar.tabText(i), metrics.size(Qt::TextShowMnemonic, bar.tabText(i)),
           QSize(width - spacing, tab.height()));
  }
}

void Check(std::vector<ClippedText>& found, const QWidget& widget) {
  // The runtime draws a symbol font's glyphs itself, fitted to the control.
  if (forms::IsSymbolFamily(widget.font().family())) return;
  // Widgets of other kinds, such as text fields, pass without a check.
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    CheckLabel(found, *label);
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    CheckButton(found, *button);
  } else if (const auto* frame = dynamic_cast<const forms::FrameBox*>(&widget)) {
    CheckFrame(found, *frame);
  } else if (const auto* bar = qobject_cast<const QTabBar*>(&widget)) {
    CheckTabs(found, *bar);
  }
}

}  // namespace

std::vector<ClippedText> FindClippedTexts(const QWidget& window) {
  std::vector<ClippedText> found;
  // findChildren() returns descendants at every depth but not the window itself, which is checked
  // separately.
  Check(found, window);
  for (const QWidget* child : window.findChildren<QWidget*>()) Check(found, *child);
  return found;
}

std::vector<ClippedText> FindClippedTexts(const forms::Form& form) { return FindClippedTexts(*form.Window()); }

std::ostream& operator<<(std::ostream& out, const ClippedText& clipped) {
  // A dimension that fits counts as 0, not as a negative shortage: 90 x 13 needed in 80 x 16 is
  // short by 10 x 0.
  const int shortX = std::max(0, clipped.needed.width() - clipped.room.width());
  const int shortY = std::max(0, clipped.needed.height() - clipped.room.height());
  return out << clipped.name.toStdString() << " \"" << clipped.text.toStdString() << "\" needs "
             << clipped.needed.width() << " x " << clipped.needed.height() << " px, has " << clipped.room.width()
             << " x " << clipped.room.height() << ": short by " << shortX << " x " << shortY << " px ("
             << forms::PixelsToTwipsX(shortX) << " x " << forms::PixelsToTwipsY(shortY) << " twips)";
}

}  // namespace rovovez::test
