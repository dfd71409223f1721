#include "platform/forms/control.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/command_button.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/keys.h"
#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace forms {

// ---- Container ----

namespace {

// Holds the widgets of controls that outlived their container; never shown.
QWidget& OrphanedWidgets() {
  static QWidget* holder = new QWidget;  // lives as long as the application's widgets
  return *holder;
}

template <typename T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

Container::~Container() { ReleaseControls(); }

void Container::ReleaseControls() {
  for (Control* child : children_) {
    child->parent_ = nullptr;
    if (child->widget_) child->widget_->setParent(&OrphanedWidgets());
    child->LeaveTabScope();
  }
  children_.clear();
  for (Control* member : tabMembers_) member->tabScope_ = nullptr;
  tabMembers_.clear();
}

QFont Container::Font() const { return ClientArea()->font(); }
void Container::PreviewKeyDown(Integer&, Integer&) {}
void Container::PreviewKeyUp(Integer&, Integer&) {}
void Container::PreviewKeyPress(Integer&) {}

Container& Container::TabScope() {
  Container* c = this;
  while (!c->IsTabScope() && c->ParentContainer()) c = c->ParentContainer();
  return *c;
}

void Container::AppendTabOrder(std::vector<Control*>& order) const {
  std::vector<Control*> members = tabMembers_;
  std::stable_sort(members.begin(), members.end(),
                   [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
  for (Control* member : members) {
    order.push_back(member);
    if (const auto* inner = dynamic_cast<const Container*>(member); inner && inner->IsTabScope()) {
      inner->AppendTabOrder(order);
    }
  }
}

namespace {

// An option button that is not chosen while another of its group is: Tab reaches a group of
// options at its chosen button (the arrow keys move within the group).
bool IsPassedOverOption(const QWidget* widget) {
  const auto* option = qobject_cast<const QRadioButton*>(widget);
  if (!option || !option->autoExclusive() || option->isChecked() || !option->parentWidget()) return false;
  const auto group = option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  return std::any_of(group.begin(), group.end(), [](const QRadioButton* o) { return o->autoExclusive() && o->isChecked(); });
}

bool IsTabStop(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()) &&
         !IsPassedOverOption(w);
}

}  // namespace

std::vector<QWidget*> Container::FocusWidgetsInTabOrder() const {
  std::vector<Control*> order;
  AppendTabOrder(order);
  std::vector<QWidget*> widgets;
  for (const Control* control : order) {
    QWidget* w = control->FocusWidget();
    if (w && std::find(widgets.begin(), widgets.end(), w) == widgets.end()) widgets.push_back(w);
  }
  return widgets;
}

std::vector<QWidget*> Container::TabStops() const {
  std::vector<QWidget*> stops = FocusWidgetsInTabOrder();
  stops.erase(std::remove_if(stops.begin(), stops.end(), [](const QWidget* w) { return !IsTabStop(w); }), stops.end());
  return stops;
}

bool Container::MoveFocusByTab(bool forward) const {
  const std::vector<QWidget*> widgets = FocusWidgetsInTabOrder();
  const int count = static_cast<int>(widgets.size());
  if (std::none_of(widgets.begin(), widgets.end(), IsTabStop)) return false;
  // From the focused control's place in the order, also when it can no longer take the focus (it is
  // being hidden or disabled); from outside the order, the first (or last) stop is next.
  // A widget inside a control (a combo box's edit field) stands for the nearest control around it.
  auto here = widgets.end();
  for (const QWidget* w = QApplication::focusWidget(); w && here == widgets.end(); w = w->parentWidget()) {
    here = std::find(widgets.begin(), widgets.end(), w);
  }
  int index = here == widgets.end() ? (forward ? -1 : count) : static_cast<int>(here - widgets.begin());
  for (int step = 0; step < count; ++step) {
    index = ((forward ? index + 1 : index - 1) % count + count) % count;
    if (IsTabStop(widgets[static_cast<std::size_t>(index)])) {
      widgets[static_cast<std::size_t>(index)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

// ---- Control ----

Control::Control(Container& parent, QWidget* widget, const QString& name)
    : parent_(&parent), tabScope_(&parent.TabScope()), widget_(widget), name_(name) {
  widget->setParent(parent.ClientArea());
  widget->setObjectName(name);
  widget->installEventFilter(this);
  // MouseMove follows the mouse over a control whether or not a button is held; the mouse events
  // of a control are its own and never reach the container beneath it.
  widget->setMouseTracking(true);
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->show();
  parent.children_.push_back(this);
  tabIndex_ = static_cast<Integer>(tabScope_->tabMembers_.size());
  tabScope_->tabMembers_.push_back(this);
}

Control::~Control() {
  if (parent_) Erase(parent_->children_, this);
  if (tabScope_) Erase(tabScope_->tabMembers_, this);
  delete widget_.data();
}

// A control taken off its window leaves the tab order, with the controls inside it.
void Control::LeaveTabScope() {
  if (tabScope_) Erase(tabScope_->tabMembers_, this);
  tabScope_ = nullptr;
  if (const auto* inner = dynamic_cast<const Container*>(this)) {
    for (Control* child : inner->children_) child->LeaveTabScope();
  }
}

Single Control::Left() const { return PixelsToTwipsX(widget_->x()); }
Single Control::Top() const { return PixelsToTwipsY(widget_->y()); }
Single Control::Width() const { return PixelsToTwipsX(widget_->width()); }
Single Control::Height() const { return PixelsToTwipsY(widget_->height()); }

void Control::SetPixelGeometry(int x, int y, int width, int height) {
  const QSize before = widget_->size();
  widget_->setGeometry(x, y, width, height);
  if (widget_->size() != before) SizeChanged();
}

void Control::SetLeft(Single twips) {
  SetPixelGeometry(TwipsToPixelsX(twips), widget_->y(), widget_->width(), widget_->height());
}
void Control::SetTop(Single twips) {
  SetPixelGeometry(widget_->x(), TwipsToPixelsY(twips), widget_->width(), widget_->height());
}
void Control::SetWidth(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetPixelGeometry(widget_->x(), widget_->y(), TwipsToPixelsX(twips), widget_->height());
}
void Control::SetHeight(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetPixelGeometry(widget_->x(), widget_->y(), widget_->width(), TwipsToPixelsY(twips));
}
void Control::Move(Single left, Single top) {
  SetPixelGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), widget_->width(), widget_->height());
}
void Control::Move(Single left, Single top, Single width, Single height) {
  if (width < 0 || height < 0) RaiseInvalidPropertyValue();
  SetPixelGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

Boolean Control::Visible() const { return ToBoolean(!widget_->isHidden()); }
void Control::SetVisible(Boolean visible) { widget_->setVisible(visible != False); }
Boolean Control::Enabled() const { return ToBoolean(widget_->isEnabledTo(widget_->parentWidget())); }
void Control::SetEnabled(Boolean enabled) { widget_->setEnabled(enabled != False); }

void Control::SetTabIndex(Integer index) {
  if (index < 0) RaiseInvalidPropertyValue();
  tabIndex_ = index;
}

Boolean Control::TabStop() const { return ToBoolean(FocusWidget()->focusPolicy() & Qt::TabFocus); }
void Control::SetTabStop(Boolean stop) {
  QWidget* w = FocusWidget();
  const Qt::FocusPolicy policy = w->focusPolicy();
  if (stop) {
    w->setFocusPolicy(policy == Qt::NoFocus ? Qt::StrongFocus : Qt::FocusPolicy(policy | Qt::TabFocus));
  } else if (policy & Qt::TabFocus) {
    // Keep click focus: a control out of the tab order can still be clicked into.
    w->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}

QWidget* Control::FocusWidget() const {
  QWidget* w = widget_;
  while (w->focusProxy()) w = w->focusProxy();
  return w;
}

void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
bool Control::HasFocus() const { return FocusWidget()->hasFocus(); }
QString Control::ToolTipText() const { return widget_->toolTip(); }
void Control::SetToolTipText(const QString& text) { widget_->setToolTip(text); }

void Control::SetMousePointer(Integer pointer) {
  mousePointer_ = pointer;
  switch (pointer) {
    case kDefaultPointer: widget_->unsetCursor(); break;
    case kArrowPointer: widget_->setCursor(Qt::ArrowCursor); break;
    case kIBeamPointer: widget_->setCursor(Qt::IBeamCursor); break;
    case kHourglassPointer: widget_->setCursor(Qt::WaitCursor); break;
    case kHandPointer: break;  // the mouse icon, set by SetMouseIcon
    default: RaiseInvalidPropertyValue();
  }
}

void Control::SetMouseIcon(const QCursor& cursor) {
  mousePointer_ = kHandPointer;
  widget_->setCursor(cursor);
}

QFont Control::Font() const { return widget_->font(); }
void Control::SetFont(const QFont& font) { widget_->setFont(font); }
void Control::Refresh() { widget_->repaint(); }

void Control::ZOrder(Integer position) {
  if (position == 0) widget_->raise();
  else widget_->lower();
}

namespace {

// The content of the widget kinds the controls are made of, as a function that puts it back.
std::function<void()> WidgetContentRestorer(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    return [edit, text = edit->text()] { edit->setText(text); edit->setCursorPosition(0); };
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i));
    return [combo, items, index = combo->currentIndex(), text = combo->currentText()] {
      combo->clear();
      combo->addItems(items);
      combo->setCurrentIndex(index);
      if (combo->isEditable()) combo->setEditText(text);
    };
  }
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text());
    return [list, items, row = list->currentRow()] {
      list->clear();
      list->addItems(items);
      list->setCurrentRow(row);
    };
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    return [button, text = button->text(), checked = button->isChecked()] {
      button->setText(text);
      if (button->isCheckable()) button->setChecked(checked);
    };
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) return [label, text = label->text()] { label->setText(text); };
  if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
    return [slider, low = slider->minimum(), high = slider->maximum(), value = slider->value()] {
      slider->setRange(low, high);
      slider->setValue(value);
    };
  }
  return {};
}

}  // namespace

