// The real program's views and full screen on a real display (its own Xvfb with openbox) against a
// loopback camera:
//  1. view 1 cycles every second through three feeds: each one's picture shows in the pane in turn,
//     and its name under the pane (told apart by the width its letters take);
//  2. started in full screen in quad view: the four panes tile the whole monitor with no frame and
//     the window has the window manager's full-screen state; Escape gives the frame back and the
//     position the window had. The screenshots are saved as `xvfb_views_check OUTPUT-PREFIX`-cycle.png,
//     -full-screen.png and -left.png.
// Exit code 0 when all of that held.
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/services/fonts.h"
#include "tests/pane/pane_rig.h"
#include "tests/viewer/check_program.h"
#include "tests/viewer/child_processes.h"
#include "tests/viewer/display_session.h"
#include "tests/viewer/xvfb_session.h"
#include "viewer/state/settings_file.h"
#include "viewer/windows/tip_window.h"

namespace {

using namespace xvfb_test;
using viewer_test::Check;
using viewer_test::Run;
using viewer_test::Spawn;
using viewer_test::Stop;
using viewer_test::WaitFor;

constexpr int kScreenWidth = 1280;  // the display StartXvfb makes
constexpr int kScreenHeight = 1024;
constexpr int kPaneBorder = 2;  // pixels of the pane's border on each side
const viewer::WindowRect kStoredPlace{200, 150, 700, 700};  // where the window was left; its size follows the layout
const char* const kNames[] = {"Yard", "Front gate camera", "The camera over the back door"};

QColor LeftColour(const pane_test::Served& picture) {
  return QColor(picture.bgr[2], picture.bgr[1], picture.bgr[0]);
}

// The width the label's letters take, as the label's font (Microsoft Sans Serif 8.25 pt bold) draws
// them here.
int NameWidth(const char* name) {
  QFont font(forms::InstalledFamilyFor(QStringLiteral("Microsoft Sans Serif")));
  font.setPointSizeF(8.25);
  font.setBold(true);
  return QFontMetrics(font).boundingRect(QString::fromUtf8(name)).width();
}

// The span of light pixels (the white letters on black) in the row of `height` pixels from `top`.
int InkWidth(const QImage& screen, int left, int top, int width, int height) {
  int first = -1;
  int last = -1;
  for (int y = top; y < top + height && y < screen.height(); ++y) {
    for (int x = std::max(left, 0); x < left + width && x < screen.width(); ++x) {
      const QRgb p = screen.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

void Save(const QImage& screen, const std::string& path) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  Check(screen.save(QString::fromStdString(path), "PNG"), "screenshot saved to " + path);
}

// ---- the window as the window manager sees it ----

class Display {
 public:
  Display() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~Display() { xcb_disconnect(connection_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  }
  // The client window the window manager calls active.
  xcb_window_t ActiveWindow() const {
    const std::vector<std::uint32_t> values = Property(Root(), Atom("_NET_ACTIVE_WINDOW"));
    return values.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : values[0];
  }
  // The client windows the window manager manages.
  std::vector<std::uint32_t> Clients() const { return Property(Root(), Atom("_NET_CLIENT_LIST")); }
  bool InFullScreenState(xcb_window_t window) const {
    const std::vector<std::uint32_t> states = Property(window, Atom("_NET_WM_STATE"));
    if (std::getenv("XVFB_VIEWS_DEBUG")) {
      for (std::uint32_t state : states) {
        xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, state), nullptr);
        if (name) std::fprintf(stderr, "state %.*s\n", xcb_get_atom_name_name_length(name), xcb_get_atom_name_name(name));
        std::free(name);
      }
    }
    const xcb_atom_t fullScreen = Atom("_NET_WM_STATE_FULLSCREEN");
    return std::find(states.begin(), states.end(), fullScreen) != states.end();
  }
  // The window's outermost ancestor below the root (the window manager's frame around a client) and
  // its rectangle on the screen.
  QRect OuterRect(xcb_window_t window) const {
    xcb_window_t outer = window;
    for (;;) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, outer), nullptr);
      if (!tree) break;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == Root() || parent == XCB_WINDOW_NONE) break;
      outer = parent;
    }
    return Geometry(outer);
  }
  QRect Geometry(xcb_window_t window) const {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!geometry) return {};
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, Root(), 0, 0), nullptr);
    const QRect rect(place ? place->dst_x : 0, place ? place->dst_y : 0, geometry->width, geometry->height);
    std::free(place);
    std::free(geometry);
    return rect;
  }
  void Close(xcb_window_t window) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }
  // Presses and releases a key in the window, as the keyboard does (Escape is key code 9), once the
  // window has the keyboard's focus as a click would give it.
  void Key(xcb_window_t window, xcb_keycode_t code) const {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    QTest::qWait(300);
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
      xcb_key_press_event_t event{};
      event.response_type = type;
      event.detail = code;
      event.root = Root();
      event.event = window;
      event.child = XCB_WINDOW_NONE;
      event.same_screen = 1;
      xcb_send_event(connection_, 0, window,
                     type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&event));
      xcb_flush(connection_);
      QTest::qWait(50);
    }
  }

 private:
  std::vector<std::uint32_t> Property(xcb_window_t window, xcb_atom_t property) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }
  xcb_connection_t* connection_;
};

