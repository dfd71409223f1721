#pragma once
// The base of every control: one Qt widget placed in twips inside a container (a form, a frame, a
// picture box, a user control, a tab page), with the common properties (position and size, Visible,
// Enabled, TabIndex, TabStop, focus, tool tip, mouse pointer, font) and the common events. Keys and
// mouse positions arrive as Windows virtual-key codes, the Shift mask and positions in twips (or the
// control's own scale). Containers that preview keys (a form with KeyPreview, a user control) see each
// key before the control does, outermost first.

#include "platform/forms/event.h"
#include "platform/forms/vb.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QCursor;

namespace forms {

class Control;

// Something controls are placed in. A form and a user control are also tab scopes: they order the
// Tab key through the controls inside them by TabIndex, as VB does: one order over the whole scope,
// whatever frame, picture box or tab page a control lies in (creation order among equal indexes);
// the controls of a user control come at its place, in its own order.
//
// Lifetimes: a container and the controls in it may be destroyed in any order. The container's
// widget owns the widgets of the controls in it (Qt deletes them with it), so a container that goes
// first hands its controls' widgets to a hidden holder, where each stays until its control is
// destroyed; such a control (and every control inside it) is no longer shown and lies in no
// container's tab order.
class Container {
 public:
  virtual ~Container();
  // The widget children are placed in; positions are relative to its top-left corner.
  virtual QWidget* ClientArea() const = 0;
  // The container this one lies in; nullptr for a form.
  virtual Container* ParentContainer() const = 0;
  // The background colour children take as their ambient colour.
  virtual Long BackColor() const = 0;
  virtual QFont Font() const;

  // Key preview: raised for every key pressed in a control inside (outermost container first),
  // before the control's own event, while PreviewsKeys() is true. Setting keyCode (keyAscii) to 0
  // stops the key from reaching the control.
  virtual bool PreviewsKeys() const { return false; }
  virtual void PreviewKeyDown(Integer& keyCode, Integer& shift);
  virtual void PreviewKeyUp(Integer& keyCode, Integer& shift);
  virtual void PreviewKeyPress(Integer& keyAscii);

 protected:
  virtual bool IsTabScope() const { return false; }
  // The controls of this tab scope (a form's, outside its user controls), in creation order.
  const std::vector<Control*>& TabMembers() const { return tabMembers_; }
  // The widgets the Tab key stops at now, in this tab scope's order: those of visible, enabled
  // controls with TabStop; of a group of option buttons only the chosen one.
  std::vector<QWidget*> TabStops() const;
  // Moves the focus from the focused widget to the next stop (the previous one unless `forward`),
  // round from the last to the first; false when the scope has no stop.
  bool MoveFocusByTab(bool forward) const;
  // Lets go of the controls inside (see Lifetimes above). The destructor does it; a container whose
  // destructor deletes its widget first calls it before.
  void ReleaseControls();

 private:
  friend class Control;
  Container& TabScope();
  // This scope's controls in the Tab key's order, user controls' own controls included.
  void AppendTabOrder(std::vector<Control*>& order) const;
  // Their focus widgets, each once (a user control that hands its focus to a child shares its widget).
  std::vector<QWidget*> FocusWidgetsInTabOrder() const;
  std::vector<Control*> children_;    // the controls placed directly in this container
  std::vector<Control*> tabMembers_;  // in creation order; only used in a tab scope
};

// Mouse pointers a control can show.
enum MousePointerKind : Integer { kDefaultPointer = 0, kArrowPointer = 1, kIBeamPointer = 3,
                                  kHourglassPointer = 11, kHandPointer = 99 /* custom: the mouse icon */ };
// Mouse buttons in the Button parameter of mouse events.
inline constexpr Integer kLeftButton = 1;
inline constexpr Integer kRightButton = 2;
inline constexpr Integer kMiddleButton = 4;

class Control : public QObject {
 public:
  // Takes ownership of `widget`, which becomes a child of the container's client area.
  Control(Container& parent, QWidget* widget, const QString& name);
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const QString& Name() const { return name_; }
  // The element's index in its control array; -1 outside an array.
  Integer Index() const { return index_; }
  void SetIndex(Integer index) { index_ = index; }
  // The container the control lies in; only while that container lives.
  Container& Parent() const { return *parent_; }
  QWidget* Widget() const { return widget_; }

  // Position and size in twips within the container; read back from the pixel the control lies on.
  Single Left() const;
  Single Top() const;
  Single Width() const;
  Single Height() const;
  void SetLeft(Single twips);
  void SetTop(Single twips);
  void SetWidth(Single twips);   // error 380 when negative
  void SetHeight(Single twips);  // error 380 when negative
  void Move(Single left, Single top);
  void Move(Single left, Single top, Single width, Single height);

