#include "platform/forms/form.h"

#include "platform/forms/colors.h"
#include "platform/forms/command_button.h"
#include "platform/forms/errors.h"
#include "platform/forms/keys.h"
#include "platform/forms/menu.h"
#include "platform/forms/services/fonts.h"
#include "platform/forms/timer.h"
#include "platform/forms/twips.h"
#include "platform/forms/unexpected_errors.h"
#include "platform/forms/window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <map>

namespace forms {
namespace {

std::vector<Form*>& Loaded() {
  static std::vector<Form*> forms;
  return forms;
}

std::map<Long, Form*>& Handles() {
  static std::map<Long, Form*> handles;
  return handles;
}

Long NextHandle() {
  static Long next = 0x10000;
  return next++;
}

Form* activeForm = nullptr;  // the form whose Activate ran last

QScreen* MonitorWithRect(const QRect& rect) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry() == rect) return screen;
  }
  return nullptr;
}

// How long a window framed anew waits for its frame: steps of 20 ms, one second at most.
constexpr int kFrameWaitStepMs = 20;
constexpr int kFrameWaitSteps = 50;
constexpr int kFrameSettleSteps = 10;

// How long Refresh waits for a window just shown to be on the screen.
constexpr int kExposeWaitMs = 1000;

// How long a change to or from the maximised state waits for the new size before its Resize.
constexpr int kStateSizeWaitMs = 300;

// Without a control box a window has no minimise or maximise box either: they belong to it.
Long StyleFor(Integer border, bool controlBox, bool minButton, bool maxButton) {
  const Long system = controlBox ? WS_SYSMENU : 0;
  minButton = minButton && controlBox;
  maxButton = maxButton && controlBox;
  switch (border) {
    case kBorderNone: return 0;
    case kBorderFixedSingle:
      return WS_CAPTION | system | (minButton ? WS_MINIMIZEBOX : 0) | (maxButton ? WS_MAXIMIZEBOX : 0);
    case kBorderFixedDialog: return WS_CAPTION | system;
    default:
      return WS_CAPTION | WS_THICKFRAME | system | (minButton ? WS_MINIMIZEBOX : 0) | (maxButton ? WS_MAXIMIZEBOX : 0);
  }
}

}  // namespace

// The top-level widget: hands its window events to the form.
class Form::TopLevel : public QWidget {
 public:
  explicit TopLevel(Form* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }

 protected:
  // The form's handlers run here on the window system's behalf: errors that escape them stop here.
  bool event(QEvent* event) override {
    if (!owner_) return QWidget::event(event);
    bool handled = false;
    FromWindowSystem([&] { handled = Dispatch(event); });
    return handled || QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!owner_) return;
    // A window the window manager frames not at all (a notice) draws the edge of its border itself.
    if (owner_->TitleBarOfferNow() == TitleBarOffer::NothingButMoving) {
      QPainter painter(this);
      qDrawWinPanel(&painter, rect(), palette(), false);
    }
    FromWindowSystem([this] { owner_->OnPaint(); });
  }
  void resizeEvent(QResizeEvent*) override {
    if (owner_) FromWindowSystem([this] { owner_->ReportResize(); });
  }
  // Sent before the window is mapped: the window manager reads the type with the first mapping.
  void showEvent(QShowEvent*) override {
    if (!owner_) return;
    OfferOnTitleBar(*this, owner_->TitleBarOfferNow());
    FromWindowSystem([this] { owner_->ReportResize(); });
  }
  void closeEvent(QCloseEvent* event) override {
    bool accept = true;
    if (owner_) FromWindowSystem([&] { owner_->HandleClose(accept); });
    if (accept) event->accept();
    else event->ignore();
  }
  // Tab and Shift+Tab, and Qt's moving on from a focused control that is hidden or disabled, follow
  // the form's tab order (Container) rather than the order the widgets were made in.
  bool focusNextPrevChild(bool next) override {
    bool moved = false;
    if (owner_) FromWindowSystem([&] { moved = owner_->MoveFocusByTab(next); });
    return moved || QWidget::focusNextPrevChild(next);
  }

 private:
  // True when the event has been dealt with.
  bool Dispatch(QEvent* event) {
    switch (event->type()) {
      case QEvent::WindowActivate:
        owner_->RaiseActivate();
        break;
      case QEvent::FocusIn:
        owner_->OnGotFocus();
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return owner_->HandleKey(event);
      case QEvent::WindowStateChange:
        if (!owner_->UndoUnaskedMinimise()) owner_->ReportStateChange();
        break;
      case QEvent::Move:
        owner_->KeepRequestedCorner();
        break;
      default:
        break;
    }
    return false;
  }

  Form* owner_;
};

