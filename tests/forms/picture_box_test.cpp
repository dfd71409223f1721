// Picture boxes: their hWnd is a paint surface of their client size, painted from any thread and
// shown on the GUI thread, with repaints coalesced.
#include "platform/forms/colors.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/twips.h"
#include "platform/gdi/gdi.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace forms {
namespace {

using PictureBoxTest = test::HostFormTest;

// Paints the whole surface one colour (0xRRGGBB) through a device context, as the feed workers do.
void PaintSolid(HWND window, std::uint32_t rgb) {
  RECT rc{};
  GetClientRect(window, &rc);
  const int w = rc.right;
  const int h = rc.bottom;
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(((w * 3 + 3) & ~3) * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &bgr[static_cast<std::size_t>(y * ((w * 3 + 3) & ~3) + x * 3)];
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
}

QRgb CentrePixel(const PictureBox& box) {
  const QImage image = box.ClientArea()->grab().toImage();
  return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

TEST_F(PictureBoxTest, SurfaceHasTheClientSizeAndFollowsResizes) {
  PictureBox pane(form, QStringLiteral("PictureFrame"));
  pane.Move(0, 0, 100 * TwipsPerPixelX(), 80 * TwipsPerPixelY());
  RECT rc{};
  ASSERT_TRUE(GetClientRect(pane.hWnd(), &rc));
  // The sunken two-pixel border lies outside the surface.
  EXPECT_EQ(rc.right, 96);
  EXPECT_EQ(rc.bottom, 76);
  pane.SetBorderStyle(0);
  GetClientRect(pane.hWnd(), &rc);
  EXPECT_EQ(rc.right, 100);
  pane.SetScaleMode(kPixelScale);
  EXPECT_FLOAT_EQ(pane.ScaleWidth(), 100);
  pane.SetScaleMode(kTwipScale);
  EXPECT_FLOAT_EQ(pane.ScaleWidth(), 100 * TwipsPerPixelX());
  EXPECT_THROW(pane.SetScaleMode(2), RuntimeError);
}

TEST_F(PictureBoxTest, ShowsItsBackColourUntilSomethingIsPainted) {
  PictureBox pane(form, QStringLiteral("PictureFrame"));
  pane.Move(0, 0, 60 * TwipsPerPixelX(), 40 * TwipsPerPixelY());
  pane.SetBackColor(RGB(0, 0, 0));
  form.Show();
  EXPECT_EQ(CentrePixel(pane), 0x000000u);
  PaintSolid(pane.hWnd(), 0x00FF00);
  EXPECT_TRUE(QTest::qWaitFor([&] { return CentrePixel(pane) == 0x00FF00u; }, 2000)) << std::hex << CentrePixel(pane);
  pane.Cls();
  EXPECT_EQ(CentrePixel(pane), 0x000000u);
}

// Counts the paint events a widget receives, and on which thread.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  bool allOnGuiThread = true;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == gui_;
    }
    return false;
  }

 private:
  std::thread::id gui_ = std::this_thread::get_id();
};

