#pragma once
// A label: a caption that takes no focus. With AutoSize it fits its size to its caption (its width
// only grows or shrinks; with WordWrap it keeps its width and fits its height).

#include "platform/forms/control.h"

namespace forms {

class Label : public Control {
 public:
  Label(Container& parent, const QString& name);

  QString Caption() const;
  void SetCaption(const QString& caption);
  Boolean AutoSize() const { return ToBoolean(autoSize_); }
  void SetAutoSize(Boolean autoSize);
  Boolean WordWrap() const;
  void SetWordWrap(Boolean wrap);
  // 0 left, 1 right, 2 centred; anything else is error 380 and keeps the old alignment.
  Integer Alignment() const { return alignment_; }
  void SetAlignment(Integer alignment);
  Long ForeColor() const { return foreColor_; }
  void SetForeColor(Long color);
  Long BackColor() const { return backColor_; }
  void SetBackColor(Long color);
  // 0 transparent, 1 opaque (the background colour fills the label).
  Integer BackStyle() const { return backStyle_; }
  void SetBackStyle(Integer style);
  // 0 none, 1 fixed single.
  Integer BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(Integer style);
  // The label's font; with AutoSize the label refits.
  void SetFont(const QFont& font) override;

 private:
  void Fit();
  void ApplyColors();
  bool autoSize_ = false;
  Integer alignment_ = 0;
  Long foreColor_;
  Long backColor_;
  Integer backStyle_ = 1;
  Integer borderStyle_ = 0;
};

}  // namespace forms
