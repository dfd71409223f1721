/*
 * Shows, changes and removes notification-area icons and reports the clicks on them.
 * ShellNotifyIcon checks the record's size, then passes it to the installed backend or, without
 * one, to the single QtTrayIcons object, which keeps its icons by window and id. Clicks travel the
 * other way: Qt's activated signal reaches Activated, which turns it into mouse messages, and
 * Deliver hands them to the sink. Backend and sink have separate slots, so either can be replaced
 * alone.
 */
#include "platform/forms/services/tray_icon.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/forms/picture.h"

namespace forms {
namespace {

// Mouse messages of the callbacks.
constexpr std::int32_t kLeftButtonDown = 513;
constexpr std::int32_t kLeftButtonUp = 514;
constexpr std::int32_t kLeftButtonDoubleClick = 515;
constexpr std::int32_t kRightButtonDown = 516;
constexpr std::int32_t kRightButtonUp = 517;
constexpr std::int32_t kMiddleButtonDown = 519;
constexpr std::int32_t kMiddleButtonUp = 520;

HookSlot<TrayCallbackSink>& CurrentSink() {
  static HookSlot<TrayCallbackSink> slot;
  return slot;
}

// The sink is looked up for each message, so one installed between a button's down and up messages
// receives the up. Without a sink the message is dropped.
void Deliver(std::uint32_t window, std::uint32_t callbackMessage, std::int32_t mouseMessage) {
  const TrayCallbackSink sink = CurrentSink().Get();
  if (sink) sink(window, callbackMessage, mouseMessage);
}

// The Qt icons shown, by window and id. A child of the application object, so that the icons go away
// with it rather than after it.
class QtTrayIcons : public QObject {
 public:
  using Key = std::pair<std::uint32_t, std::uint32_t>;

  static QtTrayIcons* Instance() {
    // The QPointer becomes null when the application object destroys this child, so a later
    // application object gets a fresh instance. With no application object the result is nullptr
    // and callers report failure.
    static QPointer<QtTrayIcons> instance;
    if (!instance && QCoreApplication::instance()) instance = new QtTrayIcons(QCoreApplication::instance());
    return instance;
  }

  bool Apply(std::uint32_t action, const NotifyIconData& data) {
    const Key key{data.window, data.id};
    const auto found = icons_.find(key);
    switch (action) {
      case kNotifyIconAdd: {
        if (found != icons_.end()) return false;
        auto* icon = new QSystemTrayIcon(this);
        // The entry must exist before Update runs, because Update finds it with at().
        icons_.emplace(key, Entry{icon, 0});
        Update(key, data);
        // The lambda holds the key, not the entry, so Activated looks the icon up afresh and
        // ignores one that is no longer listed.
        connect(icon, &QSystemTrayIcon::activated, this,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
        icon->show();
        return true;
      }
      case kNotifyIconModify:
        if (found == icons_.end()) return false;
        Update(key, data);
        return true;
      case kNotifyIconDelete:
        if (found == icons_.end()) return false;
        delete found->second.icon;
        icons_.erase(found);
        return true;
      default: return false;
    }
  }

  QSystemTrayIcon* Find(std::uint32_t window, std::uint32_t id) const {
    const auto found = icons_.find({window, id});
    return found == icons_.end() ? nullptr : found->second.icon;
  }

 private:
  struct Entry {
    QSystemTrayIcon* icon;
    std::uint32_t callbackMessage;  // 0 while the record asks for no callbacks
  };

  using QObject::QObject;

  // An icon or tip without its flag keeps its earlier value, but a missing kNotifyIfMessage turns
  // callbacks off: modifying with flags 4 changes the tip and sets callbackMessage to 0, while
  // flags 5 keeps callbacks coming.
  void Update(const Key& key, const NotifyIconData& data) {
    Entry& entry = icons_.at(key);
    if (data.flags & kNotifyIfIcon)
      entry.icon->setIcon(StdPicture::FromHandle(static_cast<Long>(data.icon)).Icon());
    if (data.flags & kNotifyIfTip) entry.icon->setToolTip(QString::fromStdString(data.TipText()));
    entry.callbackMessage = (data.flags & kNotifyIfMessage) ? data.callbackMessage : 0;
  }

  // Qt reports whole clicks; the window hears the button messages a click is made of.
  void Activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
    const auto found = icons_.find(key);
    if (found == icons_.end() || found->second.callbackMessage == 0) return;
    // Copied because a sink may delete this icon on the first message, which would invalidate
    // found before the second is sent.
    const std::uint32_t message = found->second.callbackMessage;
    switch (reason) {
      case QSystemTrayIcon::Trigger:
        Deliver(key.first, message, kLeftButtonDown);
        Deliver(key.first, message, kLeftButtonUp);
        break;
      // A double click is delivered as 515 alone, with no down and up pair around it.
      case QSystemTrayIcon::DoubleClick: Deliver(key.first, message, kLeftButtonDoubleClick); break;
      case QSystemTrayIcon::Context:
        Deliver(key.first, message, kRightButtonDown);
        Deliver(key.first, message, kRightButtonUp);
        break;
      case QSystemTrayIcon::MiddleClick:
        Deliver(key.first, message, kMiddleButtonDown);
        Deliver(key.first, message, kMiddleButtonUp);
        break;
      case QSystemTrayIcon::Unknown: break;
    }
  }

  std::map<Key, Entry> icons_;
};

HookSlot<NotifyIconBackend>& CurrentBackend() {
  static HookSlot<NotifyIconBackend> slot;
  return slot;
}

}  // namespace

std::string NotifyIconData::TipText() const {
  const auto end = std::find(tip.begin(), tip.end(), '\0');
  return std::string(tip.begin(), end);
}

bool ShellNotifyIcon(std::uint32_t action, NotifyIconData& data) {
  // A record whose size field is not 88 is refused before any backend sees it.
  if (data.size != sizeof(NotifyIconData)) return false;
  const NotifyIconBackend backend = CurrentBackend().Get();
  if (backend) return backend(action, data);
  QtTrayIcons* icons = QtTrayIcons::Instance();
  return icons && icons->Apply(action, data);
}

NotifyIconBackend SetNotifyIconBackend(NotifyIconBackend backend) {
  return CurrentBackend().Exchange(std::move(backend));
}

TrayCallbackSink SetTrayCallbackSink(TrayCallbackSink sink) {
  return CurrentSink().Exchange(std::move(sink));
}

// Searches the Qt icons alone; those handed to an installed backend are not found here.
QSystemTrayIcon* ShownTrayIcon(std::uint32_t window, std::uint32_t id) {
  QtTrayIcons* icons = QtTrayIcons::Instance();
  return icons ? icons->Find(window, id) : nullptr;
}

}  // namespace forms
