// Full screen on a desktop of two monitors (Qt's offscreen platform reads the layout from a file): the
// monitor that shows the window, each half span, the quad geometry at 1920 x 1080, leaving through
// the pane's double click, and the halves' rounding worked out by hand.
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/forms/twips.h"
#include "tests/viewer/views_fixture.h"
#include "viewer/state/password.h"
#include "viewer/windows/password_window.h"

namespace {

using viewer::common;
using viewer::WindowRect;
using viewer_test::RecordWithLists;

// Both must agree with the layout that UseTwoScreens writes. QRect takes x, y, width and height,
// so the second monitor spans 1920 to 3200.
const QRect kPrimary(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1280, 1025);  // an odd height: its halves are rounded

void UseTwoScreens() {
  // Static, so the folder and its file last until the process ends; Qt opens the file when the
  // application is created, after this function has returned.
  static QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("screens.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(R"({"screens": [
    {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "Second", "x": 1920, "y": 0, "width": 1280, "height": 1025, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  file.close();
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
  // Scaling stays off so that a pixel asked for is a pixel on the screen; at 96 dpi that makes 15
  // twips a pixel (1440 / 96), the factor behind the twip numbers below.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}

class FullScreenTest : public viewer_test::ViewsFixture {
 protected:
  static void SetUpTestSuite() {
    // The variables must be set before the application exists, since Qt reads them then. This
    // function hides the fixture's own, so that one has to be called here by name.
    UseTwoScreens();
    viewer_test::ViewsFixture::SetUpTestSuite();
  }
};

TEST(HalfSpanRectTest, HalvesRoundToEvenAndOtherSidesKeepTheWhole) {
  struct Case {
    WindowRect display;
    forms::Integer side;
    WindowRect half;
  };
  // Rectangles are left, top, right, bottom; sides 0 to 3 are left, right, top, bottom. Half the
  // length, rounded to even, is taken from the far edge for left and top and added to the near
  // edge for right and bottom. Width 1027 gives 514: left ends at 1027 - 514 = 513 and right
  // starts at 514, leaving column 513 to neither. Height 1025 gives 512: top ends at 513 and
  // bottom starts at 512, sharing row 512.
  const Case cases[] = {
      {{0, 0, 2560, 1024}, 1, {1280, 0, 2560, 1024}},
      {{0, 0, 1280, 1025}, 2, {0, 0, 1280, 513}},  // 512.5 goes to the even 512
      {{0, 0, 1024, 768}, 3, {0, 384, 1024, 768}},
      {{0, 0, 1920, 1080}, 0, {0, 0, 960, 1080}},
      {{1920, 0, 3201, 1025}, 0, {1920, 0, 2561, 1025}},  // 640.5 goes to 640: the left half is the larger
      {{1920, 0, 3200, 1025}, 3, {1920, 512, 3200, 1025}},
      // 513.5 goes to the even 514, not to the floor 513.
      {{0, 0, 1027, 768}, 0, {0, 0, 513, 768}},
      {{0, 0, 1027, 768}, 1, {514, 0, 1027, 768}},
      {{0, 0, 1024, 1027}, 3, {0, 514, 1024, 1027}},
      {{0, 0, 1920, 1080}, 4, {0, 0, 1920, 1080}},
      {{0, 0, 1920, 1080}, -1, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewer::HalfSpanRect(c.display, c.side), c.half) << c.display.Right << " side " << c.side;
  }
}

// A failed check of the table above, or of a caption, says what it compared.
TEST(HalfSpanRectTest, FailuresPrintRectanglesAndTextsReadably) {
  // Without a printer for WindowRect, gtest would show its raw bytes.
  EXPECT_EQ(::testing::PrintToString(WindowRect{0, 0, 513, 768}), "{0,0 - 513,768}");
  EXPECT_EQ(::testing::PrintToString(QStringLiteral("Kestrin Rovovez")), "\"Kestrin Rovovez\"");
}

// Either style bit counts as a frame, so a false result means that the caption and the sizing
// border are both gone.
bool Framed(const viewer::Main& main) { return (main.Style() & (forms::WS_CAPTION | forms::WS_THICKFRAME)) != 0; }

TEST_F(FullScreenTest, FullScreenCoversTheMonitorOfTheWindowOrTheHalfChosen) {
  struct Case {
    const char* what;
    QPoint place;  // where the window stands before
    bool halfSpan;
    forms::Integer side;
    QRect covered;
  };
  // At x 1800 the window has 120 pixels over the primary monitor's width and the rest on the
  // second; y 3000 is below both. The halves of the second follow the rounding above: the top one
  // is 0 to 513 and the bottom one 512 to 1025, so both are 513 high.
  const Case cases[] = {
      {"on the primary monitor", {100, 100}, false, 0, kPrimary},
      {"on the second monitor", {2100, 200}, false, 0, kSecond},
      {"mostly on the second monitor", {1800, 200}, false, 0, kSecond},
      {"on no monitor: the primary one", {100, 3000}, false, 0, kPrimary},
      {"left half of the primary", {100, 100}, true, 0, QRect(0, 0, 960, 1080)},
      {"right half of the primary", {100, 100}, true, 1, QRect(960, 0, 960, 1080)},
      {"top half of the second", {2100, 200}, true, 2, QRect(1920, 0, 1280, 513)},
      {"bottom half of the second", {2100, 200}, true, 3, QRect(1920, 512, 1280, 513)},
      {"an unknown side: the whole second", {2100, 200}, true, 9, kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer::Common record = RecordWithLists({0, 2, 0, 0, 0}, false);
    record.HalfSpanEnabled = c.halfSpan;
    record.HalfSpanSide = c.side;
    viewer::Main& main = StartMain(record);
    main.Move(forms::PixelsToTwipsX(c.place.x()), forms::PixelsToTwipsY(c.place.y()));
    const QRect before = main.WindowRect();
    ASSERT_EQ(before.topLeft(), c.place);

    main.PictureFrame.DblClick();
    EXPECT_TRUE(common.FullScreen);
    EXPECT_EQ(main.Check1.Value(), 1);
    // The saved edges are exclusive. They are worked out from width and height because QRect's
    // right() and bottom() give one less.
    EXPECT_EQ(common.SavedWindowRect, (WindowRect{before.left(), before.top(), before.left() + before.width(),
                                                  before.top() + before.height()}));
    // The new geometry can arrive through events, so the test runs them for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect() == c.covered; }, 2000)) << main.WindowRect().x();
    EXPECT_FALSE(Framed(main));
    EXPECT_EQ(main.Caption(), QString());
    // The window manager's full-screen state only over a whole monitor; a half is a frameless window.
    EXPECT_EQ(main.IsFullScreen(), c.covered == kPrimary || c.covered == kSecond);
    EXPECT_FALSE(main.ButtonFrame.Visible());
    EXPECT_EQ(main.PictureFrame.Widget()->geometry(), QRect(QPoint(0, 0), c.covered.size()));
    for (int v = 1; v <= 4; ++v) {
      EXPECT_FALSE(main.PauseFeed(v).Visible());
      EXPECT_FALSE(main.CycleButton(v).Visible());
      EXPECT_FALSE(main.CurrentFeedBox(v).Visible());
      EXPECT_FALSE(main.ViewSettingsButton(v).Visible());
    }
    EXPECT_FALSE(main.Resizing);

    // Leaves in the log just what leaving full screen does, not the calls from starting and
    // entering.
    log_.calls.clear();
    main.PictureFrame.DblClick();
    EXPECT_FALSE(common.FullScreen);
    EXPECT_EQ(main.Check1.Value(), 0);
    EXPECT_TRUE(Framed(main));
    EXPECT_FALSE(main.IsFullScreen());
    EXPECT_EQ(main.Caption(), QStringLiteral("Kestrin Rovovez"));
    EXPECT_TRUE(main.ButtonFrame.Visible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().topLeft() == before.topLeft(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().size() == before.size(); }, 2000))
        << "the layout gives the window its size again";
    EXPECT_EQ(viewer_test::CallsOf(log_.calls, "Set"), (std::vector<std::string>{"SetDrawPause(0,0)"}))
        << "the pause mark goes";
    // The four controls differ in type, so the braced list needs the casts to get one element
    // type.
    for (forms::Control* control : {static_cast<forms::Control*>(&main.CurrentFeedBox(1)), static_cast<forms::Control*>(&main.PauseFeed(1)),
                                    static_cast<forms::Control*>(&main.CycleButton(1)), static_cast<forms::Control*>(&main.ViewSettingsButton(1))}) {
      EXPECT_TRUE(control->Visible());
    }
    // Gives each row a fresh fixture. gtest itself runs SetUp before the first row and TearDown
    // after the last, so the pairs stay balanced; main belongs to this round and must not be used
    // past here.
    TearDown();
    SetUp();
  }
}

TEST_F(FullScreenTest, QuadFullScreenOnA1920x1080MonitorGivesEachPaneAQuarter) {
  viewer::Main& main = StartMain(RecordWithLists({0, 1, 1, 1, 1}, true));
  main.Move(1500, 1500);
  const QRect before = main.WindowRect();
  main.Check1.SetValue(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.WindowRect() == kPrimary; }, 2000));
  struct Pane {
    forms::PictureBox* box;
    float left, top;
  };
  // The monitor is 1920 x 15 = 28800 by 1080 x 15 = 16200 twips, so a quarter is 14400 by 8100 and
  // the right and bottom panes start at those values.
  const Pane panes[] = {{&main.PictureFrame, 0, 0}, {&main.QV_TR, 14400, 0}, {&main.QV_BL, 0, 8100}, {&main.QV_BR, 14400, 8100}};
  for (const Pane& pane : panes) {
    SCOPED_TRACE(pane.box->Name().toStdString());
    EXPECT_EQ(pane.box->Width(), 14400);
    EXPECT_EQ(pane.box->Height(), 8100);
    EXPECT_EQ(pane.box->Left(), pane.left);
    EXPECT_EQ(pane.box->Top(), pane.top);
    EXPECT_TRUE(pane.box->Visible());
  }
  // Each lamp keeps its place in its pane's corner, hidden: 28800 - 1.5 x 225 twips are 1897.5
  // pixels, which land on the even 1898.
  EXPECT_EQ(main.StatusLED(4).Left(), 1898 * 15);
  EXPECT_FALSE(main.StatusLED(4).Visible());

  log_.calls.clear();
  main.QV_BR.DblClick();
  EXPECT_FALSE(common.FullScreen);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().topLeft() == before.topLeft(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().size() == before.size(); }, 2000));
  // The whole list is compared, so a second SetDrawPause call would fail the test too.
  EXPECT_EQ(viewer_test::CallsOf(log_.calls, "SetDrawPause"),
            (std::vector<std::string>{"SetDrawPause(" + std::to_string(Slot(2)) + ",0)"}))
      << "the pause mark of view 2's slot goes";
  EXPECT_EQ(viewer_test::IndexOf(log_.calls, "CreateFeed"), -1) << "no feed is made";
  EXPECT_EQ(viewer_test::IndexOf(log_.calls, "DeleteFeed"), -1) << "no feed is deleted";
  for (int v = 1; v <= 4; ++v) {
    EXPECT_TRUE(main.Pane(v).Visible()) << v;
    EXPECT_TRUE(main.CurrentFeedBox(v).Visible()) << v;
    EXPECT_TRUE(main.PauseFeed(v).Visible()) << v;
  }
  EXPECT_EQ(main.CurrentFeedBox(2).Caption(), viewer_test::FeedName(2, 1));
}

TEST_F(FullScreenTest, LeavingRestoresThePositionButNotTheSize) {
  viewer::Main& main = StartMain(RecordWithLists({0, 1, 0, 0, 0}, false));
  // 2000 twips are not a whole number of pixels (133.3), so the expected position is read back
  // from the window and not worked out.
  main.Move(3000, 2000);
  const QRect layout = main.WindowRect();
  // 1500 twips more are 100 pixels each way. The position expected at the end comes from larger,
  // the size from layout.
  main.SetSize(main.Width() + 1500, main.Height() + 1500);  // the operator made it larger
  const QRect larger = main.WindowRect();
  main.Check1.SetValue(1);
  ASSERT_TRUE(common.FullScreen);
  main.PictureFrame.DblClick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().topLeft() == larger.topLeft(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.WindowRect().size() == layout.size(); }, 2000))
      << main.WindowRect().width() << "x" << main.WindowRect().height();
}

TEST_F(FullScreenTest, ARefusedPasswordKeepsFullScreen) {
  viewer::Common record = RecordWithLists({0, 1, 0, 0, 0}, false);
  record.PasswordRequired = true;
  record.FullScreenOnStartup = true;
  ASSERT_TRUE(viewer::SetSettingsPassword(record, QStringLiteral("secret")));
  viewer::Main& main = StartMain(record);
  ASSERT_TRUE(common.FullScreen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.WindowRect() == kPrimary; }, 2000));
  // Registered before the double click, because the password form loads during that call and its
  // answer has to be ready by then.
  viewer_test::WhenFormLoads(QStringLiteral("Password"), [](forms::Form& form) {
    static_cast<viewer::Password&>(form).Command2.SetValue(forms::True);  // Cancel
  });
  log_.calls.clear();
  main.PictureFrame.DblClick();
  EXPECT_TRUE(common.FullScreen);
  EXPECT_EQ(main.Check1.Value(), 1);
  EXPECT_FALSE(main.Resizing);
  EXPECT_EQ(main.WindowRect(), kPrimary);
  EXPECT_FALSE(Framed(main));
  // An empty log shows that the refusal came before a feed or pause mark was touched.
  EXPECT_TRUE(log_.calls.empty());
}

}  // namespace
