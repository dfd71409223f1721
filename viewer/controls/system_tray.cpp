#include "viewer/controls/system_tray.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/forms/errors.h"
#include "platform/forms/services/random.h"
#include "platform/forms/twips.h"

namespace viewer {
namespace {

constexpr std::uint32_t kMouseMoveMessage = 512;
constexpr int kTipCharacters = 64;
constexpr int kTipTextLimit = kTipCharacters - 1;

enum MouseMessage : int {
  kMouseMove = 512,
  kLeftDown = 513,
  kLeftUp = 514,
  kLeftDoubleClick = 515,
  kRightDown = 516,
  kRightUp = 517,
  kRightDoubleClick = 518,
};

// The tip as the object holds it: the text, a NUL, blanks up to 64 characters.
QString HeldTipFor(const QString& text) {
  QString tip = text.left(kTipTextLimit);
  tip += QChar(0);
  return tip.leftJustified(kTipCharacters, QLatin1Char(' '));
}

// The held tip in the 8-bit code page for the record: its text cut, at a character boundary, to
// what fits before the NUL, then the NUL and blanks. Non-ASCII characters take more than one byte, so
// 63 characters may not fit 63 bytes.
std::array<char, 64> RecordTip(const QString& heldTip) {
  const QString text = heldTip.left(heldTip.indexOf(QChar(0)));
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QByteArray character = text.mid(i, length).toUtf8();
    if (bytes.size() + character.size() > kTipTextLimit) break;
    bytes += character;
    i += length;
  }
  std::array<char, 64> tip;
  tip.fill(' ');
  std::memcpy(tip.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
  tip[static_cast<std::size_t>(bytes.size())] = '\0';
  return tip;
}

// The message windows of the attached picture boxes, by window handle: the tray service's callbacks
// arrive here and are reported by the box as a mouse move whose X, in pixels, is the mouse message.
// Each box with the number of tray objects attached to it.
struct MessageWindow {
  QPointer<forms::PictureBox> box;
  int attached = 0;
};

std::map<HWND, MessageWindow>& MessageWindows() {
  static std::map<HWND, MessageWindow> windows;
  return windows;
}

void DeliverToMessageWindow(std::uint32_t window, std::uint32_t callbackMessage, std::int32_t mouseMessage) {
  if (callbackMessage != kMouseMoveMessage) return;
  const auto found = MessageWindows().find(window);
  if (found == MessageWindows().end() || !found->second.box) return;
  forms::PictureBox& box = *found->second.box;
  forms::Integer button = 0;
  forms::Integer shift = 0;
  const float pixels = static_cast<float>(mouseMessage);
  forms::Single x = box.ScaleMode() == forms::kPixelScale ? pixels : pixels * forms::TwipsPerPixelX();
  forms::Single y = 0;
  box.MouseMove(button, shift, x, y);
}

void RouteTrayCallbacks() {
  static const bool routed = [] {
    forms::SetTrayCallbackSink(&DeliverToMessageWindow);
    return true;
  }();
  (void)routed;
}

}  // namespace

SystemTray::SystemTray() {
  forms::Randomize();
  record_.size = sizeof(forms::NotifyIconData);
  record_.id = static_cast<std::uint32_t>(std::floor(forms::Rnd() * 5000.0f));
  record_.flags = forms::kNotifyIfMessage | forms::kNotifyIfIcon | forms::kNotifyIfTip;
  record_.callbackMessage = kMouseMoveMessage;
  record_.icon = 0;
  tip_ = HeldTipFor(QStringLiteral("System tray class"));
  record_.tip = RecordTip(tip_);
}

SystemTray::~SystemTray() {
  Hide();
  Detach();
}

void SystemTray::Attach(forms::PictureBox& control) {
  if (eventSink_) forms::RaiseInvalidProcedureCall();
  eventSink_ = &control;
  attachment_ = std::make_shared<SystemTray*>(this);
  const std::weak_ptr<SystemTray*> attachment = attachment_;
  control.MouseMove.Connect(
      [attachment](forms::Integer& button, forms::Integer& shift, forms::Single& x, forms::Single&) {
        if (const std::shared_ptr<SystemTray*> tray = attachment.lock())
          (*tray)->SinkMouseMove(button, shift, x);
      });
  control.SetScaleMode(forms::kPixelScale);
  record_.window = control.hWnd();
  MessageWindow& window = MessageWindows()[control.hWnd()];
  window.box = &control;
  ++window.attached;
  RouteTrayCallbacks();
}

void SystemTray::Detach() {
  if (!eventSink_) return;
  const auto found = MessageWindows().find(record_.window);
  if (found != MessageWindows().end() && --found->second.attached == 0) MessageWindows().erase(found);
  eventSink_ = nullptr;
  attachment_.reset();
  record_.window = 0;
}

void SystemTray::Notify(std::uint32_t action) {
  forms::NotifyIconData block = record_;
  block.tip = RecordTip(tip_);
  forms::ShellNotifyIcon(action, block);
  record_ = block;
}

void SystemTray::Show() {
  visible_ = forms::True;
  Notify(forms::kNotifyIconAdd);
}

void SystemTray::Update() {
  if (visible_) Notify(forms::kNotifyIconModify);
}

void SystemTray::Hide() {
  visible_ = forms::False;
  Notify(forms::kNotifyIconDelete);
}

void SystemTray::SetIcon(const forms::StdPicture& picture) {
  if (picture.PictureType() != forms::StdPicture::kIcon) forms::RaiseInvalidPropertyValue();
  icon_ = picture;
  record_.icon = static_cast<std::uint32_t>(picture.Handle());
  Update();
}

void SystemTray::SetIconResource(forms::Long handle) {
  icon_ = forms::StdPicture();
  record_.icon = static_cast<std::uint32_t>(handle);
  Update();
}

QString SystemTray::ToolTipText() const { return tip_.left(tip_.indexOf(QChar(0))); }

void SystemTray::SetToolTipText(const QString& text) {
  tip_ = HeldTipFor(text);
  Update();
}

void SystemTray::SetVisible(forms::Boolean visible) {
  if ((visible != forms::False) == (visible_ != forms::False)) return;
  if (visible)
    Show();
  else
    Hide();
}

// The callback decoding: X carries the mouse message the icon received.
void SystemTray::SinkMouseMove(forms::Integer& button, forms::Integer& shift, forms::Single x) {
  if (x != std::floor(x)) return;
  forms::Integer left = forms::kLeftButton;
  forms::Integer right = forms::kRightButton;
  switch (static_cast<int>(x)) {
    case kMouseMove: MouseMove(button, shift); break;
    case kLeftDown: MouseDown(left, shift); break;
    case kLeftUp:
      MouseUp(left, shift);
      Click();
      break;
    case kLeftDoubleClick: DblClick(); break;
    case kRightDown: MouseDown(right, shift); break;
    case kRightUp:
      MouseUp(right, shift);
      Click();
      break;
    case kRightDoubleClick: DblClick(); break;
    default: break;
  }
}

}  // namespace viewer
