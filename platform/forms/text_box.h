#pragma once
// A single-line text box. Writing Text raises Change (when the text differs), as every edit by the
// user does; Validate runs when the focus leaves for another control, and a handler that sets Cancel
// keeps the focus here.

#include "platform/forms/control.h"

namespace forms {

class TextBox : public Control {
 public:
  TextBox(Container& parent, const QString& name);

  QString Text() const;
  void SetText(const QString& text);  // puts the caret at 0
  // The caret (start of the selection) and the selection, in characters.
  Long SelStart() const;
  void SetSelStart(Long start);
  Long SelLength() const;
  void SetSelLength(Long length);
  QString SelText() const;
  void SetSelText(const QString& text);
  // 0 for no limit.
  Long MaxLength() const { return maxLength_; }
  void SetMaxLength(Long length);
  Boolean Locked() const;
  void SetLocked(Boolean locked);
  // A one-character string shows every character as that one (a password box); empty shows the text.
  QString PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(const QString& mask);
  // 0 left, 1 right, 2 centred; anything else is error 380.
  Integer Alignment() const { return alignment_; }
  void SetAlignment(Integer alignment);
  Long ForeColor() const { return foreColor_; }
  void SetForeColor(Long color);
  Long BackColor() const { return backColor_; }
  void SetBackColor(Long color);
  // Space kept clear inside the box's left and right edges, in pixels (for a button lying over it).
  void SetMargins(int leftPixels, int rightPixels);
  int LeftMargin() const;
  int RightMargin() const;

  Event<> Change;
  Event<Boolean> Validate;  // Cancel

 private:
  void ApplyColors();
  Long maxLength_ = 0;
  QString passwordChar_;
  Integer alignment_ = 0;
  Long foreColor_;
  Long backColor_;
  bool validating_ = false;
};

}  // namespace forms
