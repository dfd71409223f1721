#pragma once
// A frame: a captioned border that groups controls. As in VB, the controls placed in it are
// positioned from its outer top-left corner, and its caption is drawn over the top border line,
// which runs through the middle of the caption's height; disabling or hiding the frame does the same
// to the controls in it.

#include "platform/forms/control.h"

#include <QGroupBox>

namespace forms {

// The frame's widget. It paints the border and the caption itself: the platform styles draw a
// group box's border below its title, where a frame's first row of controls lies.
class FrameBox : public QGroupBox {
 public:
  // Where the caption may be drawn: from a small indent after the left border to the same indent
  // before the right one, one line of the frame's font high. A longer caption is cut there.
  QRect CaptionArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class Frame : public Control, public Container {
 public:
  Frame(Container& parent, const QString& name);

  QString Caption() const;
  void SetCaption(const QString& caption);
  void SetBackColor(Long color);

  // Container
  QWidget* ClientArea() const override { return Widget(); }
  Container* ParentContainer() const override { return ParentIfAlive(); }
  Long BackColor() const override { return backColor_; }
  QFont Font() const override { return Control::Font(); }

 private:
  Long backColor_;
};

}  // namespace forms
