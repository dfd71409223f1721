#pragma once
// NumberBox: the viewer's whole-number entry control. A text box showing one 32-bit value, followed by
// a blank and a unit text when one is set, with two spin arrows at its right end. Typing digits, the
// spin arrows and the Up/Down/Page Up/Page Down keys change the value; whatever reaches the text is
// read back as a number, clamped into Min..Max and written back, so the text always shows the value
// the control holds. Hosts place it with Load() and address it through the properties below.

#include <QVariant>

#include "platform/forms/scrollbar.h"
#include "platform/forms/text_box.h"
#include "platform/forms/user_control.h"

namespace viewer {

using forms::Boolean;
using forms::Integer;
using forms::Long;

class NumberBox : public forms::UserControl {
 public:
  NumberBox(forms::Container& parent, const QString& name);

  Long Value() const { return value_; }
  void SetValue(Long value);
  Long Max() const { return max_; }
  void SetMax(Long max);  // error 380 unless above Min; nothing changes then
  Long Min() const { return min_; }
  void SetMin(Long min);  // error 380 unless below Max
  // The step of the spin arrows and keys; writing it sets the current step too.
  Long Increment() const { return increment_; }
  void SetIncrement(Long increment);
  // Put Value +/- amount into the text (which clamps it); return the value held before the call.
  Long Increase(Long amount = 1);
  Long Decrease(Long amount = 1);
  // Kept and persisted for hosts; no behaviour depends on them.
  Boolean Stepped() const { return stepped_; }
  void SetStepped(Boolean stepped);
  Long StepInterval() const { return stepInterval_; }
  void SetStepInterval(Long interval);
  QVariant StepFactor() const { return QVariant(stepFactor_); }
  void SetStepFactor(const QVariant& factor);  // converted as CLng (errors 13, 6)
  // Unit text shown after the value and one blank; empty for none.
  QString Suffix() const { return suffix_; }
  void SetSuffix(const QString& suffix);

  // Settings of the text box.
  Long ForeColor() const;
  void SetForeColor(Long color);
  Boolean Enabled() const;
  void SetEnabled(Boolean enabled);
  QFont Font() const;
  void SetFont(const QFont& font) override;
  Long Alignment() const;
  void SetAlignment(Long alignment);  // 0 left, 1 right, 2 centred; error 380 otherwise
  Boolean Locked() const;
  void SetLocked(Boolean locked);
  QString ToolTipText() const;
  void SetToolTipText(const QString& text);

  // The control's own events beside Control's DblClick, Key..., Mouse... and Click, which it
  // raises from its text box.
  forms::Event<> Change;           // once at the end of every pass of the change handler
  forms::Event<Boolean> Validate;  // Cancel keeps the focus in the text box
  forms::Event<Long> Increased;    // declared for hosts; never raised
  forms::Event<Long> Decreased;    // declared for hosts; never raised

  // The current step of the arrows and keys.
  Long NumberBoxStep() const { return step_; }

  // The two children, for hosts' tests and layout checks.
  const forms::TextBox& TextC() const { return text_; }
  const forms::VScrollBar& Scroll() const { return scroll_; }

 protected:
  void InitProperties() override;
  void ReadProperties(const forms::PropertyBag& bag) override;
  void WriteProperties(forms::PropertyBag& bag) const override;
  void OnResize() override;
  void OnPaint() override { OnResize(); }
  void OnKeyDown(Integer& keyCode, Integer& shift) override;

 private:
  void TextChanged();
  void TextKeyPress(Integer& keyAscii);
  void ScrollChanged();
  void PutValueText(long long value);
  void ApplyBounds(Long max, Long min);
  QString DisplayText() const;

  forms::TextBox text_;
  forms::VScrollBar scroll_;
  Long value_ = 0;
  Long max_ = 0;
  Long min_ = 0;
  Boolean stepped_ = forms::False;
  Long stepInterval_ = 0;
  Long stepFactor_ = 0;
  Long increment_ = 0;
  Long step_ = 0;
  QString suffix_;
  bool inChange_ = false;
};

}  // namespace viewer