// Waits up to `seconds` for `done`, looking at the screen every 150 ms.
template <typename Done>
bool WaitForScreen(int seconds, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done(GrabScreen())) return true;
    QTest::qWait(150);
  }
  return false;
}

void WriteSettings(viewer::Common record) {
  std::error_code ignored;
  std::filesystem::remove(viewer::SettingsFilePath(), ignored);
  Check(static_cast<bool>(viewer::SaveSettings(record, kStoredPlace)), "the settings file is written");
}

void EndViewer(pid_t viewer, const std::string& what) {
  // The active window: the toolkit may keep a window of the same name that it no longer shows.
  Display display;
  const xcb_window_t active = display.ActiveWindow();
  Check(active != XCB_WINDOW_NONE, what + ": the main window is asked to close");
  display.Close(active);
  const std::optional<int> exitCode = WaitFor(viewer, 20000);
  Check(exitCode == 0, what + ": the viewer ends with exit code 0");
  if (!exitCode) {
    Stop(viewer);
  }
}

// 1. Cycling through three feeds in single view.
void CheckCycling(const std::string& bin, const rovovez::test::CameraServer& camera,
                  const std::vector<pane_test::Served>& pictures, const std::string& artifact) {
  viewer::Common record;
  record.ViewFeeds.ReDimPreserve(3);
  record.Feeds.resize(1);
  for (int i = 0; i < 3; ++i) {
    const viewer::FeedEntry entry{QString::fromUtf8(kNames[i]), QString::fromStdString(camera.Url(pictures[i].target)), 0};
    record.Feeds.push_back(entry);
    record.ViewFeeds(1, i + 1) = entry;
  }
  record.FeedCount = 3;
  record.ViewFeedCount[1] = 3;
  record.ViewInterval[1] = 0;
  record.CycleInterval = 1;
  WriteSettings(record);

  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, "cycling: the viewer starts");
  // What each look at the screen saw: the feed whose picture fills the pane, and whether the name
  // under the pane is that feed's.
  std::vector<int> shown;
  std::set<int> namedWithPicture;
  QImage last;
  const auto started = std::chrono::steady_clock::now();
  QImage screen;
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(15) && namedWithPicture.size() < 3) {
    screen = GrabScreen();
    for (int i = 0; i < 3; ++i) {
      const QRect left = FindColour(screen, LeftColour(pictures[static_cast<std::size_t>(i)]));
      if (left.height() < 250) continue;  // not this feed, or not painted whole yet
      if (shown.empty() || shown.back() != i) shown.push_back(i);
      // The label's letters: under the pane's lower border, clear of the buttons at its right end and
      // of the window's edge below it.
      const int ink = InkWidth(screen, left.left() - kPaneBorder, left.bottom() + kPaneBorder + 2, 300, 12);
      if (std::getenv("XVFB_VIEWS_DEBUG")) std::fprintf(stderr, "feed %d: ink %d, name %d\n", i + 1, ink, NameWidth(kNames[i]));
      if (std::abs(ink - NameWidth(kNames[i])) <= 3) {
        if (namedWithPicture.insert(i).second) last = screen;
      }
    }
    QTest::qWait(100);
  }
  std::string order;
  for (int i : shown) order += std::to_string(i + 1) + " ";
  std::fprintf(stderr, "feeds shown in this order: %s\n", order.c_str());
  Check(namedWithPicture.size() == 3, "each of the three feeds showed its picture with its name under the pane");
  bool inTurn = shown.size() >= 3;
  for (std::size_t k = 1; k < shown.size(); ++k) inTurn = inTurn && shown[k] == (shown[k - 1] + 1) % 3;
  Check(inTurn, "the feeds follow each other in list order, the first after the last");
  Save(last.isNull() ? screen : last, artifact);
  EndViewer(viewer, "cycling");
}

