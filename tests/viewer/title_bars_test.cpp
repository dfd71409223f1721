// The title bars of the viewer's windows as the X server holds them, under a real window manager
// (Xvfb and the window manager ROVOVEZ_TEST_WINDOW_MANAGER names, started by the test): the Motif
// hints and the type the program writes, and the actions the window manager then offers. Each
// window is shown as the program shows it, over the main window; the picture of each (frame
// included) is kept under test-artifacts/title-bars/<window manager>/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/services/app.h"
#include "platform/forms/services/msgbox.h"
#include "tests/forms/x_properties.h"
#include "tests/forms/x_session.h"
#include "tests/viewer/views_fixture.h"
#include "viewer/windows/acquire_dialog.h"
#include "viewer/windows/help_window.h"
#include "viewer/windows/password_window.h"
#include "viewer/windows/settings_dialog.h"
#include "viewer/windows/stopping_window.h"
#include "viewer/windows/tip_window.h"
#include "viewer/windows/view_settings_dialog.h"

namespace viewer {
namespace {

using forms::test::Atom;
using forms::test::MotifHints;
using forms::test::Offered;

// The X session comes before the application, which then runs on it.
class XEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    session_ = std::make_unique<forms::test::XSession>(std::vector<std::string>{"-screen", "0", "1024x768x24"});
    if (!session_->Ready()) return;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    forms::test::EnsureApplication();
  }
  static const forms::test::XSession& Session() { return *session_; }

 private:
  static inline std::unique_ptr<forms::test::XSession> session_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

xcb_window_t XWindow(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

// The window with its frame as the screen shows it: the client area's place less the frame's extents.
QImage FramedPicture(const QWidget& window) {
  xcb_connection_t* x = forms::test::Connection();
  xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
      x, xcb_translate_coordinates(x, XWindow(window), forms::test::Root(), 0, 0), nullptr);
  QRect area(place ? QPoint(place->dst_x, place->dst_y) : QPoint(), window.size());
  std::free(place);
  const auto extents = forms::test::Property(XWindow(window), Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (extents.size() == 4) {
    area.adjust(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                static_cast<int>(extents[3]));
  }
  area &= QRect(0, 0, 1024, 768);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      x,
      xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, forms::test::Root(), static_cast<int16_t>(area.x()),
                    static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), ~0u),
      nullptr);
  QImage picture;
  if (reply && xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
    picture = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
  }
  std::free(reply);
  return picture;
}

// What the X server holds of a shown window's title bar.
struct TitleBar {
  std::optional<MotifHints> hints;
  std::vector<xcb_atom_t> types;
  std::optional<Offered> offered;
  int frameTop = -1;
};

// The title-bar buttons a window's design gives it: its control box, minimise and maximise buttons,
// and whether it has a title bar at all.
struct Buttons {
  bool close, minimise, maximise;
};

using Look = std::function<void(QWidget&)>;

struct Case {
  const char* name;
  Buttons buttons;
  bool titleBar;
  const char* type;  // the window type named first
  // Shows the window over the main window and runs `look` on it while it is up; `look` returns once
  // it has read it, and the window goes.
  std::function<void(Main&, const Look& look)> show;
};

// A modal window (made from `args`) is looked at from inside its loop, and then closed as its Cancel
// would; a modeless one once it is shown, and then unloaded.
template <typename Window, typename... Args>
auto Modal(Args... args) {
  return [=](Main&, const Look& look) {
    Window form(args...);
    QTimer::singleShot(0, [&] {
      look(*form.Window());
      form.Hide();
    });
    form.Show(forms::kModal);
  };
}

template <typename Window>
auto Modeless() {
  return [](Main&, const Look& look) {
    Window form;
    form.Show(forms::kModeless);
    look(*form.Window());
    form.Unload();
  };
}

void LookAtMessageBox(Main&, const Look& look) {
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    (void)QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 5000);
    ASSERT_NE(box, nullptr) << "no message box";
    look(*box);
    box->close();
  });
  forms::App::SetTitle("Rovovez");  // as the program names its boxes
  forms::MsgBox("Feed list updated.", forms::vbInformation);
}

// Under a window manager that honours the Motif hints (metacity) it offers the buttons the design
// gives, but never minimising or maximising a dialog (a window owned by another: it goes and comes with
// its owner). Openbox offers closing and minimising to every window it frames whatever the hints say;
// it refuses maximising to a window of fixed size, which every window without maximise button is.
Offered ExpectedOffer(const Case& c, const std::string& windowManager) {
  if (!c.titleBar) return {};
  const bool resize = c.buttons.maximise;
  if (windowManager == "openbox") return {true, true, c.buttons.maximise, resize};
  const bool dialog = std::string(c.type) == "_NET_WM_WINDOW_TYPE_DIALOG";
  return {c.buttons.close, c.buttons.minimise && !dialog, c.buttons.maximise && !dialog, resize};
}

class TitleBarsTest : public viewer_test::ViewsFixture {
 protected:
  static void SetUpTestSuite() {}  // the environment made the application, on the X session
  void SetUp() override {
    ASSERT_TRUE(XEnvironment::Session().Ready()) << XEnvironment::Session().Reason();
    ViewsFixture::SetUp();
  }
};

