#pragma once
// HyperLink: a link label. It shows an underlined caption in the user's link colour; a click on it,
// or Enter while it has the focus, opens its URL with the shell (web and mail addresses) and then
// raises Click. It draws a dotted focus rectangle while it has the keyboard focus and can size itself
// to its caption, keeping its right edge or centre in place when right-aligned or centred.

#include "platform/forms/label.h"
#include "platform/forms/timer.h"
#include "platform/forms/user_control.h"

namespace viewer {

class HyperLink : public forms::UserControl {
 public:
  HyperLink(forms::Container& parent, const QString& name);

  QString Caption() const { return link_.Caption(); }
  void SetCaption(const QString& caption);
  QString URL() const { return url_; }
  void SetURL(const QString& url);
  // A disabled link shows greyed text and ignores clicks, Enter and the focus.
  forms::Boolean Enabled() const { return link_.Enabled(); }
  void SetEnabled(forms::Boolean enabled);
  forms::Boolean AutoSize() const { return link_.AutoSize(); }
  void SetAutoSize(forms::Boolean autoSize);
  forms::Long Alignment() const { return link_.Alignment(); }
  void SetAlignment(forms::Long alignment);  // 0 left, 1 right, 2 centred; error 380 otherwise
  QFont Font() const override { return link_.Font(); }
  void SetFont(const QFont& font) override;
  forms::Long BackColor() const override { return link_.BackColor(); }
  void SetBackColor(forms::Long color);

  // The colour the caption is drawn in (the user's link colour).
  forms::Long LinkColor() const { return link_.ForeColor(); }
  // Whether the focus rectangle is asked for (the control has the keyboard focus).
  bool LinkHasFocus() const { return linkHasFocus_; }

 protected:
  void InitProperties() override;
  void ReadProperties(const forms::PropertyBag& bag) override;
  void WriteProperties(forms::PropertyBag& bag) const override;
  void OnResize() override;
  void OnPaint() override;
  void OnGotFocus() override;
  void OnLostFocus() override;
  void OnKeyPress(forms::Integer& keyAscii) override;
  bool TakesEnterKey() const override { return link_.Enabled() != forms::False; }

 private:
  void OpenLink();
  void DrawFocus();

  forms::Label link_;
  forms::Timer drawTimer_;
  QString url_;
  bool linkHasFocus_ = false;
};

}  // namespace viewer
