/*
 * Wraps a label that covers the whole control and holds most of the properties itself; only the
 * URL and the focus flag are kept beside it. Setters change the label and then report the change,
 * while loading from a property bag sets the values without reporting. A mouse click on the label
 * and the Enter key both end in OpenLink. Focus changes only set the flag and ask for a repaint;
 * the repaint starts a timer, whose tick draws or erases the rectangle.
 */
#include "viewer/controls/hyper_link.h"

#include <QCursor>

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/services/shell.h"
#include "platform/forms/twips.h"
#include "viewer/controls/link_color.h"

namespace viewer {
namespace {

const QString kDefaultCaption = QStringLiteral("Link");
constexpr forms::Long kDefaultBackColor = forms::kSystemButtonFace;
constexpr forms::Integer kEnter = 13;

// The look before any properties arrive; InitProperties and ReadProperties each put another font
// in its place.
QFont DesignFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  font.setUnderline(true);
  return font;
}

}  // namespace

HyperLink::HyperLink(forms::Container& parent, const QString& name)
    : forms::UserControl(parent, name),
      link_(*this, QStringLiteral("Link")),
      drawTimer_(*this, QStringLiteral("Drawtimer")) {
  // Sizes are in twips: at 96 dpi, with 15 to the pixel, this is 107 by 34 pixels.
  Move(Left(), Top(), 1605, 510);
  SetCanGetFocus(forms::True);
  // Click comes from the label alone (after the link has been opened), not from the surface beneath.
  SetClickOnMouseRelease(false);
  link_.SetCaption(kDefaultCaption);
  link_.Move(0, 0, 1335, 375);
  link_.SetFont(DesignFont());
  link_.SetBackStyle(1);
  link_.SetMouseIcon(QCursor(Qt::PointingHandCursor));
  link_.SetMousePointer(forms::kHandPointer);
  link_.SetForeColor(UserLinkColor());
  link_.Click = [this] { OpenLink(); };
  // The focus rectangle is drawn a moment after each repaint, so that it lands on top of the label.
  drawTimer_.SetInterval(1);
  drawTimer_.Tick = [this] { DrawFocus(); };
}

void HyperLink::SetCaption(const QString& caption) {
  link_.SetCaption(caption);
  // A new caption can change the width of a label that sizes itself, and the control has to follow
  // it.
  OnResize();
  PropertyChanged(QStringLiteral("Caption"));
}

// Any text is taken as it is; it is first used when the link is opened.
void HyperLink::SetURL(const QString& url) {
  url_ = url;
  PropertyChanged(QStringLiteral("URL"));
}

void HyperLink::SetEnabled(forms::Boolean enabled) {
  link_.SetEnabled(enabled);
  // Goes together with the label's state, so that the keyboard cannot stop at a link that does
  // nothing.
  SetCanGetFocus(enabled);
  PropertyChanged(QStringLiteral("Enabled"));
}

void HyperLink::SetAutoSize(forms::Boolean autoSize) {
  link_.SetAutoSize(autoSize);
  OnResize();
  PropertyChanged(QStringLiteral("AutoSize"));
}

void HyperLink::SetAlignment(forms::Long alignment) {
  // Tested on the Long, before the cast to Integer could turn a large number into one that looks
  // valid. The alignment also decides which way OnResize shifts a control that sizes itself.
  if (alignment < 0 || alignment > 2) forms::RaiseInvalidPropertyValue();
  link_.SetAlignment(static_cast<forms::Integer>(alignment));
  PropertyChanged(QStringLiteral("Alignment"));
}

void HyperLink::SetFont(const QFont& font) {
  link_.SetFont(font);
  PropertyChanged(QStringLiteral("Font"));
}

void HyperLink::SetBackColor(forms::Long color) {
  link_.SetBackColor(color);
  // The surface beneath gets the same colour as the label. The class name is needed here: without
  // it the method would call itself without end.
  forms::UserControl::SetBackColor(color);
  PropertyChanged(QStringLiteral("BackColor"));
}

// The shell's answer is not examined: a link that opens nothing still clicks.
void HyperLink::OpenLink() {
  forms::ShellOpen(url_.toStdString());
  Click();
}

void HyperLink::OnKeyPress(forms::Integer& keyAscii) {
  // Enter does not pass through the label, so its enabled state has to be asked for here.
  if (keyAscii == kEnter && link_.Enabled()) OpenLink();
}

void HyperLink::OnGotFocus() {
  // Set before the repaint is asked for, because DrawFocus reads the flag when the timer ticks
  // after it.
  linkHasFocus_ = true;
  Refresh();
}

