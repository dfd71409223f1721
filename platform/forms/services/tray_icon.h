#pragma once
// The notification-area icon service: icons are added, changed and removed by handing over an icon
// record (the 88-byte layout below), and mouse activity over an icon comes back as a callback to the
// record's window: the callback message with the mouse message it stands for (513 left button down,
// 514 left button up, 515 left double click, 516/517 right button down/up, 519/520 middle).
//
// The default backend shows the icons with Qt's QSystemTrayIcon and hands clicks to the callback sink
// (SetTrayCallbackSink), which the forms runtime points at the record's window. Tests replace the
// backend (ScopedNotifyIconBackend) to observe the calls, or the sink to observe the callbacks.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/services/scoped_hook.h"

class QSystemTrayIcon;

namespace forms {

// The icon record: six 32-bit fields and a 64-byte tip in the 8-bit code page ended by a NUL.
struct NotifyIconData {
  std::uint32_t size = sizeof(NotifyIconData);
  std::uint32_t window = 0;           // the window that receives the callbacks
  std::uint32_t id = 0;               // tells apart the icons of one window
  std::uint32_t flags = 0;            // which of the next three fields count (kNotifyIf...)
  std::uint32_t callbackMessage = 0;  // the message the callbacks carry
  std::uint32_t icon = 0;             // the icon picture's handle (StdPicture::Handle())
  std::array<char, 64> tip{};

  // The tip up to its NUL; all 64 bytes when it has none.
  std::string TipText() const;
};
static_assert(sizeof(NotifyIconData) == 88, "the icon record is 88 bytes");

inline constexpr std::uint32_t kNotifyIconAdd = 0;
inline constexpr std::uint32_t kNotifyIconModify = 1;
inline constexpr std::uint32_t kNotifyIconDelete = 2;
inline constexpr std::uint32_t kNotifyIfMessage = 1;
inline constexpr std::uint32_t kNotifyIfIcon = 2;
inline constexpr std::uint32_t kNotifyIfTip = 4;

using NotifyIconBackend = std::function<bool(std::uint32_t action, NotifyIconData& data)>;

// Adds (an icon already there fails), modifies or deletes (an icon not there fails) the icon that
// the record's window and id name. True when it was done. An icon is kept while the desktop has no
// notification area (QSystemTrayIcon::isSystemTrayAvailable()) and shows once one appears.
bool ShellNotifyIcon(std::uint32_t action, NotifyIconData& data);
NotifyIconBackend SetNotifyIconBackend(NotifyIconBackend backend);  // empty: the Qt backend
using ScopedNotifyIconBackend = ScopedHook<NotifyIconBackend, &SetNotifyIconBackend>;

using TrayCallbackSink =
    std::function<void(std::uint32_t window, std::uint32_t callbackMessage, std::int32_t mouseMessage)>;
TrayCallbackSink SetTrayCallbackSink(TrayCallbackSink sink);
using ScopedTrayCallbackSink = ScopedHook<TrayCallbackSink, &SetTrayCallbackSink>;

// The Qt backend's icon for a window and id; nullptr when it shows none. For tests and diagnostics.
QSystemTrayIcon* ShownTrayIcon(std::uint32_t window, std::uint32_t id);

}  // namespace forms
