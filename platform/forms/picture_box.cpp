#include "platform/forms/picture_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/twips.h"
#include "platform/gdi/gdi.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace forms {

// Shared with the surface's change callback, which runs on painting threads: it coalesces the
// repaints those threads ask for into one queued update of the client.
struct PictureBox::RepaintLatch {
  std::atomic<bool> pending{false};
  std::atomic<bool> painted{false};  // the surface holds something worth showing
  std::atomic<bool> inPaint{false};  // the box's own paint event is running on the GUI thread
  // The next repaint only presents what a painting thread drew: the surface already holds the
  // picture, so the box's Paint handler is not asked to draw it again.
  bool presenting = false;  // GUI thread only
  std::thread::id guiThread = std::this_thread::get_id();
  QPointer<QWidget> client;
};

class PictureBox::Frame : public QFrame {
 public:
  // Attached once the picture box is complete: a shown container resizes the frame at once.
  void Attach(PictureBox* owner) { owner_ = owner; }
  void Detach() { owner_ = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    if (owner_) FromWindowSystem([this] { owner_->LayoutClient(); });
  }

 private:
  PictureBox* owner_ = nullptr;
};

// The client area: paints the surface. It leaves mouse events alone, so they travel on to the frame
// (the control's widget) and become the box's own; controls placed on it keep theirs.
class PictureBox::Client : public QWidget {
 public:
  explicit Client(PictureBox* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_) FromWindowSystem([this] { owner_->PaintClient(*this); });
  }

 private:
  PictureBox* owner_;
};

PictureBox::PictureBox(Container& parent, const QString& name)
    : Control(parent, new Frame, name),
      frame_(static_cast<Frame*>(Widget())),
      client_(new Client(this, frame_)),
      surface_(CreatePaintSurface(0, 0)),
      latch_(std::make_shared<RepaintLatch>()),
      foreColor_(kSystemWindowText),
      backColor_(kSystemButtonFace) {
  latch_->client = client_;
  client_->show();  // made on a shown frame, a child would otherwise stay hidden
  frame_->Attach(this);
  frame_->setFocusPolicy(Qt::StrongFocus);
  SetBorderStyle(1);
  SetSurfaceChangedCallback(surface_, [latch = latch_] {
    latch->painted = true;
    // Painted by the box's own Paint handler: the paint under way shows it; asking for another
    // paint here would repaint forever.
    if (latch->inPaint && std::this_thread::get_id() == latch->guiThread) return;
    if (latch->pending.exchange(true)) return;  // an update is already on its way
    QWidget* target = latch->client.data();
    if (!target) return;
    // The feeds' threads post one at a time: Qt's event queue takes its own lock, but one that the
    // thread checker cannot see, and this one it can.
    static std::mutex posting;
    const std::lock_guard<std::mutex> oneAtATime(posting);
    QMetaObject::invokeMethod(target, [latch] {
      latch->pending = false;
      if (!latch->client) return;
      latch->presenting = true;
      latch->client->update();
    }, Qt::QueuedConnection);
  });
}

PictureBox::~PictureBox() {
  // Waits for a change callback still running on a painting thread; none runs after this.
  SetSurfaceChangedCallback(surface_, {});
  DestroyPaintSurface(surface_);
  frame_->Detach();
  client_->Detach();
}

void PictureBox::SetScaleMode(Integer mode) {
  if (mode != kTwipScale && mode != kPixelScale) RaiseInvalidPropertyValue();
  scaleMode_ = mode;
}

Single PictureBox::ScaleWidth() const {
  const int px = client_->width();
  return scaleMode_ == kPixelScale ? static_cast<Single>(px) : PixelsToTwipsX(px);
}
Single PictureBox::ScaleHeight() const {
  const int px = client_->height();
  return scaleMode_ == kPixelScale ? static_cast<Single>(px) : PixelsToTwipsY(px);
}