// 2. Full screen at start in quad view, then Escape.
void CheckFullScreen(const std::string& bin, const rovovez::test::CameraServer& camera,
                     const std::vector<pane_test::Served>& pictures, const std::string& prefix) {
  viewer::Common record;
  record.Feeds.resize(1);
  for (int v = 1; v <= 4; ++v) {
    const viewer::FeedEntry entry{QStringLiteral("Camera %1").arg(v),
                                  QString::fromStdString(camera.Url(pictures[static_cast<std::size_t>(v - 1)].target)), 0};
    record.Feeds.push_back(entry);
    record.ViewFeeds(v, 1) = entry;
    record.ViewFeedCount[v] = 1;
  }
  record.FeedCount = 4;
  record.QuadView = true;
  record.FullScreenOnStartup = true;
  WriteSettings(record);

  const pid_t viewer = Spawn({bin + "/rovovez"});
  Check(viewer > 0, "full screen: the viewer starts");
  const int halfWidth = kScreenWidth / 2;
  const int halfHeight = kScreenHeight / 2;
  // Each picture's left half, stretched over its pane's left half: the panes tile the screen.
  const QRect expected[4] = {
      QRect(kPaneBorder, kPaneBorder, halfWidth / 2 - kPaneBorder, halfHeight - 2 * kPaneBorder),
      QRect(halfWidth + kPaneBorder, kPaneBorder, halfWidth / 2 - kPaneBorder, halfHeight - 2 * kPaneBorder),
      QRect(kPaneBorder, halfHeight + kPaneBorder, halfWidth / 2 - kPaneBorder, halfHeight - 2 * kPaneBorder),
      QRect(halfWidth + kPaneBorder, halfHeight + kPaneBorder, halfWidth / 2 - kPaneBorder,
            halfHeight - 2 * kPaneBorder)};
  QRect found[4];
  const auto tiled = [&](const QImage& screen) {
    bool all = true;
    for (int v = 0; v < 4; ++v) {
      found[v] = FindColour(screen, LeftColour(pictures[static_cast<std::size_t>(v)]));
      // The colours' edge inside the picture blurs by a few pixels in the codec.
      all = all && std::abs(found[v].left() - expected[v].left()) <= 1 && std::abs(found[v].top() - expected[v].top()) <= 1 &&
            std::abs(found[v].width() - expected[v].width()) <= 6 && std::abs(found[v].height() - expected[v].height()) <= 2;
    }
    return all;
  };
  const bool covered = WaitForScreen(20, tiled);
  for (int v = 0; v < 4; ++v) {
    Check(covered, "view " + std::to_string(v + 1) + "'s picture at " + Describe(found[v]) + ", expected " +
                       Describe(expected[v]));
  }
  // The splash window, on top (and active) for 6 seconds from the start-up, has gone: the main
  // window is the only one the window manager manages.
  Display display;
  Check(WaitForScreen(30, [&](const QImage&) { return display.Clients().size() == 1; }),
        "the splash has gone and the main window is alone");
  QTest::qWait(500);
  const std::vector<std::uint32_t> clients = display.Clients();
  const xcb_window_t window = clients.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : clients[0];
  Check(window != XCB_WINDOW_NONE, "the viewer's window is there");
  Check(display.InFullScreenState(window), "the window has the window manager's full-screen state");
  Check(display.OuterRect(window) == QRect(0, 0, kScreenWidth, kScreenHeight),
        "no frame: the window's outermost rectangle is the monitor, " + Describe(display.OuterRect(window)));
  Save(GrabScreen(), prefix + "-full-screen.png");

  xcb_window_t framed = window;
  const auto leftFullScreen = [&](const QImage&) {
    const QRect outer = display.OuterRect(framed);
    return !display.InFullScreenState(framed) && outer.size() != display.Geometry(framed).size();
  };
  // A key sent this way may be lost on a busy display; outside full screen another Escape does nothing.
  bool left = false;
  for (int attempt = 0; attempt < 3 && !left; ++attempt) {
    display.Key(window, 9);  // Escape
    left = WaitForScreen(5, leftFullScreen);
  }
  QTest::qWait(300);
  const QRect outer = display.OuterRect(framed);
  const QRect client = display.Geometry(framed);
  Check(left && !display.InFullScreenState(framed), "Escape leaves the full-screen state");
  Check(left && outer.width() > client.width() && outer.height() > client.height(),
        "the frame is back: " + Describe(outer) + " around the client area " + Describe(client));
  Check(left && outer.topLeft() == QPoint(kStoredPlace.Left, kStoredPlace.Top),
        "the window is back at its old place: " + Describe(outer));
  Check(client.width() < kScreenWidth && client.height() < kScreenHeight, "the window has its layout's size again");
  QTest::qWait(500);
  Save(GrabScreen(), prefix + "-left.png");
  EndViewer(viewer, "full screen");
}

}  // namespace

int main(int argc, char** argv) {
  viewer_test::CheckProgram checkProgram(argc, argv, "OUTPUT-PREFIX");
  viewer_test::DisplaySession& session = checkProgram.session();
  const std::string bin = viewer_test::ProgramFolder();
  forms::InstallFontSubstitutes();

  Check(session.RegisterComponents(), "the components are registered");
  // No tip of the day over the panes.
  viewer::StoreShowTipsAtStartup(false);
  rovovez::test::CameraServer camera;
  const std::vector<pane_test::Served> pictures = pane_test::MakePictures();
  for (const pane_test::Served& picture : pictures) camera.SetPicture(picture.target, picture.jpeg);

  const std::string prefix = argv[1];
  CheckCycling(bin, camera, pictures, prefix + "-cycle.png");
  CheckFullScreen(bin, camera, pictures, prefix);

  session.Finish();
}
