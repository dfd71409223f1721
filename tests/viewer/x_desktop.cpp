/*
 * Works an X display from outside the program under test, over an XCB connection of its own.
 * Windows are found by walking the tree from the root and comparing titles, input goes in through
 * the XTest extension, and requests to the window manager are messages to the root window.
 * Pictures come from Qt's screen instead. The constructor leaves the connection null when the
 * display or XTest is missing; a search for windows then finds none, while input and property
 * requests need a live connection.
 */
#include "tests/viewer/x_desktop.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace viewer_test {
namespace {

// An inch has 1440 twips, and 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15.0;  // the test display's 96 dpi
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint8_t kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5, kMotion = 6;

// The XTest extension's one request the tests need, sent as the protocol defines it (libxcb-xtest's
// headers are not installed; the request is small and fixed).
xcb_extension_t xtestExtension = {"XTEST", 0};
constexpr std::uint8_t kFakeInputOpcode = 2;
// Laid out byte for byte as it is sent. The members fall on their natural alignment, so the
// compiler adds no padding. The opcodes and the length are filled in by xcb when the request is
// sent.
struct FakeInputRequest {
  std::uint8_t majorOpcode;
  std::uint8_t minorOpcode;
  std::uint16_t length;
  std::uint8_t type;
  std::uint8_t detail;
  std::uint8_t pad0[2];
  std::uint32_t time;
  xcb_window_t root;
  std::uint8_t pad1[8];
  std::int16_t rootX;
  std::int16_t rootY;
  std::uint8_t pad2[7];
  std::uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36, "XTest FakeInput is 36 bytes long");

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
// Replies from xcb are allocated with malloc and belong to the caller. A null reply, which stands
// for a failed request, is held just as well and frees nothing.
template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// Polls every 50 ms and lets Qt handle its events in between. The last call after the deadline
// catches a condition that came true during the final pause, and gives a timeout of 0 one try.
bool WaitUntil(int timeoutMs, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    QTest::qWait(50);
  }
  return done();
}

}  // namespace

Desktop::Desktop() {
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_)) {
    // xcb_connect returns an object even when it fails, and that object must be released too.
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  root_ = xcb_setup_roots_iterator(setup).data->root;
  // This answer is cached by xcb and belongs to the connection, so it is not wrapped in Own.
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xtestExtension);
  if (xtest == nullptr || !xtest->present) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  minKeycode_ = setup->min_keycode;
  // Asks for the whole range of keycodes, both ends included: 8 to 255 makes 248.
  const auto mapping = Own(xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                               static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
      nullptr));
  if (mapping) {
    symbolsPerKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    // A flat table with one row per keycode, starting at the lowest, and symbolsPerKeycode_
    // entries in each row. Key searches it by column.
    keymap_.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
  }
}