std::function<void()> Control::DesignRestorer() {
  const QRect geometry = widget_->geometry();
  const bool hidden = widget_->isHidden();
  const bool enabled = Enabled() != False;
  const QString tip = widget_->toolTip();
  const std::function<void()> content = WidgetContentRestorer(widget_);
  return [this, geometry, hidden, enabled, tip, content] {
    if (!widget_) return;  // its container has ended, and the widget with it
    // The design values come back without events: block the widget and the widgets inside it.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    quiet.push_back(std::make_unique<QSignalBlocker>(widget_.data()));
    for (QObject* inner : widget_->findChildren<QObject*>()) quiet.push_back(std::make_unique<QSignalBlocker>(inner));
    SetPixelGeometry(geometry.x(), geometry.y(), geometry.width(), geometry.height());
    widget_->setHidden(hidden);
    widget_->setEnabled(enabled);
    widget_->setToolTip(tip);
    if (content) content();
  };
}

Single Control::ScaleFromPixelsX(double pixels) const { return static_cast<Single>(pixels * TwipsPerPixelX()); }
Single Control::ScaleFromPixelsY(double pixels) const { return static_cast<Single>(pixels * TwipsPerPixelY()); }

std::vector<Container*> Control::PreviewChain() const {
  std::vector<Container*> chain;
  for (Container* c = parent_; c; c = c->ParentContainer()) {
    if (c->PreviewsKeys()) chain.push_back(c);
  }
  std::reverse(chain.begin(), chain.end());  // outermost first
  return chain;
}