Single PictureBox::FromPixelsX(double pixels) const {
  return static_cast<Single>(scaleMode_ == kPixelScale ? pixels : pixels * TwipsPerPixelX());
}
Single PictureBox::FromPixelsY(double pixels) const {
  return static_cast<Single>(scaleMode_ == kPixelScale ? pixels : pixels * TwipsPerPixelY());
}
double PictureBox::ToPixelsX(Single scaled) const { return scaleMode_ == kPixelScale ? scaled : scaled / TwipsPerPixelX(); }
double PictureBox::ToPixelsY(Single scaled) const { return scaleMode_ == kPixelScale ? scaled : scaled / TwipsPerPixelY(); }

Single PictureBox::ScaleFromPixelsX(double pixels) const { return FromPixelsX(pixels - client_->x()); }
Single PictureBox::ScaleFromPixelsY(double pixels) const { return FromPixelsY(pixels - client_->y()); }

Single PictureBox::TextWidth(const QString& text) const {
  return FromPixelsX(QFontMetricsF(Font()).horizontalAdvance(text));
}
Single PictureBox::TextHeight(const QString& text) const {
  (void)text;  // one line: the font's height
  return FromPixelsY(QFontMetricsF(Font()).height());
}

void PictureBox::Print(const QString& text) {
  printed_.push_back({QPointF(ToPixelsX(currentX_), ToPixelsY(currentY_)), text, Font(), foreColor_});
  currentX_ = 0;
  currentY_ += TextHeight(text);
  Invalidate();
}

void PictureBox::SetPicture(const StdPicture& picture) {
  picture_ = picture;
  Invalidate();
}

void PictureBox::SetBackColor(Long color) {
  backColor_ = color;
  Invalidate();
}

void PictureBox::SetBorderStyle(Integer style) {
  if (style != 0 && style != 1) RaiseInvalidPropertyValue();
  borderStyle_ = style;
  if (style == 1) {
    frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame_->setLineWidth(2);
  } else {
    frame_->setFrameStyle(QFrame::NoFrame);
  }
  LayoutClient();
}

void PictureBox::Cls() {
  latch_->painted = false;
  printed_.clear();
  currentX_ = 0;
  currentY_ = 0;
  Invalidate();
}

QWidget* PictureBox::ClientArea() const { return client_; }

void PictureBox::SizeChanged() {
  LayoutClient();
  Resize();
}

void PictureBox::LayoutClient() {
  const QRect inner = frame_->contentsRect();
  if (client_->geometry() == inner) return;
  client_->setGeometry(inner);
  ResizePaintSurface(surface_, inner.width(), inner.height());
  // A resized surface holds nothing of the old picture until someone paints it again.
  latch_->painted = false;
  Invalidate();
}

void PictureBox::Invalidate() {
  latch_->presenting = false;
  client_->update();
}

// Paint runs first, so that a handler that paints the surface (a pane that repaints its picture)
// is shown by this very paint. A repaint that only presents a painting thread's picture raises no
// Paint, as a window that is not uncovered gets none: the handler would only draw it a second time.
void PictureBox::PaintClient(QWidget& client) {
  if (!std::exchange(latch_->presenting, false)) {
    latch_->inPaint = true;
    const QPointer<QObject> alive(this);
    Paint();
    if (!alive) return;
    latch_->inPaint = false;
  }
  QPainter painter(&client);
  bool drewSurface = false;
  if (latch_->painted) {
    ReadSurfacePixels(surface_, [&](const std::uint32_t* pixels, int width, int height) {
      if (width <= 0 || height <= 0) return;
      const QImage view(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
      painter.drawImage(0, 0, view);
      drewSurface = true;
    });
  }
  if (!drewSurface) {
    painter.fillRect(client.rect(), ToQColor(backColor_));
    if (!picture_.IsNone()) painter.drawPixmap(0, 0, picture_.Pixmap());
  }
  for (const PrintedText& p : printed_) {
    painter.setFont(p.font);
    painter.setPen(ToQColor(p.color));
    painter.drawText(QRectF(p.at, QSizeF(client.width(), client.height())), Qt::AlignLeft | Qt::AlignTop, p.text);
  }
}

}  // namespace forms
