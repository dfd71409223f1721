// The main window's layout and zoom at 15 and 12 twips per pixel (96 and 120 dpi, one build of this
// test each): pane sizes, window size, button rows, lamp places and button states after each zoom
// click, the quad layout, and the feeds of views 2 to 4 that come and go with it. The expected
// values are worked out by hand from the layout rules; positions are read back from the pixel a
// control lies on, so each is the rule's value rounded to a whole pixel (a half to the even one).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "platform/forms/twips.h"
#include "tests/forms/qt_app.h"
#include "tests/viewer/viewer_env.h"

namespace {

using viewer::common;
using viewer_test::IndexOf;

// Gives the process one screen of the test's dpi before the application starts.
void UseScreenOfTestDpi() {
  static QTemporaryDir folder;
  const QString path = folder.path() + QStringLiteral("/screens.json");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(QStringLiteral(R"({"screens": [{"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080,
                              "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(TEST_DPI)
                 .toUtf8());
  file.close();
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);  // the dpi reach the widgets as they are
}

// A position in twips as the control keeps it: on a whole pixel, a half going to the even one.
float Pixel(float twips) { return static_cast<float>(std::nearbyint(twips / forms::TwipsPerPixelX())) * forms::TwipsPerPixelX(); }

enum Click { kZoomOut = 0, kNoZoom = 1, kZoomIn = 2 };

struct ZoomRow {
  Click click;
  double factor;
  float paneWidth, paneHeight;
  bool outEnabled, noZoomEnabled, inEnabled;
  float windowWidth;   // outer (the offscreen window's frame is 4 pixels across)
  float windowHeight;  // outer, less the window's frame
  float cycleLeft;                  // CycleButton(1)
};

struct QuadRow {
  float trLeft, trTop, blTop, windowWidth, windowHeight;  // widths and heights as in ZoomRow
  float cycleLeft[4];
  float lampLeft, lampTop;  // StatusLED(1)
};

struct Expectations {
  float paneTop, labelHeight, buttonWidth, pauseWidth;
  std::vector<ZoomRow> single;  // from factor 1.0, clicks in turn
  QuadRow quadAtOne;
  QuadRow quadAtHalf;           // narrow button rows
};

Expectations ForThisScreen() {
  if (forms::TwipsPerPixelX() == 15) {
    return {675, 255, 255, 270,
            {{kZoomIn, 2, 11520, 8640, true, true, true, 11580, 9570, 11010},
             {kZoomIn, 4, 23040, 17280, true, true, false, 23100, 18210, 22530},
             {kNoZoom, 1, 5760, 4320, true, false, true, 5820, 5250, 5250},
             {kZoomOut, 0.5, 2880, 2160, true, true, true, 3900, 3090, 3300},
             {kZoomOut, 0.25, 1440, 1080, false, true, true, 3900, 2010, 3300}},
            {5760, 675, 5250, 11580, 9810, {5250, 11010, 5250, 11010}, 5430, 4635},
            {2880, 675, 3090, 5820, 5490, {2310, 5220, 2310, 5220}, 2550, 2475}};
  }
  // 12 twips per pixel: 675 twips are 56.25 pixels, so the panes start at 672; 255 twips are 21.25
  // pixels (252), 270 are 22.5 (22: 264), 630 are 52.5 (52: 624).
  return {672, 252, 252, 264,
          {{kZoomIn, 2, 9216, 6912, true, true, true, 9264, 7836, 8712},
           {kZoomIn, 4, 18432, 13824, true, true, false, 18480, 14748, 17928},
           {kNoZoom, 1, 4608, 3456, true, false, true, 4656, 4380, 4104},
           {kZoomOut, 0.5, 2304, 1728, true, true, true, 3900, 2652, 3300},
           {kZoomOut, 0.25, 1152, 864, false, true, true, 3900, 1788, 3300}},
          {4608, 672, 4380, 9264, 8076, {4104, 8712, 4104, 8712}, 4272, 3768},
          {2292, 672, 2652, 4656, 4620, {1728, 4056, 1728, 4056}, 1968, 2040}};
}

class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseScreenOfTestDpi();
    forms::test::EnsureApplication();
  }
  void SetUp() override {
    ASSERT_EQ(forms::TwipsPerPixelX(), 1440.0f / TEST_DPI);
    viewer_test::ResetState();
    viewer_test::RemoveSettings();
    main_ = std::make_unique<viewer::Main>();
    main_->Start();
    ASSERT_EQ(main_->Width() - main_->ScaleWidth(), 4 * forms::TwipsPerPixelX()) << "the tables take a frame of 4 pixels";
    frameHeight_ = main_->Height() - main_->ScaleHeight();
  }
  void TearDown() override {
    if (main_->IsLoaded()) main_->Unload();
  }
  void Press(Click click) { main_->ZoomButton(click).SetValue(forms::True); }
  void ExpectQuad(const QuadRow& row) {
    viewer::Main& m = *main_;
    EXPECT_EQ(m.QV_TR.Left(), row.trLeft);
    EXPECT_EQ(m.QV_TR.Top(), row.trTop);
    EXPECT_EQ(m.QV_BL.Left(), 0);
    EXPECT_EQ(m.QV_BL.Top(), row.blTop);
    EXPECT_EQ(m.QV_BR.Left(), m.CurrentFeedBox(4).Left());
    EXPECT_EQ(m.QV_BR.Top(), row.blTop);
    EXPECT_EQ(m.Width(), row.windowWidth);
    EXPECT_EQ(m.Height() - frameHeight_, row.windowHeight);
    for (int v = 1; v <= 4; ++v) {
      EXPECT_EQ(m.CycleButton(v).Left(), row.cycleLeft[v - 1]) << "view " << v;
      EXPECT_EQ(m.ViewSettingsButton(v).Left(), row.cycleLeft[v - 1] + expect_.buttonWidth) << "view " << v;
      EXPECT_TRUE(m.Pane(v).Visible());
      EXPECT_TRUE(m.CurrentFeedBox(v).Visible());
      EXPECT_FALSE(m.StatusLED(v).Visible());
    }
    for (int v = 2; v <= 4; ++v) {
      EXPECT_EQ(m.PauseFeed(v).Left(), row.cycleLeft[v - 1] - expect_.pauseWidth) << "view " << v;
      EXPECT_EQ(m.CurrentFeedBox(v).Top(), m.Pane(v).Top() + m.Pane(v).Height());
    }
    EXPECT_EQ(m.StatusLED(1).Left(), row.lampLeft);
    EXPECT_EQ(m.StatusLED(1).Top(), row.lampTop);
    EXPECT_EQ(m.ButtonFrame.Width(), Pixel(m.Width() - 96));
  }

  viewer_test::MessageBoxes answers_;  // the first run's question is answered No
  std::unique_ptr<viewer::Main> main_;
  Expectations expect_ = ForThisScreen();
  forms::Single frameHeight_ = 0;
  RecordingLog& log_ = viewer_test::RecordingMultiplexer();
};