TEST_F(PictureBoxTest, PaintingFromWorkerThreadsRepaintsOnTheGuiThreadCoalesced) {
  PictureBox pane(form, QStringLiteral("QV_TR"));
  pane.Move(0, 0, 64 * TwipsPerPixelX(), 48 * TwipsPerPixelY());
  form.Show();
  QTest::qWait(20);
  int paintEvents = 0;
  pane.Paint = [&] { ++paintEvents; };
  PaintCounter repaints(pane.ClientArea());
  std::vector<std::thread> workers;
  for (std::uint32_t colour : {0xFF0000u, 0x0000FFu}) {
    workers.emplace_back([&pane, colour] {
      for (int i = 0; i < 50; ++i) PaintSolid(pane.hWnd(), colour);
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(repaints.paints, 0);  // nothing is painted on the workers' threads
  EXPECT_TRUE(QTest::qWaitFor([&] { return repaints.paints >= 1; }, 2000));
  QTest::qWait(30);
  EXPECT_TRUE(repaints.allOnGuiThread);
  // A hundred hand-overs while the GUI thread was busy become a handful of repaints.
  EXPECT_LE(repaints.paints, 3);
  // Presenting what the workers drew asks the box's handler for nothing: it would only draw the
  // picture a second time.
  EXPECT_EQ(paintEvents, 0);
  const QRgb shown = CentrePixel(pane);
  EXPECT_TRUE(shown == 0xFF0000u || shown == 0x0000FFu) << std::hex << shown;
}

TEST_F(PictureBoxTest, PaintIsRaisedWhenTheBoxMustBeDrawnNotWhenAPictureIsPresented) {
  PictureBox pane(form, QStringLiteral("PictureFrame"));
  pane.Move(0, 0, 64 * TwipsPerPixelX(), 48 * TwipsPerPixelY());
  int paintEvents = 0;
  pane.Paint = [&] { ++paintEvents; };
  form.Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return paintEvents >= 1; }, 2000));  // the first showing

  struct Step {
    const char* what;
    std::function<void()> act;
    bool raisesPaint;
  };
  const std::vector<Step> steps = {
      {"a worker's picture presented", [&] { PaintSolid(pane.hWnd(), 0x112233); }, false},
      {"another one", [&] { PaintSolid(pane.hWnd(), 0x445566); }, false},
      {"the box resized", [&] { pane.Move(0, 0, 80 * TwipsPerPixelX(), 60 * TwipsPerPixelY()); }, true},
      {"the box cleared", [&] { pane.Cls(); }, true},
      {"hidden and shown again", [&] { form.Hide(); QTest::qWait(20); form.Show(); }, true},
      {"a picture after that", [&] { PaintSolid(pane.hWnd(), 0x778899); }, false},
  };
  for (const Step& step : steps) {
    PaintCounter repaints(pane.ClientArea());
    const int before = paintEvents;
    step.act();
    EXPECT_TRUE(QTest::qWaitFor([&] { return repaints.paints >= 1; }, 2000)) << step.what << ": no repaint";
    QTest::qWait(30);
    EXPECT_EQ(paintEvents > before, step.raisesPaint) << step.what;
  }
  EXPECT_EQ(CentrePixel(pane), 0x778899u);
}

TEST_F(PictureBoxTest, WhatThePaintHandlerPaintsIsShownWithoutRepaintingForever) {
  PictureBox pane(form, QStringLiteral("PictureFrame"));
  pane.Move(0, 0, 50 * TwipsPerPixelX(), 50 * TwipsPerPixelY());
  int paints = 0;
  // As a pane asks for its current picture in its Paint handler.
  pane.Paint = [&] {
    ++paints;
    PaintSolid(pane.hWnd(), 0x336699);
  };
  form.Show();
  EXPECT_EQ(CentrePixel(pane), 0x336699u);
  QTest::qWait(100);
  const int settled = paints;
  QTest::qWait(100);
  EXPECT_EQ(paints, settled);
  EXPECT_LE(settled, 4);
}

TEST_F(PictureBoxTest, MouseEventsAndDblClickInTheScaleMode) {
  PictureBox pane(form, QStringLiteral("PictureFrame"));
  pane.Move(0, 0, 100 * TwipsPerPixelX(), 80 * TwipsPerPixelY());
  pane.SetScaleMode(kPixelScale);
  test::ShowActive(form);
  std::string trace;
  pane.MouseMove = [&](Integer&, Integer&, Single& x, Single& y) {
    trace += "move" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ";";
  };
  pane.DblClick = [&] { trace += "dbl;"; };
  // The box's own coordinates start inside its border.
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 22), pane.Widget()->mapToGlobal(QPointF(12, 22)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pane.Widget(), &move);
  QTest::mouseDClick(pane.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 22));
  EXPECT_NE(trace.find("move10,20;"), std::string::npos) << trace;
  EXPECT_NE(trace.find("dbl;"), std::string::npos) << trace;
}