TEST_F(TitleBarsTest, EveryWindowOffersTheTitleBarButtonsItsDesignGives) {
  const std::string windowManager = XEnvironment::Session().WindowManager();
  const QString artifacts = QStringLiteral(ROVOVEZ_TEST_ARTIFACTS "/title-bars/") + QString::fromStdString(windowManager);
  QDir().mkpath(artifacts);
  const auto leaveFullScreen = [](Main& main) {
    main.Check1.SetValue(1);
    main.PictureFrame.DblClick();
  };
  const Case cases[] = {
      {"main-window", {true, true, false}, true, "_NET_WM_WINDOW_TYPE_NORMAL",
       [](Main& main, const auto& look) { look(*main.Window()); }},
      {"main-window-after-full-screen", {true, true, false}, true, "_NET_WM_WINDOW_TYPE_NORMAL",
       [&](Main& main, const auto& look) {
         leaveFullScreen(main);
         look(*main.Window());
       }},
      {"password-prompt", {false, false, false}, true, "_NET_WM_WINDOW_TYPE_DIALOG", Modal<Password>()},
      {"settings", {true, false, false}, true, "_NET_WM_WINDOW_TYPE_DIALOG",
       Modal<SettingsDialog>(static_cast<IMultiplexer*>(nullptr), false, std::function<void()>())},
      {"acquire", {false, false, false}, true, "_NET_WM_WINDOW_TYPE_DIALOG", Modal<AcquireDialog>()},
      {"view-feed-list", {true, true, true}, true, "_NET_WM_WINDOW_TYPE_DIALOG",
       Modal<ViewSettingsDialog>(forms::Integer{1})},
      {"help", {true, false, false}, true, "_NET_WM_WINDOW_TYPE_UTILITY", Modeless<HelpWindow>()},
      {"tip-of-the-day", {true, false, false}, true, "_NET_WM_WINDOW_TYPE_NORMAL", Modeless<TipWindow>()},
      {"message-box", {true, false, false}, true, "_NET_WM_WINDOW_TYPE_DIALOG", LookAtMessageBox},
      {"stopping-notice", {false, false, false}, false, "_NET_WM_WINDOW_TYPE_SPLASH", Modeless<Stopping>()},
  };
  Main& main = StartMain(viewer_test::RecordWithLists({0, 1, 0, 0, 0}, false));
  // The start-up picture stays on top for its seconds; the pictures are of the windows alone.
  if (forms::Form* splash = forms::FindLoadedForm(QStringLiteral("Splash"))) splash->Unload();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Offered expected = ExpectedOffer(c, windowManager);
    TitleBar seen;
    c.show(main, [&](QWidget& window) {
      // The window manager has taken the window (and any change of its hints) once it offers what
      // is expected; a window that never does is read as it is then.
      (void)QTest::qWaitFor([&] { return forms::test::OfferedActions(XWindow(window)) == expected; },
                            forms::test::kWindowManagerWait);
      QTest::qWait(100);  // a frame drawn after its actions were written
      seen = {forms::test::MotifHintsOf(XWindow(window)), forms::test::WindowTypes(XWindow(window)),
              forms::test::OfferedActions(XWindow(window))};
      const auto extents = forms::test::Property(XWindow(window), Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
      seen.frameTop = extents.size() == 4 ? static_cast<int>(extents[2]) : -1;
      const QImage picture = FramedPicture(window);
      EXPECT_FALSE(picture.isNull());
      picture.save(artifacts + QStringLiteral("/%1.png").arg(QLatin1String(c.name)));
    });
    // What the program asks for: the Motif functions name the buttons the design gives (they also
    // allow resizing, which a fixed size takes away) and no decoration of a missing button.
    ASSERT_TRUE(seen.hints.has_value()) << "no _MOTIF_WM_HINTS";
    if (c.titleBar) {
      const Offered functions = seen.hints->Functions();
      EXPECT_EQ((Offered{functions.close, functions.minimise, functions.maximise}),
                (Offered{c.buttons.close, c.buttons.minimise, c.buttons.maximise}))
          << "Motif functions " << seen.hints->functions << " (flags " << seen.hints->flags << ")";
      if (seen.hints->flags & MotifHints::kDecorationsGiven) {
        EXPECT_EQ((seen.hints->decorations & MotifHints::kMinimiseButton) != 0, c.buttons.minimise);
        EXPECT_EQ((seen.hints->decorations & MotifHints::kMaximiseButton) != 0, c.buttons.maximise);
      }
    }
    ASSERT_FALSE(seen.types.empty()) << "no _NET_WM_WINDOW_TYPE";
    EXPECT_EQ(seen.types.front(), Atom(c.type)) << "expected " << c.type;
    // What the window manager makes of it.
    ASSERT_TRUE(seen.offered.has_value()) << "the window manager never managed the window";
    EXPECT_EQ(*seen.offered, expected);
    EXPECT_EQ(seen.frameTop > 4, c.titleBar) << "frame top " << seen.frameTop;
  }
}

}  // namespace
}  // namespace viewer