TEST_F(LayoutTest, SingleViewZoomsWithinItsLimits) {
  viewer::Main& m = *main_;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.ZoomButton(i).Enabled()) << "all zoom buttons start enabled";
  EXPECT_EQ(m.PictureFrame.Top(), expect_.paneTop);
  for (const ZoomRow& row : expect_.single) {
    SCOPED_TRACE("zoom click " + std::to_string(row.click) + " to factor " + std::to_string(row.factor));
    Press(row.click);
    EXPECT_EQ(common.ZoomFactor, row.factor);
    EXPECT_EQ(m.PictureFrame.Width(), row.paneWidth);
    EXPECT_EQ(m.PictureFrame.Height(), row.paneHeight);
    EXPECT_EQ(bool(m.ZoomButton(kZoomOut).Enabled()), row.outEnabled);
    EXPECT_EQ(bool(m.ZoomButton(kNoZoom).Enabled()), row.noZoomEnabled);
    EXPECT_EQ(bool(m.ZoomButton(kZoomIn).Enabled()), row.inEnabled);
    EXPECT_EQ(m.Width(), row.windowWidth);
    EXPECT_EQ(m.Height() - frameHeight_, row.windowHeight);
    EXPECT_EQ(m.ButtonFrame.Width(), Pixel(m.Width() - 96));
    EXPECT_EQ(m.CycleButton(1).Left(), row.cycleLeft);
    EXPECT_EQ(m.ViewSettingsButton(1).Left(), row.cycleLeft + expect_.buttonWidth);
    EXPECT_EQ(m.PauseFeed(1).Left(), row.cycleLeft - expect_.pauseWidth);
    EXPECT_EQ(m.CurrentFeedBox(1).Width(), row.cycleLeft - expect_.pauseWidth);
    EXPECT_EQ(m.CurrentFeedBox(1).Top(), expect_.paneTop + row.paneHeight);
    EXPECT_FALSE(m.QV_TR.Visible());
  }
  EXPECT_EQ(IndexOf(log_.calls, "CreateFeed(") , 2) << "no zoom creates a feed";
  EXPECT_EQ(log_.calls.size(), 4u);
}