  Boolean Visible() const;
  void SetVisible(Boolean visible);
  Boolean Enabled() const;
  void SetEnabled(Boolean enabled);
  Integer TabIndex() const { return tabIndex_; }
  void SetTabIndex(Integer index);
  Boolean TabStop() const;
  void SetTabStop(Boolean stop);
  void SetFocus();
  bool HasFocus() const;
  QString ToolTipText() const;
  void SetToolTipText(const QString& text);
  Integer MousePointer() const { return mousePointer_; }
  void SetMousePointer(Integer pointer);
  // The cursor kHandPointer (custom) shows.
  void SetMouseIcon(const QCursor& cursor);
  QFont Font() const;
  virtual void SetFont(const QFont& font);
  // Repaints the control now.
  void Refresh();
  // 0 brings the control to the front of its siblings, 1 sends it to the back.
  void ZOrder(Integer position = 0);

  // Design values: what the control holds when its form is first loaded. The returned function
  // gives them back, raising no events; a form loaded again after Unload runs it, as its controls
  // are made anew from the design. Controls with values of their own beside the widget's add them.
  virtual std::function<void()> DesignRestorer();
  // Set by a control array for an element it loaded at run time: the form's Unload calls it to
  // remove the element, since the form's next Load starts from its design elements alone.
  std::function<void()> UnloadWithForm;

  Event<> Click;
  Event<> DblClick;
  Event<> GotFocus;
  Event<> LostFocus;
  Event<Integer, Integer> KeyDown;  // KeyCode, Shift
  Event<Integer, Integer> KeyUp;    // KeyCode, Shift
  Event<Integer> KeyPress;          // KeyAscii: 0 cancels the key, another code types that one
  Event<Integer, Integer, Single, Single> MouseDown;  // Button, Shift, X, Y
  Event<Integer, Integer, Single, Single> MouseMove;
  Event<Integer, Integer, Single, Single> MouseUp;

 protected:
  // The container the control lies in; nullptr once that container is gone.
  Container* ParentIfAlive() const { return parent_; }
  // Mouse positions in the control's own scale; twips unless a control has a scale mode.
  virtual Single ScaleFromPixelsX(double pixels) const;
  virtual Single ScaleFromPixelsY(double pixels) const;
  // Called after the control's size changed through its properties (before any Qt event), so a
  // control can lay itself out at once as its Resize handler would.
  virtual void SizeChanged() {}
  // Where the widget's own events go; a user control routes them to its own handlers instead of
  // the host's events.
  virtual void OnWidgetKeyDown(Integer& keyCode, Integer& shift) { KeyDown(keyCode, shift); }
  virtual void OnWidgetKeyUp(Integer& keyCode, Integer& shift) { KeyUp(keyCode, shift); }
  virtual void OnWidgetKeyPress(Integer& keyAscii) { KeyPress(keyAscii); }
  virtual void OnWidgetGotFocus() { GotFocus(); }
  virtual void OnWidgetLostFocus() { LostFocus(); }
  // A control that acts on Enter itself (a link) keeps Enter while it has the focus, even on a
  // window whose default button would otherwise take it.
  virtual bool TakesEnterKey() const { return false; }
  // Controls whose Click is not a plain mouse click (buttons, check boxes, lists) switch this off
  // and raise Click from their own notification.
  void SetClickOnMouseRelease(bool on) { clickOnMouseRelease_ = on; }
  // The widget that takes the focus for this control (the widget unless it has a focus proxy).
  QWidget* FocusWidget() const;
  // Also takes the events of an inner widget that receives them in the control's place (a list's
  // viewport, a focus proxy).
  void WatchAlso(QWidget* inner);

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool FilterEvent(QObject* watched, QEvent* event);

 private:
  friend class Container;  // numbers the controls of a tab scope, releases the controls inside
  void SetPixelGeometry(int x, int y, int width, int height);
  bool FilterKey(QObject* target, QEvent* event);
  bool FilterMouse(QEvent* event);
  std::vector<Container*> PreviewChain() const;
  void LeaveTabScope();

  Container* parent_;
  Container* tabScope_;  // the container whose tab order holds this control; nullptr once it is gone
  QPointer<QWidget> widget_;
  QPointer<QWidget> inner_;
  QString name_;
  Integer index_ = -1;
  Integer tabIndex_ = 0;
  Integer mousePointer_ = kDefaultPointer;
  bool clickOnMouseRelease_ = true;
  bool pressedInside_ = false;
  bool resendingKey_ = false;  // a key this control re-sent itself after KeyPress changed it
};

}  // namespace forms