Form::Form(const QString& name)
    : name_(name), window_(new TopLevel(this)), handle_(NextHandle()), backColor_(kSystemButtonFace) {
  // The forms name the fonts they were designed with; from the first form on they map to installed
  // ones, and what the runtime shows besides the forms takes the forms' font.
  UseFormsFontThroughout();
  window_->setFont(DefaultFormFont());
  window_->setObjectName(name);
  window_->setAutoFillBackground(true);
  window_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(&frameWait_, &QTimer::timeout, window_, [this] { FromWindowSystem([this] { CheckFrame(); }); });
  style_ = StyleFor(borderStyle_, controlBox_, minButton_, maxButton_);
  SetBackColor(backColor_);
  ApplyWindowFlags();
  Handles()[handle_] = this;
}

Form::~Form() {
  if (modalLoop_) modalLoop_->quit();
  auto& loaded = Loaded();
  loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
  Handles().erase(handle_);
  if (activeForm == this) activeForm = nullptr;
  for (CommandButton* button : buttons_) button->form_ = nullptr;
  for (Timer* timer : timers_) timer->form_ = nullptr;
  ReleaseControls();
  window_->Detach();
  delete window_;
}

QWidget* Form::Window() const { return window_; }
QWidget* Form::ClientArea() const { return window_; }

Form* Form::FromHandle(Long handle) {
  const auto it = Handles().find(handle);
  return it == Handles().end() ? nullptr : it->second;
}

// ---- life cycle ----

void Form::Load() {
  if (loaded_) return;
  if (design_.empty()) SaveDesign();
  else RestoreDesign();
  loaded_ = true;
  Loaded().push_back(this);
  for (Timer* timer : timers_) timer->Restart();
  OnLoad();
}

void Form::Show(Integer mode) {
  if (mode != kModeless && mode != kModal) RaiseInvalidProcedureCall();
  if (mode == kModal && window_->isVisible()) throw RuntimeError(400, "Form already displayed; can't show modally");
  Load();
  if (!loaded_) return;  // OnLoad unloaded the form again
  // A window that shows with no control focused gives the focus to its first tab stop.
  if (!window_->focusWidget()) {
    if (const std::vector<QWidget*> stops = TabStops(); !stops.empty()) stops.front()->setFocus(Qt::ActiveWindowFocusReason);
  }
  if (!shownOnce_) {
    shownOnce_ = true;
    if (startUpPosition_ == kStartCenterScreen || startUpPosition_ == kStartCenterOwner) Center();
  }
  Form* opener = activeForm != this ? activeForm : nullptr;
  if (mode == kModeless) {
    if (!window_->isVisible()) {
      opener_ = opener;
      openerWindow_ = opener ? opener->window_ : nullptr;
    }
    window_->show();
    window_->activateWindow();
    RaiseActivate();
    return;
  }
  // A modal form belongs to the form that was active: the window manager keeps it above that one,
  // and that one is active again when it closes (its keys reach it again).
  Form* const owner = opener;
  const QPointer<QWidget> ownerAlive(owner ? owner->window_ : nullptr);
  opener_ = nullptr;
  openerWindow_ = nullptr;
  window_->setWindowModality(Qt::ApplicationModal);
  SetOwner(owner ? owner->window_ : nullptr);
  window_->show();
  window_->activateWindow();
  RaiseActivate();
  QEventLoop loop;
  modalLoop_ = &loop;
  const QPointer<QWidget> alive(window_);  // a handler may destroy the form inside the loop
  NestedLoopScope scope([&loop] { loop.quit(); });
  loop.exec();
  if (alive) {
    modalLoop_ = nullptr;
    // An error that ended the loop goes on to the caller; the form goes with it.
    if (scope.ErrorEscaped()) window_->hide();
    window_->setWindowModality(Qt::NonModal);
    if (!window_->isVisible()) SetOwner(nullptr);
  }
  if (!(alive && window_->isVisible())) ActivateAgain(owner, ownerAlive);
  scope.RethrowEscapedError();
}