void HyperLink::OnLostFocus() {
  linkHasFocus_ = false;
  Refresh();
}

void HyperLink::OnPaint() { drawTimer_.SetEnabled(forms::True); }

void HyperLink::DrawFocus() {
  // Wipes the old rectangle first, so losing the focus erases it by the same path that draws it.
  Cls();
  if (linkHasFocus_) {
    const int right = forms::TwipsToPixelsX(ScaleWidth());
    const int bottom = forms::TwipsToPixelsY(ScaleHeight()) - 1;
    // Leaves one pixel row free above and below: at a height of 34 pixels, bottom is 33 and the
    // rectangle covers rows 1 to 32.
    DrawFocusRect(QRect(0, 1, right, bottom - 1));
  }
  // Makes the timer fire once for a repaint; the next OnPaint starts it again.
  drawTimer_.SetEnabled(forms::False);
}

// Without AutoSize the label fills the control. With it the label has fitted itself to its caption
// and the control follows, moving so that the text keeps its right edge (right-aligned) or its centre
// (centred) where it was.
void HyperLink::OnResize() {
  if (link_.AutoSize()) {
    // Positive when the label is the smaller. With the control at 1000 and 1605 wide and the label
    // 1335 wide, dx is 270: right-aligned it moves to 1270 and its right edge stays at 2605;
    // centred it moves to 1135. A longer caption gives a negative dx and moves it left.
    const forms::Single dx = ScaleWidth() - link_.Width();
    const forms::Single dy = ScaleHeight() - link_.Height();
    if (link_.Alignment() == 1)
      Move(Left() + dx, Top() + dy);
    else if (link_.Alignment() == 2)
      Move(Left() + dx / 2, Top() + dy / 2);
    // Once the sizes agree nothing moves, so a resize set off by this Move would find no
    // difference and go no further.
    if (Width() != link_.Width() || Height() != link_.Height()) {
      Move(Left(), Top(), link_.Width(), link_.Height());
    }
  }
  link_.Move(0, 0, ScaleWidth(), ScaleHeight());
  Refresh();
}

// Gives a new control its starting values: caption and URL are both built from the instance name,
// and font and background come from the surroundings, with the underline added.
void HyperLink::InitProperties() {
  link_.SetCaption(InstanceName());
  QFont font = AmbientFont();
  font.setUnderline(true);
  link_.SetFont(font);
  url_ = QStringLiteral("http://") + InstanceName() + QLatin1Char('/');
  SetBackColor(AmbientBackColor());
}

// Works on the label and the base class directly instead of through the setters, so that loading
// does not count as a change. What the setters keep in step, such as enabled state and focus, must
// therefore be paired here too.
void HyperLink::ReadProperties(const forms::PropertyBag& bag) {
  const auto enabled =
      static_cast<forms::Boolean>(forms::CLng(bag.ReadProperty(QStringLiteral("Enabled"), forms::True)));
  link_.SetEnabled(enabled);
  SetCanGetFocus(enabled);
  link_.SetCaption(bag.ReadProperty(QStringLiteral("Caption"), kDefaultCaption).toString());
  link_.SetAutoSize(
      static_cast<forms::Boolean>(forms::CLng(bag.ReadProperty(QStringLiteral("AutoSize"), forms::False))));
  link_.SetAlignment(
      static_cast<forms::Integer>(forms::CLng(bag.ReadProperty(QStringLiteral("Alignment"), 0))));
  url_ = bag.ReadProperty(QStringLiteral("URL"), QString()).toString();
  link_.SetFont(bag.ReadProperty(QStringLiteral("Font"), AmbientFont()).value<QFont>());
  const forms::Long backColor = forms::CLng(bag.ReadProperty(QStringLiteral("BackColor"), kDefaultBackColor));
  link_.SetBackColor(backColor);
  forms::UserControl::SetBackColor(backColor);
}

// The names and defaults have to match those in ReadProperties; if they differed, a property left
// at its default could come back with another value.
void HyperLink::WriteProperties(forms::PropertyBag& bag) const {
  bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), forms::True);
  bag.WriteProperty(QStringLiteral("Caption"), Caption(), kDefaultCaption);
  bag.WriteProperty(QStringLiteral("AutoSize"), AutoSize(), forms::False);
  bag.WriteProperty(QStringLiteral("Alignment"), static_cast<forms::Integer>(Alignment()), forms::Integer{0});
  bag.WriteProperty(QStringLiteral("URL"), url_, QString());
  bag.WriteProperty(QStringLiteral("Font"), Font(), AmbientFont());
  bag.WriteProperty(QStringLiteral("BackColor"), BackColor(), kDefaultBackColor);
}

}  // namespace viewer
