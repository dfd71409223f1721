#pragma once
// A picture box: a container whose client area is a paint surface of the graphics stand-in. hWnd()
// is that surface's window id; whoever paints into it through GetDC/ReleaseDC (from any thread)
// gets the picture box repainted on the GUI thread. Until the surface has been painted (and again
// after a resize or Cls) the box shows its background colour and its Picture. Mouse positions and
// ScaleWidth/ScaleHeight are in its scale mode (twips or pixels).

#include "platform/base/wintypes.h"
#include "platform/forms/control.h"
#include "platform/forms/picture.h"

#include <QPointF>
#include <memory>
#include <vector>

namespace forms {

enum ScaleModeKind : Integer { kTwipScale = 1, kPixelScale = 3 };

class PictureBox : public Control, public Container {
 public:
  PictureBox(Container& parent, const QString& name);
  ~PictureBox() override;

  HWND hWnd() const { return surface_; }

  // 1 twips, 3 pixels; other modes are error 380.
  Integer ScaleMode() const { return scaleMode_; }
  void SetScaleMode(Integer mode);
  // The client area (inside the border) in the scale mode.
  Single ScaleWidth() const;
  Single ScaleHeight() const;

  StdPicture Picture() const { return picture_; }
  void SetPicture(const StdPicture& picture);
  void SetBackColor(Long color);
  // 0 none, 1 fixed single (a sunken two-pixel border).
  Integer BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(Integer style);
  // Clears what was painted into the surface and the printed text: the box shows its background
  // again, and the print position returns to 0, 0.
  void Cls();

  // Text printed on the box, kept until Cls and drawn over the surface. The print position and the
  // text's extent are in the scale mode; Print writes at the position (its top-left corner) in the
  // box's font and ForeColor, then moves the position to the start of the next line.
  Single CurrentX() const { return currentX_; }
  void SetCurrentX(Single x) { currentX_ = x; }
  Single CurrentY() const { return currentY_; }
  void SetCurrentY(Single y) { currentY_ = y; }
  Single TextWidth(const QString& text) const;
  Single TextHeight(const QString& text) const;
  void Print(const QString& text);
  Long ForeColor() const { return foreColor_; }
  void SetForeColor(Long color) { foreColor_ = color; }

  // When the box must be drawn (shown, resized, uncovered, cleared), before it shows its surface;
  // not when it only presents what was painted into the surface from a painting thread.
  Event<> Paint;
  Event<> Resize;  // after its size changed

  // Container
  QWidget* ClientArea() const override;
  Container* ParentContainer() const override { return ParentIfAlive(); }
  QFont Font() const override { return Control::Font(); }
  Long BackColor() const override { return backColor_; }

 protected:
  Single ScaleFromPixelsX(double pixels) const override;
  Single ScaleFromPixelsY(double pixels) const override;
  void SizeChanged() override;

 private:
  class Frame;
  class Client;
  struct RepaintLatch;
  void LayoutClient();
  void Invalidate();  // repaints the client and raises Paint for it
  void PaintClient(QWidget& client);

  Frame* frame_;
  Client* client_;
  HWND surface_;
  std::shared_ptr<RepaintLatch> latch_;
  StdPicture picture_;
  struct PrintedText {
    QPointF at;  // pixels in the client area
    QString text;
    QFont font;
    Long color;
  };
  double ToPixelsX(Single scaled) const;
  double ToPixelsY(Single scaled) const;
  Single FromPixelsX(double pixels) const;
  Single FromPixelsY(double pixels) const;
  std::vector<PrintedText> printed_;
  Single currentX_ = 0;
  Single currentY_ = 0;
  Long foreColor_;
  Long backColor_;
  Integer scaleMode_ = kTwipScale;
  Integer borderStyle_ = 1;
};

}  // namespace forms
