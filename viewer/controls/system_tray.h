#pragma once
// SystemTray: owns one icon in the notification area. It keeps the icon record, adds, changes and
// removes the icon through the tray service, and turns the mouse messages that come back into its own
// events. The messages reach it through an attached picture box, the icon's message window: the
// tray service reports each one as a mouse move over the box whose X, in pixels, is the mouse message
// (513 left button down, 514 up, 515 double click, 516-518 the same for the right button).

#include <QPointer>
#include <QString>
#include <memory>

#include "platform/forms/event.h"
#include "platform/forms/picture.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/services/tray_icon.h"
#include "platform/forms/vb.h"

namespace viewer {

class SystemTray {
 public:
  // A hidden, detached icon with a random id from 0 to 4999 and the tip "System tray class".
  SystemTray();
  // Removes the icon (whether shown or not) and detaches.
  ~SystemTray();
  SystemTray(const SystemTray&) = delete;
  SystemTray& operator=(const SystemTray&) = delete;

  // Adopts the picture box as the message window (error 5 while one is attached); its scale mode
  // becomes pixels. The notification area is not touched.
  void Attach(forms::PictureBox& control);
  // Releases the picture box; a shown icon stays shown.
  void Detach();
  void Show();    // Visible, then add the icon
  void Update();  // send the current record while Visible
  void Hide();    // not Visible, then remove the icon (always asked, shown or not)

  // The icon as a picture: only an icon picture is taken (error 380 otherwise).
  forms::StdPicture Icon() const { return icon_; }
  void SetIcon(const forms::StdPicture& picture);
  // The icon as a raw handle; writing it drops the kept picture. Reading gives the record's handle.
  forms::Long IconResource() const { return static_cast<forms::Long>(record_.icon); }
  void SetIconResource(forms::Long handle);
  // The tip: at most 63 characters are kept.
  QString ToolTipText() const;
  void SetToolTipText(const QString& text);
  forms::Boolean Visible() const { return visible_; }
  void SetVisible(forms::Boolean visible);

  // The record as last handed to the tray service (the tip as held: 64 characters, NUL, blanks).
  const forms::NotifyIconData& Record() const { return record_; }
  const QString& HeldTip() const { return tip_; }

  forms::Event<> Click;
  forms::Event<> DblClick;
  forms::Event<forms::Integer, forms::Integer> MouseDown;  // Button, Shift
  forms::Event<forms::Integer, forms::Integer> MouseMove;
  forms::Event<forms::Integer, forms::Integer> MouseUp;

 private:
  void Notify(std::uint32_t action);
  void SinkMouseMove(forms::Integer& button, forms::Integer& shift, forms::Single x);

  forms::NotifyIconData record_;
  QString tip_;
  forms::Boolean visible_ = forms::False;
  forms::StdPicture icon_;
  QPointer<forms::PictureBox> eventSink_;
  // The listener put on the attached box holds this, not the object: Detach (and the object's end)
  // drops it, so that a box attached again, or one that outlives the object, reaches it once or not
  // at all.
  std::shared_ptr<SystemTray*> attachment_;
};

}  // namespace viewer