TEST_F(LayoutTest, QuadViewCreatesAndDeletesTheFeedsOfViewsTwoToFour) {
  viewer::Main& m = *main_;
  log_.calls.clear();
  m.QuadViewEnable.SetValue(1);
  EXPECT_TRUE(common.QuadView);
  ExpectQuad(expect_.quadAtOne);
  const std::vector<std::string> created = {
      "CreateFeed(," + std::to_string(m.QV_TR.hWnd()) + ",200,0)=1", "SetMaintainAspectRatio(1,0)",
      "CreateFeed(," + std::to_string(m.QV_BL.hWnd()) + ",200,0)=2", "SetMaintainAspectRatio(2,0)",
      "CreateFeed(," + std::to_string(m.QV_BR.hWnd()) + ",200,0)=3", "SetMaintainAspectRatio(3,0)"};
  EXPECT_EQ(log_.calls, created);

  // A zoom in quad view lays out again and creates nothing; narrow rows at half size.
  log_.calls.clear();
  Press(kZoomOut);
  ExpectQuad(expect_.quadAtHalf);
  EXPECT_TRUE(log_.calls.empty());

  m.QuadViewEnable.SetValue(0);
  EXPECT_FALSE(common.QuadView);
  const std::vector<std::string> deleted = {"DeleteFeed(1)", "DeleteFeed(2)", "DeleteFeed(3)"};
  EXPECT_EQ(log_.calls, deleted);
  for (int v = 2; v <= 4; ++v) {
    EXPECT_EQ(common.ViewSlotID[v], viewer::NoSlot);
    EXPECT_FALSE(m.Pane(v).Visible());
    EXPECT_FALSE(m.CurrentFeedBox(v).Visible());
    EXPECT_FALSE(m.CycleButton(v).Visible());
  }
  EXPECT_EQ(m.Height() - frameHeight_, m.CurrentFeedBox(1).Top() + m.CurrentFeedBox(1).Height())
      << "the single window ends under view 1's row";
}

// In quad view Zoom In reaches 2.0 and stays enabled there: whether it is disabled is judged from the
// single pane's next size, also in quad view. The click after it is refused.
TEST_F(LayoutTest, QuadZoomsInToTwoAndKeepsZoomInEnabled) {
  viewer::Main& m = *main_;
  m.QuadViewEnable.SetValue(1);
  ASSERT_TRUE(common.QuadView);
  Press(kZoomIn);
  EXPECT_EQ(common.ZoomFactor, 2.0);
  EXPECT_EQ(m.PictureFrame.Width(), expect_.single[0].paneWidth) << "the 2.0 pane of single view";
  EXPECT_TRUE(m.ZoomButton(kZoomIn).Enabled());
  EXPECT_TRUE(m.ZoomButton(kNoZoom).Enabled());
  EXPECT_TRUE(m.ZoomButton(kZoomOut).Enabled());

  Press(kZoomIn);
  EXPECT_EQ(common.ZoomFactor, 2.0);
  EXPECT_TRUE(m.ZoomButton(kZoomIn).Enabled());
  for (int v = 1; v <= 4; ++v) EXPECT_TRUE(m.Pane(v).Visible()) << v;
}

TEST_F(LayoutTest, QuadRefusesAZoomItCannotHoldAndLowersTheFactorWhenSwitchedOn) {
  viewer::Main& m = *main_;
  Press(kZoomIn);
  Press(kZoomIn);
  ASSERT_EQ(common.ZoomFactor, 4.0);
  m.QuadViewEnable.SetValue(1);
  EXPECT_EQ(common.ZoomFactor, 2.0) << "the largest factor quad view holds";
  EXPECT_EQ(m.PictureFrame.Width(), 2 * expect_.single[2].paneWidth);
  EXPECT_TRUE(m.ZoomButton(kZoomIn).Enabled());
  EXPECT_TRUE(common.QuadView);

  const forms::Single width = m.PictureFrame.Width();
  Press(kZoomIn);  // refused: twice the pane across would not fit
  EXPECT_EQ(common.ZoomFactor, 2.0);
  EXPECT_EQ(m.PictureFrame.Width(), width);
  for (int v = 1; v <= 4; ++v) EXPECT_TRUE(m.Pane(v).Visible());
}

}  // namespace