// The form whose window is `window` is active again, when it is still there to be.
void Form::ActivateAgain(Form* form, const QPointer<QWidget>& window) {
  if (!window || !form->loaded_ || !window->isVisible()) return;
  window->activateWindow();
  form->RaiseActivate();
}

// An owned window is a dialog to the window system (only dialogs name their owner to the window
// manager), and its native window names the owner's.
void Form::SetOwner(QWidget* owner) {
  owner_ = owner;
  ApplyWindowFlags();
  window_->winId();  // the native window, so that it can name its owner before it is shown
  if (QWindow* handle = window_->windowHandle()) handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

// A modeless form that goes while it is active leaves the form it was opened from active, as the
// window below it; a window manager left to choose may pick another.
void Form::Hide() {
  const bool wasActive = activeForm == this || window_->isActiveWindow();
  window_->hide();
  if (modalLoop_) modalLoop_->quit();
  else if (wasActive) ActivateAgain(opener_, openerWindow_);
}

bool Form::Unload(Integer unloadMode) {
  if (!loaded_) return true;
  Integer cancel = 0;
  Integer mode = unloadMode;
  OnQueryUnload(cancel, mode);
  if (cancel != 0) return false;
  OnUnload(cancel);
  if (cancel != 0) return false;
  loaded_ = false;
  auto& loaded = Loaded();
  loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
  if (activeForm == this) activeForm = nullptr;
  for (Timer* timer : timers_) timer->Restart();  // stops it: the form is no longer loaded
  Hide();
  std::vector<std::function<void()>> runTimeElements;
  for (Control* control : TabMembers()) {
    if (control->UnloadWithForm) runTimeElements.push_back(control->UnloadWithForm);
  }
  for (const auto& unload : runTimeElements) unload();
  return true;
}

// What the form and its controls hold when the form is first loaded: a form loaded again starts from
// it, as VB makes a form's controls anew from the design at every Load. The form's own fields (its
// code's variables) keep their values.
void Form::SaveDesign() {
  const QString caption = window_->windowTitle();
  const QSize client = window_->size();
  const QPoint corner = WindowRect().topLeft();
  const Integer border = borderStyle_;
  const bool controlBox = controlBox_, minButton = minButton_, maxButton = maxButton_;
  const Long style = style_;
  design_.push_back([=, this] {
    window_->setWindowTitle(caption);
    borderStyle_ = border;
    controlBox_ = controlBox;
    minButton_ = minButton;
    maxButton_ = maxButton;
    SetStyle(style);
    SetWindowState(kWindowNormal);
    SetClientPixelSize(client.width(), client.height());
    MoveOuter(corner);
  });
  for (Timer* timer : timers_) {
    design_.push_back([timer = QPointer<Timer>(timer), interval = timer->interval_, enabled = timer->enabled_] {
      if (!timer) return;
      timer->interval_ = interval;
      timer->enabled_ = enabled;
    });
  }
  for (Control* control : TabMembers()) {
    design_.push_back([control = QPointer<Control>(control), restore = control->DesignRestorer()] {
      if (control) restore();
    });
  }
}

void Form::RestoreDesign() {
  shownOnce_ = false;
  reportedSize_ = QSize();
  reportedState_ = -1;
  for (const auto& restore : design_) restore();
}

// The window manager asks the window to close (its close button, a key of its own, a tool). A form
// without a control box offers no such close; a window manager that closes it anyway gets what
// Escape would give: the cancel button's Click, or nothing when the form has none.
void Form::HandleClose(bool& accept) {
  if (!controlBox_) {
    accept = false;
    if (CommandButton* cancel = CancelButton()) cancel->Click();
    return;
  }
  accept = Unload(kUnloadControlMenu);
}

// Activate follows Show at once, before the window's first paint, and again whenever the window
// becomes the active one after another form was.
void Form::RaiseActivate() {
  if (activeForm == this || !loaded_) return;
  activeForm = this;
  OnActivate();
}

// ---- appearance ----

QString Form::Caption() const { return window_->windowTitle(); }
void Form::SetCaption(const QString& caption) { window_->setWindowTitle(caption); }

// Setting the border style it already has leaves the window as it is, style bits that code took
// away included; another border style gives the frame and the buttons that style and the
// properties call for.
void Form::SetBorderStyle(Integer style) {
  if (style < kBorderNone || style > kBorderFixedDialog) RaiseInvalidPropertyValue();
  if (style == borderStyle_) return;
  borderStyle_ = style;
  ApplyStyleProperties();
}

void Form::ApplyStyleProperties() {
  style_ = StyleFor(borderStyle_, controlBox_, minButton_, maxButton_);
  ApplyWindowFlags();
}

void Form::SetControlBox(Boolean on) {
  controlBox_ = on != False;
  ApplyStyleProperties();
}
void Form::SetMinButton(Boolean on) {
  minButton_ = on != False;
  ApplyStyleProperties();
}
void Form::SetMaxButton(Boolean on) {
  maxButton_ = on != False;
  ApplyStyleProperties();
}
void Form::SetShowInTaskbar(Boolean on) {
  showInTaskbar_ = on != False;
  ApplyWindowFlags();
}
void Form::SetStartUpPosition(Integer position) {
  if (position < kStartManual || position > 3) RaiseInvalidPropertyValue();
  startUpPosition_ = position;
}
void Form::SetIcon(const StdPicture& icon) {
  icon_ = icon;
  window_->setWindowIcon(icon.Icon());
}
void Form::SetBackColor(Long color) {
  backColor_ = color;
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  window_->setPalette(palette);
}
void Form::SetFont(const QFont& font) { window_->setFont(font); }

void Form::SetStyle(Long style) {
  style_ = style;
  ApplyWindowFlags();
}

void Form::SetTopmost(Boolean on) {
  topmost_ = on != False;
  ApplyWindowFlags();
}

void Form::SetMousePointer(Integer pointer) {
  if (pointer == kHourglassPointer) window_->setCursor(Qt::WaitCursor);
  else if (pointer == kDefaultPointer) window_->unsetCursor();
  else RaiseInvalidPropertyValue();
  mousePointer_ = pointer;
}

// Qt rebuilds the native window of a hidden window when its flags change.
void Form::ApplyWindowFlags() {
  if (style_ & (WS_CAPTION | WS_THICKFRAME)) LeaveFullScreen();
  Qt::WindowFlags flags = owner_ ? Qt::Dialog : Qt::Window;
  if (!(style_ & (WS_CAPTION | WS_THICKFRAME))) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint;
    if ((style_ & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style_ & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style_ & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style_ & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  }
  // An owned window is a dialog to the window manager, which keeps it out of the task bar as every
  // transient window; only a window of its own without task-bar button is a utility window.
  if (!showInTaskbar_ && !owner_) flags |= Qt::Tool;
  if (topmost_) flags |= Qt::WindowStaysOnTopHint;
  if (flags == window_->windowFlags()) {
    ApplyFixedSize();
    return;
  }
  const bool typeChanges = (flags & Qt::WindowType_Mask) != (window_->windowFlags() & Qt::WindowType_Mask);
  if (window_->isVisible() && !typeChanges && window_->windowHandle()) {
    // A shown window changes its frame in place: the window manager redraws it, and the window
    // stays mapped, so no state or position asked for meanwhile is lost in a new mapping.
    window_->overrideWindowFlags(flags);
    window_->windowHandle()->setFlags(flags);
    ApplyFixedSize();
    if (style_ & (WS_CAPTION | WS_THICKFRAME)) {
      MoveOuter(WindowRect().topLeft());
      AwaitFrame();
    }
    return;
  }
  const bool visible = window_->isVisible();
  const QPoint position = WindowRect().topLeft();
  window_->setWindowFlags(flags);
  MoveOuter(position);
  ApplyFixedSize();
  if (visible) window_->show();
}

// A framed window without control box, buttons or caption has no title bar, as VB draws it: a
// notice. Window managers that read the window's type draw it no frame and offer nothing for it.
// Other windows keep Qt's type, whose Motif hints name their buttons.
TitleBarOffer Form::TitleBarOfferNow() const {
  const bool framed = style_ & (WS_CAPTION | WS_THICKFRAME);
  const bool titleBar = !window_->windowTitle().isEmpty() || (style_ & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  return framed && !titleBar ? TitleBarOffer::NothingButMoving : TitleBarOffer::AsQtSays;
}

// A window without a sizing frame keeps its size, unless it is full screen: then the monitor gives it.
// So does a sizing frame without maximise box: window managers offer maximising to every window they
// may resize (openbox whatever the hints say), and the panes would sit in a large empty window.
void Form::ApplyFixedSize() {
  if (((style_ & WS_THICKFRAME) && (style_ & WS_MAXIMIZEBOX)) || fullScreen_) {
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    window_->setFixedSize(window_->size());
  }
}

// ---- geometry ----

// Positions are the outer corner's. A window manager that frames a window anew (after its frame
// changed) reports the new frame only later, and a move in between would leave the frame off by its
// own size; so the corner asked for is put right once the window system has reported the move, and
// for a window framed anew once its frame has come (or after a while without one).
void Form::MoveOuter(const QPoint& corner) {
  requestedCorner_ = corner;
  PlaceOuter(corner);
}

// QWidget::move places a shown window's client area by the frame Qt learnt at its last move or
// resize; the client goes where the frame there is now puts it.
void Form::PlaceOuter(const QPoint& corner) {
  if (!window_->isVisible()) {
    window_->move(corner);
    return;
  }
  const QMargins frame = FrameMargins();
  const QPoint learntFrame = window_->geometry().topLeft() - window_->pos();
  window_->move(corner + QPoint(frame.left(), frame.top()) - learntFrame);
}

void Form::AwaitFrame() {
  if (!WindowManagerRunning()) return;
  frameWaitTicks_ = 0;
  framedAtTick_ = -1;
  requestedSize_ = window_->size();
  frameWait_.start(kFrameWaitStepMs);
}

// Once the frame has come and the window manager has had a moment to place the window as it
// likes (restoring what it kept from before a full screen, say), the window takes the size and the
// corner that code asked for.
void Form::CheckFrame() {
  ++frameWaitTicks_;
  if (framedAtTick_ < 0 && !FrameMargins().isNull()) framedAtTick_ = frameWaitTicks_;
  const bool settled = framedAtTick_ >= 0 && frameWaitTicks_ - framedAtTick_ >= kFrameSettleSteps;
  if (!settled && frameWaitTicks_ < kFrameWaitSteps) return;
  frameWait_.stop();
  if (requestedSize_ && window_->size() != *requestedSize_) {
    const QSize size = *requestedSize_;
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->resize(size);
    ApplyFixedSize();
  }
  requestedSize_.reset();
  KeepRequestedCorner();
}

void Form::KeepRequestedCorner() {
  if (!requestedCorner_ || frameWait_.isActive()) return;
  const QPoint corner = *requestedCorner_;
  requestedCorner_.reset();
  if (WindowRect().topLeft() != corner) PlaceOuter(corner);
}

// A frameless window has none, whatever the window system still reports of the frame it had. Qt's
// widget keeps the frame it learnt at the window's last move or resize, so a frame that comes after
// them (a window framed anew) stays unknown to it; a shown window's native window reads the frame's
// extents again whenever the window manager changes them.
QMargins Form::FrameMargins() const {
  if (!(style_ & (WS_CAPTION | WS_THICKFRAME))) return QMargins();
  const QWindow* handle = window_->windowHandle();
  if (handle && window_->isVisible()) return handle->frameMargins();
  const QRect outer = window_->frameGeometry();
  const QRect client = window_->geometry();
  return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                  outer.bottom() - client.bottom());
}

QSize Form::FrameExtra() const {
  const QMargins frame = FrameMargins();
  return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

Single Form::Left() const { return PixelsToTwipsX(WindowRect().x()); }
Single Form::Top() const { return PixelsToTwipsY(WindowRect().y()); }
Single Form::Width() const { return PixelsToTwipsX(WindowRect().width()); }
Single Form::Height() const { return PixelsToTwipsY(WindowRect().height()); }
Single Form::ScaleWidth() const { return PixelsToTwipsX(window_->width()); }
Single Form::ScaleHeight() const { return PixelsToTwipsY(window_->height()); }

void Form::SetClientPixelSize(int width, int height) {
  window_->setMinimumSize(0, 0);
  window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_->resize(std::max(width, 0), std::max(height, 0));
  if (frameWait_.isActive()) requestedSize_ = window_->size();
  ApplyFixedSize();
  ReportResize();
}

void Form::SetLeft(Single twips) { MoveOuter(QPoint(TwipsToPixelsX(twips), WindowRect().y())); }
void Form::SetTop(Single twips) { MoveOuter(QPoint(WindowRect().x(), TwipsToPixelsY(twips))); }
void Form::SetWidth(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetClientPixelSize(TwipsToPixelsX(twips) - FrameExtra().width(), window_->height());
}
void Form::SetHeight(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetClientPixelSize(window_->width(), TwipsToPixelsY(twips) - FrameExtra().height());
}
void Form::SetScaleWidth(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetClientPixelSize(TwipsToPixelsX(twips), window_->height());
}
void Form::SetScaleHeight(Single twips) {
  if (twips < 0) RaiseInvalidPropertyValue();
  SetClientPixelSize(window_->width(), TwipsToPixelsY(twips));
}
void Form::Move(Single left, Single top) { MoveOuter(QPoint(TwipsToPixelsX(left), TwipsToPixelsY(top))); }
void Form::Move(Single left, Single top, Single width, Single height) {
  Move(left, top);
  SetSize(width, height);
}
void Form::SetSize(Single width, Single height) {
  if (width < 0 || height < 0) RaiseInvalidPropertyValue();
  const QSize extra = FrameExtra();
  SetClientPixelSize(TwipsToPixelsX(width) - extra.width(), TwipsToPixelsY(height) - extra.height());
}

Integer Form::WindowState() const {
  const Qt::WindowStates state = window_->windowState();
  if (state & Qt::WindowMinimized) return kWindowMinimized;
  if (state & Qt::WindowMaximized) return kWindowMaximized;
  return kWindowNormal;
}

void Form::SetWindowState(Integer state) {
  Qt::WindowState qtState = Qt::WindowNoState;
  switch (state) {
    case kWindowNormal: break;
    case kWindowMinimized: qtState = Qt::WindowMinimized; break;
    case kWindowMaximized: qtState = Qt::WindowMaximized; break;
    default: RaiseInvalidPropertyValue();
  }
  fullScreen_ = false;  // every state replaces the full-screen one
  minimiseAsked_ = state == kWindowMinimized;
  window_->setWindowState(qtState);
  ReportStateChange();
}

QRect Form::WindowRect() const { return window_->geometry().marginsAdded(FrameMargins()); }

void Form::SetWindowRect(const QRect& outer) {
  if (fullScreen_ && outer != WindowRect()) LeaveFullScreen();
  MoveOuter(outer.topLeft());
  const QSize extra = FrameExtra();
  SetClientPixelSize(outer.width() - extra.width(), outer.height() - extra.height());
  if (!fullScreen_ && !(style_ & (WS_CAPTION | WS_THICKFRAME))) {
    if (QScreen* monitor = MonitorWithRect(outer)) EnterFullScreen(*monitor);
  }
}

// A frameless window laid over a whole monitor takes the window manager's full-screen state on that
// monitor, so that no desktop panel stays above it. A frame, another rectangle or a window state
// gives that state back.
void Form::EnterFullScreen(QScreen& monitor) {
  fullScreen_ = true;
  ApplyFixedSize();
  window_->winId();
  if (QWindow* handle = window_->windowHandle()) handle->setScreen(&monitor);
  window_->setWindowState((window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                          Qt::WindowFullScreen);
}

void Form::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
  ApplyFixedSize();
}

bool Form::AwaitFrame(int milliseconds) {
  if (!window_->isVisible() || !(style_ & (WS_CAPTION | WS_THICKFRAME))) return false;
  // Without a window manager the frame the window has now is the one it keeps.
  const bool frameMayCome = WindowManagerRunning();
  QElapsedTimer clock;
  clock.start();
  while (frameMayCome && FrameExtra().isEmpty() && clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return !FrameExtra().isEmpty();
}

bool Form::AwaitWindowRect(const QRect& outer, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (WindowRect() != outer && clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return WindowRect() == outer;
}

bool Form::BringToFront() {
  if (window_->isMinimized()) window_->showNormal();
  else window_->show();
  window_->raise();
  window_->activateWindow();
  return window_->isVisible();
}

void Form::Refresh() {
  if (!window_->isVisible()) return;
  QElapsedTimer clock;
  clock.start();
  const QWindow* handle = window_->windowHandle();
  {
    NestedLoopScope scope;  // the waiting events run as in DoEvents
    while (handle && !handle->isExposed() && clock.elapsed() < kExposeWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    scope.RethrowEscapedError();
  }
  window_->repaint();
  QGuiApplication::sync();  // the drawing has reached the display
}

void Form::Center() {
  const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  const QSize outer = WindowRect().size();
  MoveOuter(QPoint(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2));
}

// Resize comes at the first showing and then after every change of the client size or the window
// state, once per change. Sizes set before the first showing (the design values, those Load sets)
// raise nothing of their own: the first showing reports them.
void Form::ReportResize() {
  if (!loaded_ || !shownOnce_) return;
  const QSize size = window_->size();
  const Integer state = WindowState();
  if (size == reportedSize_ && state == reportedState_) return;
  if (awaitingSize_ && size == reportedSize_) return;
  awaitingSize_ = false;
  reportedSize_ = size;
  reportedState_ = state;
  OnResize();
}

// Maximising and restoring a maximised window change its size too, which the window system reports
// after the state; one Resize covers both, raised with the new size (or after a while without it).
void Form::ReportStateChange() {
  if (!loaded_ || !shownOnce_) return;
  const Integer state = WindowState();
  const bool sizeFollows = (state == kWindowMaximized) != (reportedState_ == kWindowMaximized);
  if (sizeFollows && window_->size() == reportedSize_) {
    if (awaitingSize_) return;
    awaitingSize_ = true;
    QTimer::singleShot(kStateSizeWaitMs, window_, [this] {
      awaitingSize_ = false;
      FromWindowSystem([this] { ReportResize(); });
    });
    return;
  }
  ReportResize();
}

// A window without minimise box that a window manager minimised anyway (openbox offers it to every
// window it frames) comes back at once; the program never sees the state. An owned window (a dialog)
// is left as the window manager put it: openbox minimises it with its owner, and bringing the dialog
// back brings the owner back too, whose restore may have its own rule (the password check).
bool Form::UndoUnaskedMinimise() {
  if (!(window_->windowState() & Qt::WindowMinimized)) {
    minimiseAsked_ = false;
    return false;
  }
  if (minimiseAsked_ || (style_ & WS_MINIMIZEBOX) || owner_) return false;
  QTimer::singleShot(0, window_, [this] {
    if (window_->windowState() & Qt::WindowMinimized) {
      window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
  });
  return true;
}

Boolean Form::Visible() const { return ToBoolean(window_->isVisible()); }
void Form::SetVisible(Boolean visible) {
  if (visible) Show(kModeless);
  else Hide();
}
Boolean Form::Enabled() const { return ToBoolean(window_->isEnabled()); }
void Form::SetEnabled(Boolean enabled) { window_->setEnabled(enabled != False); }

// ---- keys ----

// Keys that reach the window itself: those pressed while no control has the focus (the form's own
// key events), and Enter and Escape that a control left unhandled (default and cancel buttons).
bool Form::HandleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // A held key: KeyDown for each repeat, one KeyUp at the release (as in a control).
  if (event->type() == QEvent::KeyRelease && key->isAutoRepeat()) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus == window_) {
    Integer code = VirtualKeyCode(*key);
    Integer shift = ShiftState(key->modifiers());
    if (event->type() == QEvent::KeyRelease) {
      OnKeyUp(code, shift);
      return code == 0;
    }
    OnKeyDown(code, shift);
    if (code == 0) return true;
    if (key->text().size() == 1) {
      Integer ascii = static_cast<Integer>(key->text().at(0).unicode());
      OnKeyPress(ascii);
      if (ascii == 0) return true;
    }
  }
  if (event->type() != QEvent::KeyPress) return false;
  CommandButton* target = DialogButtonFor(*key);
  if (!target) return false;
  target->Click();
  return true;
}

// Enter clicks the button that has the focus, else the default button; Escape the cancel button.
CommandButton* Form::DialogButtonFor(const QKeyEvent& key) const {
  const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  if (key.key() == Qt::Key_Escape) return CancelButton();
  if (!enter) return nullptr;
  const QWidget* focus = QApplication::focusWidget();
  CommandButton* target = nullptr;
  for (CommandButton* button : buttons_) {
    if (!button->Widget()->isVisible() || !button->Widget()->isEnabled()) continue;
    if (button->Widget() == focus) return button;
    if (!target && button->Default()) target = button;
  }
  return target;
}

CommandButton* Form::CancelButton() const {
  for (CommandButton* button : buttons_) {
    if (button->Widget()->isVisible() && button->Widget()->isEnabled() && button->Cancel()) return button;
  }
  return nullptr;
}

void Form::RegisterButton(CommandButton* button) { buttons_.push_back(button); }
void Form::RegisterTimer(Timer* timer) { timers_.push_back(timer); }
void Form::UnregisterTimer(Timer* timer) { timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end()); }
void Form::UnregisterButton(CommandButton* button) {
  buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
}

// ---- popup menus ----

void Form::PopupMenu(Menu& menu) {
  QMenu popup(window_);
  menu.FillPopup(popup);
  NestedLoopScope scope([&popup] { popup.close(); });
  popup.exec(QCursor::pos());
  scope.RethrowEscapedError();
}

// ---- the collection ----

std::vector<Form*> LoadedForms() { return Loaded(); }

Form* ActiveForm() { return activeForm; }

Form* FindLoadedForm(const QString& name) {
  for (Form* form : Loaded()) {
    if (form->Name().compare(name, Qt::CaseInsensitive) == 0) return form;
  }
  return nullptr;
}

}  // namespace forms
