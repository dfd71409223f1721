#pragma once
// The base of composite controls built from other controls (a spin box from a text box and a scroll
// bar, a link label from a label). The derived class places its children in the constructor and
// overrides the handlers below, which play the part of its own events: property persistence
// (InitProperties for a new instance, ReadProperties/WriteProperties with the host's property bag),
// Resize, Paint, focus and keys. The host sees the public events of Control, which the derived class
// raises itself, plus GotFocus/LostFocus when the focus enters or leaves the control as a whole.
//
// Call Load() once after construction: it reads the host's stored properties (or sets up a new
// instance) and lays the control out.

#include "platform/forms/control.h"
#include "platform/forms/property_bag.h"

#include <QRect>

namespace forms {

class UserControl : public Control, public Container {
 public:
  UserControl(Container& parent, const QString& name);
  ~UserControl() override;

  // Sets up a new instance (no stored properties: `stored` is null) or reads the stored ones, then
  // runs the layout.
  void Load(const PropertyBag* stored);
  // Writes the properties that differ from their defaults into `bag`.
  void Save(PropertyBag& bag) const;

  // Raised with the property's name whenever the control marks a property changed, so the host
  // knows its stored copy is out of date.
  Event<QString> PropertyChangedNotify;

  // What the control knows about its host: the name of this instance, the container's font and
  // its background colour.
  QString InstanceName() const { return Name(); }
  QFont AmbientFont() const;
  Long AmbientBackColor() const;

  // The inner size in twips (the surface has no border).
  Single ScaleWidth() const { return Width(); }
  Single ScaleHeight() const { return Height(); }

  // Whether the control's key handlers see the keys pressed in its children first.
  Boolean KeyPreview() const { return ToBoolean(keyPreview_); }
  void SetKeyPreview(Boolean preview) { keyPreview_ = preview != False; }
  // Gives the focus that lands on the control to a child (a text box inside a spin box).
  void SetFocusChild(Control& child);
  // Whether the surface itself can take the focus (a control without focusable children).
  void SetCanGetFocus(Boolean can);

  // Run-time drawing over the children: a dotted focus rectangle (pixels, right and bottom
  // exclusive, as the system's focus rectangle), and clearing it. Redraws only when what is shown
  // changes, so calling these from a paint handler does not repaint in a loop.
  void DrawFocusRect(const QRect& pixels);
  void Cls();

  // Container
  QWidget* ClientArea() const override;
  Container* ParentContainer() const override { return ParentIfAlive(); }
  QFont Font() const override { return Control::Font(); }
  Long BackColor() const override { return backColor_; }
  void SetBackColor(Long color);
  bool PreviewsKeys() const override { return keyPreview_; }
  void PreviewKeyDown(Integer& keyCode, Integer& shift) override { OnKeyDown(keyCode, shift); }
  void PreviewKeyUp(Integer& keyCode, Integer& shift) override { OnKeyUp(keyCode, shift); }
  void PreviewKeyPress(Integer& keyAscii) override { OnKeyPress(keyAscii); }

 protected:
  // Sends the property-changed notification for `name`.
  void PropertyChanged(const QString& name);

  virtual void InitProperties() {}
  virtual void ReadProperties(const PropertyBag& bag) { (void)bag; }
  virtual void WriteProperties(PropertyBag& bag) const { (void)bag; }
  virtual void OnResize() {}
  virtual void OnPaint() {}
  virtual void OnGotFocus() {}   // the surface itself took the focus
  virtual void OnLostFocus() {}
  virtual void OnKeyDown(Integer& keyCode, Integer& shift) { (void)keyCode; (void)shift; }
  virtual void OnKeyUp(Integer& keyCode, Integer& shift) { (void)keyCode; (void)shift; }
  virtual void OnKeyPress(Integer& keyAscii) { (void)keyAscii; }

  bool IsTabScope() const override { return true; }
  void SizeChanged() override { OnResize(); }
  void OnWidgetKeyDown(Integer& keyCode, Integer& shift) override { OnKeyDown(keyCode, shift); }
  void OnWidgetKeyUp(Integer& keyCode, Integer& shift) override { OnKeyUp(keyCode, shift); }
  void OnWidgetKeyPress(Integer& keyAscii) override { OnKeyPress(keyAscii); }
  void OnWidgetGotFocus() override { OnGotFocus(); }
  void OnWidgetLostFocus() override { OnLostFocus(); }

 private:
  class Surface;
  class Overlay;
  void FocusMoved(QWidget* from, QWidget* to);
  bool Contains(QWidget* widget) const;

  Surface* surface_;
  Overlay* overlay_;
  Long backColor_;
  bool keyPreview_ = true;
  QMetaObject::Connection focusConnection_;
};

}  // namespace forms