void Control::WatchAlso(QWidget* inner) {
  inner_ = inner;
  inner->installEventFilter(this);
}

// The control's events come from the window system here; errors that escape its handlers stop here.
bool Control::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_ && (inner_.isNull() || watched != inner_)) return false;
  bool handled = false;
  FromWindowSystem([&] { handled = FilterEvent(watched, event); });
  return handled;
}

bool Control::FilterEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return FilterKey(watched, event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return FilterMouse(event);
    case QEvent::FocusIn:
      OnWidgetGotFocus();
      return false;
    case QEvent::FocusOut:
      OnWidgetLostFocus();
      return false;
    default:
      return false;
  }
}

// Keys: KeyDown (previewed), then KeyPress for keys that type a character (previewed). A KeyDown
// whose code a handler set to 0 is kept from the widget; a KeyPress set to 0 cancels the character,
// one changed to another code types that character instead.
bool Control::FilterKey(QObject* target, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Only the control that has the focus handles a key; a container's widget also sees the keys its
  // children leave unhandled as Qt propagates them upwards.
  if (resendingKey_ || target != QApplication::focusWidget()) return false;
  // Tab and Shift+Tab move the focus and are no key of the control's; nor are Enter and Escape
  // while they click the form's default or cancel button.
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    return false;
  }
  const bool ownEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && TakesEnterKey();
  const Form* form = parent_ ? FormOf(*parent_) : nullptr;
  if (!ownEnter && form && form->DialogButtonFor(*key)) return false;
  // A held key repeats its KeyDown (and KeyPress) but raises one KeyUp, when it is let go: the
  // releases the window system puts between the repeats are no key of the control's.
  if (event->type() == QEvent::KeyRelease && key->isAutoRepeat()) return false;
  const QPointer<QObject> alive(this);
  Integer code = VirtualKeyCode(*key);
  // A key without a code of its own (a letter of another alphabet, a dead key's result) raises no key
  // events but still types its character.
  const bool hasCode = code != 0;
  Integer shift = ShiftState(key->modifiers());
  const auto chain = PreviewChain();
  if (event->type() == QEvent::KeyRelease) {
    if (!hasCode) return false;
    for (Container* c : chain) {
      c->PreviewKeyUp(code, shift);
      if (code == 0) return true;
    }
    OnWidgetKeyUp(code, shift);
    // A control its handler destroyed takes nothing further. Nor does the window: a handler that
    // moved the focus (a control it hid, a window it opened) has dealt with the key, which must not
    // reach the window's own key events on its way up as a key of a window without focus.
    return !alive || code == 0 || QApplication::focusWidget() != target;
  }
  if (hasCode) {
    for (Container* c : chain) {
      c->PreviewKeyDown(code, shift);
      if (code == 0) return true;
    }
    OnWidgetKeyDown(code, shift);
    if (!alive) return true;
    if (code == 0 || QApplication::focusWidget() != target) return true;
  }
  const QString text = key->text();
  if (text.size() != 1) return false;
  Integer ascii = static_cast<Integer>(text.at(0).unicode());
  const Integer original = ascii;
  for (Container* c : chain) {
    c->PreviewKeyPress(ascii);
    if (ascii == 0) return true;
  }
  OnWidgetKeyPress(ascii);
  if (!alive) return true;
  if (ascii == 0) return true;
  // An Enter the control took must not travel on to the window's default button.
  if (ascii == original) return ownEnter;
  // Type the character the handler asked for instead of the one pressed.
  const QChar replacement(static_cast<char16_t>(static_cast<std::uint16_t>(ascii)));
  QKeyEvent changed(QEvent::KeyPress, replacement.isDigit() ? Qt::Key_0 + replacement.digitValue() : Qt::Key_unknown,
                    key->modifiers() & ~Qt::KeypadModifier, QString(replacement));
  resendingKey_ = true;
  QApplication::sendEvent(target, &changed);
  resendingKey_ = false;
  return true;
}