Desktop::~Desktop() {
  if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t Desktop::Atom(const char* name) {
  const auto reply = Own(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Desktop::Title(xcb_window_t window) {
  // The length is given in units of four bytes, so up to 1024 bytes of a title are read. The
  // property has no terminating zero, hence the string built from pointer and length.
  const auto reply = Own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr));
  if (!reply) return {};
  return {static_cast<const char*>(xcb_get_property_value(reply.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

std::vector<xcb_window_t> Desktop::Windows(const std::string& title) {
  std::vector<xcb_window_t> found;
  if (!connection_) return found;
  // A list of windows still to visit replaces recursion.
  std::vector<xcb_window_t> pending{root_};
  while (!pending.empty()) {
    const xcb_window_t window = pending.back();
    pending.pop_back();
    if (window != root_ && Title(window) == title) {
      const auto attributes =
          Own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
      // Viewable means that the window and all its ancestors are mapped, so a hidden window of
      // that title is passed over.
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) found.push_back(window);
      // A window whose title matches is not searched any further, shown or not.
      continue;
    }
    const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    // A window can vanish between being listed and being asked; it is simply skipped.
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
  }
  std::sort(found.begin(), found.end());  // a client's window ids grow as it creates them
  return found;
}

std::optional<xcb_window_t> Desktop::WaitForWindow(const std::string& title, int timeoutMs,
                                                   const std::set<xcb_window_t>& known) {
  std::optional<xcb_window_t> window;
  WaitUntil(timeoutMs, [&] {
    // Windows sorts by id, so of several new ones the lowest id is taken.
    for (xcb_window_t w : Windows(title)) {
      if (!known.count(w)) {
        window = w;
        return true;
      }
    }
    return false;
  });
  if (window) Settle(400);  // placed by the window manager and painted
  return window;
}

bool Desktop::WaitUntilGone(xcb_window_t window, int timeoutMs) {
  return WaitUntil(timeoutMs, [&] {
    const auto attributes =
        Own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Covers both ways of going: a destroyed window gives no reply, and a hidden one is no longer
    // viewable.
    return !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE;
  });
}

QRect Desktop::ClientRect(xcb_window_t window) {
  const auto geometry = Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  // The window's own x and y are relative to its parent, which may be a frame of the window
  // manager. Translating its corner (0, 0) gives the place on the screen.
  const auto place = Own(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
  if (!geometry || !place) return {};
  return {place->dst_x, place->dst_y, geometry->width, geometry->height};
}

xcb_window_t Desktop::TopLevelFrame(xcb_window_t window) {
  // Climbs until the parent is the root. Without a frame around it, the window is its own top
  // level.
  for (;;) {
    const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

QRect Desktop::FrameRect(xcb_window_t window) { return ClientRect(TopLevelFrame(window)); }

void Desktop::FakeInput(std::uint8_t type, std::uint8_t detail, int x, int y) {
  FakeInputRequest request{};
  request.type = type;
  request.detail = detail;
  // Only a motion needs a root, to say which screen the coordinates belong to.
  request.root = type == kMotion ? root_ : xcb_window_t{XCB_WINDOW_NONE};
  request.rootX = static_cast<std::int16_t>(x);
  request.rootY = static_cast<std::int16_t>(y);
  request.deviceId = 0;
  const xcb_protocol_request_t protocol = {1, &xtestExtension, kFakeInputOpcode, 1};
  // xcb uses the two entries before the one it is handed, so the request sits in the third and
  // parts + 2 is passed. Without that room it would write outside the array.
  struct iovec parts[4];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  parts[3].iov_base = nullptr;
  parts[3].iov_len = 0;
  xcb_send_request(connection_, 0, parts + 2, &protocol);
  // A round trip: the server has acted on the event before the next one is made.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void Desktop::Settle(int ms) { QTest::qWait(ms); }

void Desktop::Click(QPoint screen, int clicks) {
  // Button events carry no position of their own and act where the pointer is, so it has to be
  // moved first.
  FakeInput(kMotion, 0, screen.x(), screen.y());
  Settle(60);
  for (int i = 0; i < clicks; ++i) {
    FakeInput(kButtonPress, 1);
    FakeInput(kButtonRelease, 1);
    Settle(clicks > 1 ? 40 : 0);
  }
  Settle();
}

// Measured from the client area's corner, without the frame: 300 twips lead 20 pixels to the right
// or down.
void Desktop::ClickTwips(xcb_window_t window, int xTwips, int yTwips, int clicks) {
  const QRect client = ClientRect(window);
  Click(client.topLeft() + QPoint(static_cast<int>(std::lround(xTwips / kTwipsPerPixel)),
                                  static_cast<int>(std::lround(yTwips / kTwipsPerPixel))),
        clicks);
}

void Desktop::Key(std::uint32_t keysym, bool alt) {
  auto keycodeOf = [this](std::uint32_t symbol, int level) -> int {
    // Rejects a column the table does not have. It also covers an empty mapping, where a row
    // length of 0 would keep the loop from advancing.
    if (symbolsPerKeycode_ <= level) return 0;
    for (std::size_t i = static_cast<std::size_t>(level); i < keymap_.size();
         i += static_cast<std::size_t>(symbolsPerKeycode_)) {
      // With 7 symbols per row and a lowest keycode of 8, index 15 lies in row 2 and gives keycode
      // 10. A result of 0 can mean "not found", since X keycodes start at 8.
      if (keymap_[i] == symbol) return static_cast<int>(minKeycode_ + i / static_cast<std::size_t>(symbolsPerKeycode_));
    }
    return 0;
  };
  bool shift = false;
  int keycode = keycodeOf(keysym, 0);
  // Column 0 holds the plain symbol of a key and column 1 the shifted one. Trying the plain one
  // first means Shift is pressed only for symbols that need it.
  if (keycode == 0) {
    keycode = keycodeOf(keysym, 1);
    shift = keycode != 0;
  }
  if (keycode == 0) return;
  const int shiftKey = keycodeOf(kShiftL, 0);
  const int altKey = keycodeOf(kAltL, 0);
  // Modifiers go down before the key and come up after it in reverse order, so none is left held
  // for the next key.
  if (shift) FakeInput(kKeyPress, static_cast<std::uint8_t>(shiftKey));
  if (alt) FakeInput(kKeyPress, static_cast<std::uint8_t>(altKey));
  FakeInput(kKeyPress, static_cast<std::uint8_t>(keycode));
  FakeInput(kKeyRelease, static_cast<std::uint8_t>(keycode));
  if (alt) FakeInput(kKeyRelease, static_cast<std::uint8_t>(altKey));
  if (shift) FakeInput(kKeyRelease, static_cast<std::uint8_t>(shiftKey));
  Settle(30);
}

void Desktop::Type(const std::string& text) {
  // Latin-1 characters have keysyms equal to their codes. The unsigned cast keeps a code such as
  // 0xE9 from turning into a huge number by sign extension.
  for (const char c : text) Key(static_cast<unsigned char>(c));
  Settle();
}

void Desktop::Close(xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("WM_PROTOCOLS");
  message.data.data32[0] = Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the message goes to the client that created the window, so the
  // program itself decides how to answer.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  Settle();
}

void Desktop::AskWindowManagerToClose(xcb_window_t window) {
  // Here the time comes first and the source indication second; the activation message below has
  // them the other way round.
  SendToRoot(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
}

// Source indication 2: a pager or task bar asks, which window managers obey without focus stealing
// rules.
void Desktop::Activate(xcb_window_t window) { SendToRoot(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }

void Desktop::SendToRoot(xcb_window_t window, const char* message, std::uint32_t first, std::uint32_t second) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(message);
  event.data.data32[0] = first;
  event.data.data32[1] = second;
  // The root is the destination and event.window names the window meant. The two substructure
  // masks are what brings the message to the window manager.
  xcb_send_event(connection_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
  Settle();
}

std::vector<std::uint32_t> Desktop::Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  const auto reply =
      Own(xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
  std::vector<std::uint32_t> items;
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 12 bytes make three items. A missing property has format 0 and
    // leaves the list empty.
    items.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  }
  return items;
}

// Reads the window manager's own list, which can include minimised windows that Windows passes
// over as not viewable.
std::optional<xcb_window_t> Desktop::ManagedWindow(const std::string& title) {
  for (const std::uint32_t window : Property32(root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
    if (Title(window) == title) return window;
  }
  return std::nullopt;
}

bool Desktop::Minimised(xcb_window_t window) {
  const auto states = Property32(window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
  return std::find(states.begin(), states.end(), Atom("_NET_WM_STATE_HIDDEN")) != states.end();
}

std::set<std::string> Desktop::OfferedActions(xcb_window_t window) {
  std::set<std::string> names;
  for (const std::uint32_t action : Property32(window, Atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM)) {
    const auto reply = Own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, action), nullptr));
    if (!reply) continue;
    std::string name(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    const std::string prefix = "_NET_WM_ACTION_";
    // Shortens "_NET_WM_ACTION_CLOSE" to "CLOSE"; a name without the prefix is kept whole.
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    names.insert(name);
  }
  return names;
}

QImage Desktop::GrabScreen() {
  // Window 0 stands for the whole screen. The fixed format lets callers read pixels alike,
  // whatever format the grab had.
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Desktop::GrabWindow(xcb_window_t window) {
  // Cuts the frame's rectangle out of the screen, so the decorations are included, and so is
  // anything lying over the window.
  const QRect frame = FrameRect(window);
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace viewer_test