TEST_F(PictureBoxTest, PrintedTextIsRightAlignedByItsWidthAndClearedByCls) {
  PictureBox splash(form, QStringLiteral("SplashGraphic"));
  splash.SetBorderStyle(0);
  splash.Move(0, 0, 272 * TwipsPerPixelX(), 144 * TwipsPerPixelY());
  splash.SetScaleMode(kPixelScale);
  splash.SetBackColor(RGB(255, 255, 255));
  splash.SetForeColor(RGB(0, 0, 0));
  form.Show();
  const QString text = QStringLiteral("Build 7");
  const Single width = splash.TextWidth(text);
  EXPECT_GT(width, 10);
  splash.SetCurrentX(255 - width);
  splash.SetCurrentY(14);
  splash.Print(text);
  EXPECT_FLOAT_EQ(splash.CurrentX(), 0);
  EXPECT_FLOAT_EQ(splash.CurrentY(), 14 + splash.TextHeight(text));
  // Dark pixels of the text lie left of x = 255 and right of 255 - width, from y = 14 down.
  auto inkBounds = [&] {
    const QImage image = splash.ClientArea()->grab().toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
      }
    }
    return ink;
  };
  const QRect ink = inkBounds();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LE(ink.right(), 255);
  EXPECT_GE(ink.left(), static_cast<int>(255 - width) - 1);
  EXPECT_GE(ink.top(), 14);
  splash.Cls();
  EXPECT_TRUE(inkBounds().isEmpty());
  EXPECT_FLOAT_EQ(splash.CurrentY(), 0);
}

TEST_F(PictureBoxTest, ControlsInsideTheBoxTakeTheirOwnClicks) {
  PictureBox page(form, QStringLiteral("Tab"));
  page.Move(0, 0, 200 * TwipsPerPixelX(), 100 * TwipsPerPixelY());
  Label label(page, QStringLiteral("Label3"));
  label.Move(10 * TwipsPerPixelX(), 10 * TwipsPerPixelY(), 50 * TwipsPerPixelX(), 20 * TwipsPerPixelY());
  std::string trace;
  label.Click = [&] { trace += "label;"; };
  page.MouseDown = [&](Integer&, Integer&, Single&, Single&) { trace += "box;"; };
  page.Click = [&] { trace += "boxclick;"; };
  test::ShowActive(form);
  // Clicks go to the window, which finds the widget under the mouse as for a real click.
  QWindow* window = form.Window()->windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, label.Widget()->mapTo(form.Window(), QPoint(5, 5)));
  EXPECT_EQ(trace, "label;");
  // Beside the label the click lands in the box's client area and is the box's.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, page.ClientArea()->mapTo(form.Window(), QPoint(150, 50)));
  EXPECT_EQ(trace, "label;box;boxclick;");
}

TEST_F(PictureBoxTest, ABoxDestroyedWhileAWorkerPaintsIntoItGoesQuietly) {
  form.Show();
  for (int round = 0; round < 5; ++round) {
    auto pane = std::make_unique<PictureBox>(form, QStringLiteral("QV_BR"));
    pane->Move(0, 0, 64 * TwipsPerPixelX(), 48 * TwipsPerPixelY());
    const HWND window = pane->hWnd();
    std::atomic<bool> stop{false};
    std::thread worker([&] {
      // Paints until the surface is gone, as a feed worker whose pane closes.
      while (!stop) PaintSolid(window, 0x808080);
    });
    QTest::qWait(5);  // repaints queued from the worker are under way
    pane.reset();
    QTest::qWait(5);  // and those still queued find no box
    stop = true;
    worker.join();
    RECT rc{};
    EXPECT_FALSE(GetClientRect(window, &rc));
  }
}

TEST_F(PictureBoxTest, DestroyingTheBoxReleasesItsSurface) {
  HWND window = 0;
  {
    PictureBox pane(form, QStringLiteral("Dummy"));
    pane.Move(0, 0, 300, 300);
    window = pane.hWnd();
    RECT rc{};
    EXPECT_TRUE(GetClientRect(window, &rc));
  }
  RECT rc{};
  EXPECT_FALSE(GetClientRect(window, &rc));
  EXPECT_EQ(GetDC(window), nullptr);
}

}  // namespace
}  // namespace forms
