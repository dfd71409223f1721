#pragma once
// What the X server holds of a window, read through a connection of the test's own (Qt's stays Qt's):
// properties of 32-bit items, the actions the window manager offers for a window, and the title-bar
// hints the program wrote (_MOTIF_WM_HINTS).

#include <xcb/xcb.h>

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

namespace forms::test {

inline xcb_connection_t* Connection() {
  static xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
  return connection;
}

inline xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      Connection(), xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// A property of 32-bit items (atoms, window ids, cardinals); `type` XCB_ATOM_ANY takes any type.
inline std::vector<uint32_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      Connection(), xcb_get_property(Connection(), 0, window, property, type, 0, 1024), nullptr);
  std::vector<uint32_t> items;
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    items.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

inline xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

// The window manager works on its own time, on a machine that may be busy.
constexpr int kWindowManagerWait = 15000;

// Close, minimise, maximise and resize: the actions the window manager offers for a window, or the
// functions the window's Motif hints allow it.
struct Offered {
  bool close = false, minimise = false, maximise = false, resize = false;
  bool operator==(const Offered&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Offered& offered) {
  return out << "close " << offered.close << ", minimise " << offered.minimise << ", maximise " << offered.maximise
             << ", resize " << offered.resize;
}

// Empty until the window manager has written them (once it manages the window).
inline std::optional<Offered> OfferedActions(xcb_window_t window) {
  const auto actions = Property(window, Atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM);
  if (actions.empty()) return std::nullopt;
  const auto has = [&](const char* name) { return std::find(actions.begin(), actions.end(), Atom(name)) != actions.end(); };
  return Offered{has("_NET_WM_ACTION_CLOSE"), has("_NET_WM_ACTION_MINIMIZE"), has("_NET_WM_ACTION_MAXIMIZE_HORZ"),
                 has("_NET_WM_ACTION_RESIZE")};
}

inline std::optional<Offered> AwaitOfferedActions(xcb_window_t window) {
  std::optional<Offered> offered;
  (void)QTest::qWaitFor([&] { return (offered = OfferedActions(window)).has_value(); }, kWindowManagerWait);
  return offered;
}

// The Motif hints as the window holds them: flags, functions, decorations (then input mode, status).
struct MotifHints {
  static constexpr uint32_t kFunctionsGiven = 1, kDecorationsGiven = 2;
  // Function bits, then decoration bits.
  static constexpr uint32_t kAll = 1, kResize = 2, kMinimise = 8, kMaximise = 16, kClose = 32;
  static constexpr uint32_t kMinimiseButton = 32, kMaximiseButton = 64;
  uint32_t flags = 0, functions = 0, decorations = 0;

  // The functions the hints allow; hints that name none allow everything.
  Offered Functions() const {
    if (!(flags & kFunctionsGiven)) return {true, true, true, true};
    // A set "all" bit means every function but those named.
    const auto allows = [&](uint32_t bit) { return ((functions & kAll) != 0) != ((functions & bit) != 0); };
    return {allows(kClose), allows(kMinimise), allows(kMaximise), allows(kResize)};
  }
};

inline std::optional<MotifHints> MotifHintsOf(xcb_window_t window) {
  const xcb_atom_t hints = Atom("_MOTIF_WM_HINTS");
  const auto items = Property(window, hints, hints);
  if (items.size() < 3) return std::nullopt;
  return MotifHints{items[0], items[1], items[2]};
}

// The window's types as it names them, most wanted first.
inline std::vector<xcb_atom_t> WindowTypes(xcb_window_t window) {
  return Property(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
}

}  // namespace forms::test
