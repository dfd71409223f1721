#include "platform/forms/window_manager.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#endif

namespace forms {

namespace {

// Qt's offscreen platform has no window manager: it gives a window its frame when the window is made
// or changes state, at once, and never later (a frame style changed in place brings none).
bool OffscreenPlatform() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

#if QT_CONFIG(xcb)
namespace {

// The window that `window`'s _NET_SUPPORTING_WM_CHECK names; none when it names none or the
// window is gone (asked with a checked request, so that the error stays here).
std::optional<xcb_window_t> CheckWindowOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error);
  std::optional<xcb_window_t> named;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == sizeof(xcb_window_t)) {
    named = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  }
  std::free(reply);
  std::free(error);
  return named;
}

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

xcb_connection_t* QtConnection() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

// An EWMH window manager names a check window on the root window, and the check window names
// itself; a name left behind by a window manager that has ended names a window that is gone.
bool WindowManagerRunning() {
  if (OffscreenPlatform()) return false;
  xcb_connection_t* connection = QtConnection();
  if (connection == nullptr) return true;  // another platform frames the windows itself
  static const xcb_atom_t check = AtomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::optional<xcb_window_t> checkWindow = CheckWindowOf(connection, root, check);
  return checkWindow && CheckWindowOf(connection, *checkWindow, check) == checkWindow;
}

// The type named first is the one a window manager that knows it takes; dialog follows for those that
// know neither (the window is a dialog to them, as Qt would type it).
void OfferOnTitleBar(QWidget& window, TitleBarOffer offer) {
  xcb_connection_t* connection = QtConnection();
  if (connection == nullptr || offer == TitleBarOffer::AsQtSays || !window.testAttribute(Qt::WA_WState_Created)) {
    return;
  }
  const std::array<xcb_atom_t, 2> types = {AtomNamed(connection, "_NET_WM_WINDOW_TYPE_SPLASH"),
                                           AtomNamed(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      AtomNamed(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(types.size()), types.data());
}

#else

bool WindowManagerRunning() { return !OffscreenPlatform(); }
void OfferOnTitleBar(QWidget&, TitleBarOffer) {}

#endif

}  // namespace forms
