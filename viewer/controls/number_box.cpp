#include "viewer/controls/number_box.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/twips.h"
#include "platform/forms/vb.h"

namespace viewer {
namespace {

constexpr Long kDefaultMax = std::numeric_limits<Long>::max();
constexpr Long kDefaultMin = 0;
constexpr Long kDefaultIncrement = 1;
constexpr Long kDefaultStepInterval = 4000;
constexpr Long kDefaultStepFactor = 10;
constexpr Long kDefaultForeColor = forms::kSystemWindowText;

// Smallest and largest outer sizes, in twips.
constexpr forms::Single kMinWidth = 495;
constexpr forms::Single kMinHeight = 285;
constexpr forms::Single kMaxHeight = 315;

constexpr Integer kKeyPageUp = 33;
constexpr Integer kKeyPageDown = 34;
constexpr Integer kKeyUp = 38;
constexpr Integer kKeyDown = 40;
constexpr Integer kBackspace = 8;

Long ClampToLong(long long value) {
  return static_cast<Long>(
      std::clamp<long long>(value, std::numeric_limits<Long>::min(), std::numeric_limits<Long>::max()));
}

// The text read as a number, rounded half to even; 0 when it does not fit 32 bits.
Long ReadNumber(const QString& text) {
  try {
    return forms::CLng(forms::Val(text));
  } catch (const forms::RuntimeError&) {
    return 0;
  }
}

// The width of the spin arrows: one less than a scroll bar's thumb, at most 21 pixels.
int SpinWidthPixels() {
  const int thumb = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return std::min(thumb - 1, 21);
}

}  // namespace

NumberBox::NumberBox(forms::Container& parent, const QString& name)
    : forms::UserControl(parent, name),
      text_(*this, QStringLiteral("TextC")),
      scroll_(*this, QStringLiteral("Scroll")) {
  scroll_.SetMin(-20);
  scroll_.SetMax(20);
  scroll_.SetValue(0);
  scroll_.SetSmallChange(1);
  scroll_.SetTabStop(forms::False);
  scroll_.SetTabIndex(0);
  text_.SetTabIndex(1);
  scroll_.ZOrder(0);
  SetFocusChild(text_);

  text_.Change = [this] { TextChanged(); };
  text_.KeyPress = [this](Integer& keyAscii) { TextKeyPress(keyAscii); };
  text_.KeyDown = [this](Integer& keyCode, Integer& shift) { KeyDown(keyCode, shift); };
  text_.KeyUp = [this](Integer& keyCode, Integer& shift) { KeyUp(keyCode, shift); };
  text_.MouseDown = [this](Integer& b, Integer& s, forms::Single& x, forms::Single& y) {
    MouseDown(b, s, x, y);
  };
  text_.MouseMove = [this](Integer& b, Integer& s, forms::Single& x, forms::Single& y) {
    MouseMove(b, s, x, y);
  };
  text_.MouseUp = [this](Integer& b, Integer& s, forms::Single& x, forms::Single& y) { MouseUp(b, s, x, y); };
  text_.Click = [this] { Click(); };
  text_.DblClick = [this] { DblClick(); };
  text_.Validate = [this](Boolean& cancel) { Validate(cancel); };
  scroll_.Change = [this] { ScrollChanged(); };
}

// The change handler: every change of the text, and every bound or unit change, passes here once.
void NumberBox::TextChanged() {
  // Our own write below notifies again; that nested pass is swallowed.
  if (inChange_) return;
  inChange_ = true;
  // Cleared however the pass ends, so that a host's Change handler that throws leaves the box alive.
  const std::unique_ptr<bool, void (*)(bool*)> guard(&inChange_, [](bool* flag) { *flag = false; });
  const Long caret = text_.SelStart();
  const QString typed = text_.Text();
  Long value = ReadNumber(typed);
  if (value > max_) value = max_;
  if (value < min_) value = min_;
  value_ = value;
  text_.SetText(DisplayText());
  // The caret stays where the user typed, but never inside the unit text. A text left without any
  // digit shows the value it takes selected instead, so that the digits typed next replace it
  // rather than go in front of it (emptying the box and typing 3 gives 3, not 30).
  const Long digits = static_cast<Long>(QString::number(value_).size());
  const bool emptied = std::none_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
  text_.SetSelStart(emptied ? 0 : std::min(caret, digits));
  if (emptied) text_.SetSelLength(digits);
  PropertyChanged(QStringLiteral("Value"));
  Change();
}

QString NumberBox::DisplayText() const {
  QString text = QString::number(value_);
  if (!suffix_.isEmpty()) text += QLatin1Char(' ') + suffix_;
  return text;
}

// Digits and Backspace only; the host sees the key first and may change or cancel it.
void NumberBox::TextKeyPress(Integer& keyAscii) {
  KeyPress(keyAscii);
  const bool digit = keyAscii >= '0' && keyAscii <= '9';
  if (!digit && keyAscii != kBackspace) keyAscii = 0;
}

// Keys pressed in the children reach this first (key preview); the key goes on to the text box.
void NumberBox::OnKeyDown(Integer& keyCode, Integer&) {
  switch (keyCode) {
    case kKeyUp: Increase(step_); break;
    case kKeyDown: Decrease(step_); break;
    case kKeyPageUp: Increase(ClampToLong(10LL * step_)); break;
    case kKeyPageDown: Decrease(ClampToLong(10LL * step_)); break;
    default: break;
  }
}

// The spin bar rests at 0: the lower arrow moves it above, the upper arrow below.
void NumberBox::ScrollChanged() {
  const Integer position = scroll_.Value();
  if (position == 0) return;
  if (position > 0)
    Decrease(step_);
  else
    Increase(step_);
  scroll_.SetValue(0);
}

// Sums beyond 32 bits stop at the 32-bit limit, so a step past the end of the range lands on the
// nearer bound instead of wrapping to the other one.
void NumberBox::PutValueText(long long value) { text_.SetText(QString::number(ClampToLong(value))); }

Long NumberBox::Increase(Long amount) {
  const Long before = value_;
  PutValueText(static_cast<long long>(value_) + amount);
  return before;
}

Long NumberBox::Decrease(Long amount) {
  const Long before = value_;
  PutValueText(static_cast<long long>(value_) - amount);
  return before;
}

void NumberBox::SetValue(Long value) {
  PutValueText(value);
  PropertyChanged(QStringLiteral("Value"));
}

void NumberBox::SetMax(Long max) {
  if (max <= min_) forms::RaiseInvalidPropertyValue();
  max_ = max;
  PropertyChanged(QStringLiteral("Max"));
  TextChanged();
}

void NumberBox::SetMin(Long min) {
  if (min >= max_) forms::RaiseInvalidPropertyValue();
  min_ = min;
  PropertyChanged(QStringLiteral("Min"));
  TextChanged();
}

void NumberBox::SetIncrement(Long increment) {
  increment_ = increment;
  step_ = increment;
  PropertyChanged(QStringLiteral("Increment"));
}

void NumberBox::SetStepped(Boolean stepped) {
  stepped_ = stepped;
  PropertyChanged(QStringLiteral("Stepped"));
}

void NumberBox::SetStepInterval(Long interval) {
  stepInterval_ = interval;
  PropertyChanged(QStringLiteral("StepInterval"));
}

void NumberBox::SetStepFactor(const QVariant& factor) {
  stepFactor_ = forms::CLng(factor);
  PropertyChanged(QStringLiteral("StepFactor"));
}

void NumberBox::SetSuffix(const QString& suffix) {
  suffix_ = suffix;
  PropertyChanged(QStringLiteral("Suffix"));
  TextChanged();
}

Long NumberBox::ForeColor() const { return text_.ForeColor(); }

void NumberBox::SetForeColor(Long color) {
  text_.SetForeColor(color);
  PropertyChanged(QStringLiteral("ForeColor"));
}

Boolean NumberBox::Enabled() const { return text_.Enabled(); }

void NumberBox::SetEnabled(Boolean enabled) {
  forms::UserControl::SetEnabled(enabled);
  text_.SetEnabled(enabled);
  scroll_.SetEnabled(enabled);
  PropertyChanged(QStringLiteral("Enabled"));
}

QFont NumberBox::Font() const { return text_.Font(); }

void NumberBox::SetFont(const QFont& font) {
  text_.SetFont(font);
  PropertyChanged(QStringLiteral("Font"));
}

Long NumberBox::Alignment() const { return text_.Alignment(); }

void NumberBox::SetAlignment(Long alignment) {
  if (alignment < 0 || alignment > 2) forms::RaiseInvalidPropertyValue();
  text_.SetAlignment(static_cast<Integer>(alignment));
  PropertyChanged(QStringLiteral("Alignment"));
}

Boolean NumberBox::Locked() const { return text_.Locked(); }

void NumberBox::SetLocked(Boolean locked) {
  text_.SetLocked(locked);
  PropertyChanged(QStringLiteral("Locked"));
}

QString NumberBox::ToolTipText() const { return text_.ToolTipText(); }

void NumberBox::SetToolTipText(const QString& text) {
  text_.SetToolTipText(text);
  PropertyChanged(QStringLiteral("ToolTipText"));
}

void NumberBox::OnResize() {
  if (Width() < kMinWidth) SetWidth(kMinWidth);
  if (Height() < kMinHeight)
    SetHeight(kMinHeight);
  else if (Height() > kMaxHeight)
    SetHeight(kMaxHeight);
  const int spinPixels = SpinWidthPixels();
  // Typed text stays clear of the spin arrows.
  text_.SetMargins(text_.LeftMargin(), spinPixels);
  const forms::Single tpx = forms::TwipsPerPixelX();
  const forms::Single spinTwips = static_cast<forms::Single>(std::nearbyint(tpx * spinPixels));
  // Two pixels in from the right, top and bottom edges, inside the text box's border.
  scroll_.Move(Width() - spinTwips - 2 * tpx, 2 * tpx, spinTwips, Height() - 4 * tpx);
  text_.Move(0, 0, Width(), Height());
}

// A new instance also takes the host's font, which its stored properties then compare against.
void NumberBox::InitProperties() {
  text_.SetFont(AmbientFont());
  increment_ = kDefaultIncrement;
  step_ = kDefaultIncrement;
  text_.SetText(QString::number(0));
  SetMax(kDefaultMax);
  SetMin(kDefaultMin);
  SetStepped(forms::False);
  SetStepInterval(kDefaultStepInterval);
  SetStepFactor(kDefaultStepFactor);
  SetSuffix(QString());
}

// A stored range lying wholly below the bounds in place (a maximum of 0 or less while Min is still
// 0) is applied minimum first, so that every range the control can hold can also be read back.
void NumberBox::ApplyBounds(Long max, Long min) {
  if (max > min_) {
    SetMax(max);
    SetMin(min);
  } else {
    SetMin(min);
    SetMax(max);
  }
}

void NumberBox::ReadProperties(const forms::PropertyBag& bag) {
  ApplyBounds(forms::CLng(bag.ReadProperty(QStringLiteral("Max"), kDefaultMax)),
              forms::CLng(bag.ReadProperty(QStringLiteral("Min"), kDefaultMin)));
  text_.SetText(QString::number(forms::CLng(bag.ReadProperty(QStringLiteral("Value"), 0))));
  SetStepped(static_cast<Boolean>(forms::CLng(bag.ReadProperty(QStringLiteral("Stepped"), forms::False))));
  SetStepInterval(forms::CLng(bag.ReadProperty(QStringLiteral("StepInterval"), kDefaultStepInterval)));
  SetStepFactor(bag.ReadProperty(QStringLiteral("StepFactor"), kDefaultStepFactor));
  SetIncrement(forms::CLng(bag.ReadProperty(QStringLiteral("Increment"), kDefaultIncrement)));
  SetSuffix(bag.ReadProperty(QStringLiteral("Suffix"), QString()).toString());
  SetForeColor(forms::CLng(bag.ReadProperty(QStringLiteral("ForeColor"), kDefaultForeColor)));
  SetEnabled(static_cast<Boolean>(forms::CLng(bag.ReadProperty(QStringLiteral("Enabled"), forms::True))));
  SetFont(bag.ReadProperty(QStringLiteral("Font"), AmbientFont()).value<QFont>());
  SetAlignment(forms::CLng(bag.ReadProperty(QStringLiteral("Alignment"), 0)));
  SetLocked(static_cast<Boolean>(forms::CLng(bag.ReadProperty(QStringLiteral("Locked"), forms::False))));
}

void NumberBox::WriteProperties(forms::PropertyBag& bag) const {
  bag.WriteProperty(QStringLiteral("Value"), value_, 0);
  bag.WriteProperty(QStringLiteral("Max"), max_, kDefaultMax);
  bag.WriteProperty(QStringLiteral("Min"), min_, kDefaultMin);
  bag.WriteProperty(QStringLiteral("Stepped"), stepped_, forms::False);
  bag.WriteProperty(QStringLiteral("StepInterval"), stepInterval_, kDefaultStepInterval);
  bag.WriteProperty(QStringLiteral("StepFactor"), stepFactor_, kDefaultStepFactor);
  bag.WriteProperty(QStringLiteral("Increment"), increment_, kDefaultIncrement);
  bag.WriteProperty(QStringLiteral("Suffix"), suffix_, QString());
  bag.WriteProperty(QStringLiteral("ForeColor"), ForeColor(), kDefaultForeColor);
  bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), forms::True);
  bag.WriteProperty(QStringLiteral("Font"), Font(), AmbientFont());
  bag.WriteProperty(QStringLiteral("Alignment"), static_cast<Integer>(Alignment()), Integer{0});
  bag.WriteProperty(QStringLiteral("Locked"), Locked(), forms::False);
}

}  // namespace viewer
