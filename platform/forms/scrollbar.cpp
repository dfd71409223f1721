/*
 * Maps a vertical QScrollBar to the form's properties and events, with the Qt widget holding all
 * the values. Its signals raise Change and Scroll, whether the value was moved by the user or by
 * code in the case of Change. The setters check what Qt would otherwise quietly adjust.
 */
#include "platform/forms/scrollbar.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/errors.h"

#include <QScrollBar>

namespace forms {
namespace {

QScrollBar* Bar(QWidget* w) { return static_cast<QScrollBar*>(w); }

}  // namespace

VScrollBar::VScrollBar(Container& parent, const QString& name) : Control(parent, new QScrollBar(Qt::Vertical), name) {
  QScrollBar* bar = Bar(Widget());
  bar->setRange(0, 32767);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::StrongFocus);
  // Without tracking, a drag reports its new value once, when the thumb is released.
  bar->setTracking(false);
  QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { FromWindowSystem([this] { Change(); }); });
  QObject::connect(bar, &QScrollBar::sliderMoved, this, [this] { FromWindowSystem([this] { Scroll(); }); });
  SetClickOnMouseRelease(false);
}

Integer VScrollBar::Min() const { return static_cast<Integer>(Bar(Widget())->minimum()); }
Integer VScrollBar::Max() const { return static_cast<Integer>(Bar(Widget())->maximum()); }
void VScrollBar::SetMin(Integer min) { Bar(Widget())->setMinimum(min); }
// Qt keeps the value inside the range: with Value 50, a new maximum of 20 moves it to 20 and so
// raises Change. A maximum below the minimum pulls the minimum down with it.
void VScrollBar::SetMax(Integer max) { Bar(Widget())->setMaximum(max); }
Integer VScrollBar::Value() const { return static_cast<Integer>(Bar(Widget())->value()); }
void VScrollBar::SetValue(Integer value) {
  // QScrollBar would clamp silently; here 11 with a maximum of 10 is an error and the value stays.
  if (value < Min() || value > Max()) RaiseInvalidPropertyValue();
  Bar(Widget())->setValue(value);
}
Integer VScrollBar::SmallChange() const { return static_cast<Integer>(Bar(Widget())->singleStep()); }
void VScrollBar::SetSmallChange(Integer change) {
  if (change < 1) RaiseInvalidPropertyValue();
  Bar(Widget())->setSingleStep(change);
}
Integer VScrollBar::LargeChange() const { return static_cast<Integer>(Bar(Widget())->pageStep()); }
void VScrollBar::SetLargeChange(Integer change) {
  if (change < 1) RaiseInvalidPropertyValue();
  // The page step also sets the thumb's length relative to the range.
  Bar(Widget())->setPageStep(change);
}

}  // namespace forms
