// Twips and monitors on a desktop of two screens of different sizes and dpi (Qt's offscreen
// platform reads the layout from a file).
#include "platform/forms/label.h"
#include "platform/forms/screen.h"
#include "platform/forms/twips.h"
#include "tests/forms/fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace forms {
namespace {

const QRect kPrimary(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1280, 1024);

class ScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [
      {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "Second", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    // Before the application exists: the platform reads its screens once. Without Qt's own
    // scaling the primary screen's 120 dpi reach the widgets as they are (with it, Qt would scale
    // by 1.25 and report 96 dpi in its device-independent pixels).
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    test::EnsureApplication();
  }
};

TEST_F(ScreensTest, TwipsFollowThePrimaryScreensLogicalDpi) {
  EXPECT_FLOAT_EQ(TwipsPerPixelX(), 12.0f);  // 1440 / 120
  EXPECT_FLOAT_EQ(TwipsPerPixelY(), 12.0f);
  EXPECT_EQ(TwipsToPixelsX(1500), 125);
  EXPECT_EQ(TwipsToPixelsX(1506), 126);  // 125.5 goes to the even neighbour
  EXPECT_EQ(TwipsToPixelsX(1518), 126);  // 126.5 likewise
  Form form(QStringLiteral("Main"));
  Label label(form, QStringLiteral("Label1"));
  label.Move(120, 240, 1200, 255);
  EXPECT_EQ(label.Widget()->geometry(), QRect(10, 20, 100, 21));
  EXPECT_FLOAT_EQ(ScreenWidth(), 1920 * 12.0f);
  EXPECT_FLOAT_EQ(ScreenHeight(), 1080 * 12.0f);
}

TEST_F(ScreensTest, MonitorsPrimaryFirstAndTheOneHoldingMostOfAWindow) {
  EXPECT_EQ(MonitorRects(), (std::vector<QRect>{kPrimary, kSecond}));
  EXPECT_EQ(PrimaryScreenRect(), kPrimary);
  Form form(QStringLiteral("Main"));
  form.Show();
  struct Case {
    QRect window;
    QRect monitor;
  };
  const Case cases[] = {
      {QRect(100, 100, 400, 300), kPrimary},
      {QRect(2000, 100, 400, 300), kSecond},
      {QRect(1800, 100, 400, 300), kSecond},   // 280 of its 400 columns on the second screen
      {QRect(1700, 100, 400, 300), kPrimary},  // 220 on the primary
  };
  for (const auto& c : cases) {
    form.SetWindowRect(c.window);
    const auto monitor = MonitorOfWindow(form);
    ASSERT_TRUE(monitor.has_value()) << c.window.x();
    EXPECT_EQ(*monitor, c.monitor) << c.window.x();
  }
  form.SetWindowRect(QRect(0, 3000, 400, 300));
  EXPECT_FALSE(MonitorOfWindow(form).has_value());
}

}  // namespace
}  // namespace forms
