// Four panes on a form, fed through the real multiplexer from a loopback camera server: once the
// pictures have arrived the form shows them, letterboxed or stretched, and a resize repaints them
// through ForceRefresh without fetching again.
#include "platform/gdi/gdi.h"
#include "tests/forms/qt_app.h"
#include "tests/pane/pane_rig.h"

#include <gtest/gtest.h>

#include <QTest>

namespace pane_test {
namespace {

class PaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { forms::test::EnsureApplication(); }
  static void TearDownTestSuite() { RemoveComponentRegistry(); }

  // Waits until every pane shows its picture (or a generous time-out).
  bool WaitForPictures(PaneForm& form, double share) {
    return QTest::qWaitFor(
        [&] {
          if (!form.AllGrabbed()) return false;
          const QImage shown = form.Window()->grab().toImage();
          for (int i = 0; i < kPanes; ++i) {
            if (PaneMatch(form, i, shown, pictures_[static_cast<std::size_t>(i)], kTolerance) < share) return false;
          }
          return true;
        },
        15000);
  }

  static constexpr int kTolerance = 24;  // our decoder against the oracle, on flat colours
  rovovez::test::CameraServer camera_;
  std::vector<Served> pictures_ = MakePictures();
};

TEST_F(PaneTest, PanesShowTheServedPicturesAndARepaintAfterAResizeNeedsNoFetch) {
  for (const Served& p : pictures_) camera_.SetPicture(p.target, p.jpeg);
  PaneForm form(Multiplexer(), camera_, pictures_);
  form.Show();
  ASSERT_TRUE(WaitForPictures(form, 0.98)) << "the panes did not show their pictures";

  // Each pane shows its own picture, not a neighbour's.
  const QImage shown = form.Window()->grab().toImage();
  EXPECT_LT(PaneMatch(form, 0, shown, pictures_[1], kTolerance), 0.5);
  EXPECT_LT(PaneMatch(form, 2, shown, pictures_[3], kTolerance), 0.5);

  form.PauseFeeds();
  QTest::qWait(300);  // a fetch already under way ends
  const int fetches = camera_.RequestCount();
  form.LayoutPanes(200, 200);
  ASSERT_TRUE(WaitForPictures(form, 0.98)) << "the resized panes were not repainted";
  QTest::qWait(200);
  EXPECT_EQ(camera_.RequestCount(), fetches) << "a repaint fetched again";
  for (int i = 0; i < kPanes; ++i) {
    RECT rc{};
    GetClientRect(form.Pane(static_cast<forms::Integer>(i)).hWnd(), &rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 200);
  }
}

}  // namespace
}  // namespace pane_test