bool Control::FilterMouse(QEvent* event) {
  // A disabled control takes no mouse input (Qt refuses it only after the filters have run).
  if (!widget_->isEnabled()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  Integer button = 0;
  switch (mouse->button()) {
    case Qt::LeftButton: button = kLeftButton; break;
    case Qt::RightButton: button = kRightButton; break;
    case Qt::MiddleButton: button = kMiddleButton; break;
    default: break;
  }
  Integer shift = ShiftState(mouse->modifiers());
  Single x = ScaleFromPixelsX(mouse->position().x());
  Single y = ScaleFromPixelsY(mouse->position().y());
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      pressedInside_ = true;
      MouseDown(button, shift, x, y);
      break;
    case QEvent::MouseButtonDblClick:
      // The second press of a double click: VB raises DblClick in place of a second Click.
      pressedInside_ = false;
      MouseDown(button, shift, x, y);
      DblClick();
      break;
    case QEvent::MouseButtonRelease: {
      const bool click = pressedInside_ && clickOnMouseRelease_ && widget_->rect().contains(mouse->position().toPoint());
      pressedInside_ = false;
      const QPointer<QObject> alive(this);
      MouseUp(button, shift, x, y);
      if (alive && click) Click();
      break;
    }
    case QEvent::MouseMove: {
      Integer held = 0;
      if (mouse->buttons() & Qt::LeftButton) held |= kLeftButton;
      if (mouse->buttons() & Qt::RightButton) held |= kRightButton;
      if (mouse->buttons() & Qt::MiddleButton) held |= kMiddleButton;
      MouseMove(held, shift, x, y);
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace forms
