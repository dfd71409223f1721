/*
 * Answers questions about the desktop from Qt's current screen list, fetched afresh on each call.
 * The one piece of state kept here is the pointer last set, which decides when Qt's override
 * cursor is pushed or popped. DoEvents runs waiting events inside a scope that hands back an
 * escaped error afterwards.
 */
#include "platform/forms/screen.h"

#include "platform/forms/control.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/twips.h"
#include "platform/forms/unexpected_errors.h"

#include <QApplication>
#include <QScreen>

namespace forms {
namespace {

Integer screenPointer = kDefaultPointer;

}  // namespace

QRect PrimaryScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

Single ScreenWidth() { return PixelsToTwipsX(PrimaryScreenRect().width()); }
Single ScreenHeight() { return PixelsToTwipsY(PrimaryScreenRect().height()); }

std::vector<QRect> MonitorRects() {
  std::vector<QRect> rects;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) rects.push_back(primary->geometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) rects.push_back(screen->geometry());
  }
  return rects;
}

std::optional<QRect> MonitorOfWindow(const Form& form) {
  const QRect window = form.WindowRect();
  std::optional<QRect> best;
  // Starting at zero with a strict comparison yields none without overlap and lets the earlier
  // monitor, the primary first, win a tie. Overlaps of 300x500 and 700x500 give 150000, then
  // 350000, so the second is chosen.
  long long bestArea = 0;
  for (const QRect& monitor : MonitorRects()) {
    const QRect common = monitor.intersected(window);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = monitor;
    }
  }
  return best;
}

void SetScreenMousePointer(Integer pointer) {
  if (pointer != kDefaultPointer && pointer != kHourglassPointer) RaiseInvalidPropertyValue();
  // Qt stacks override cursors: pushing the hourglass twice would need two restores.
  if (pointer == screenPointer) return;
  if (screenPointer == kHourglassPointer) QApplication::restoreOverrideCursor();
  if (pointer == kHourglassPointer) QApplication::setOverrideCursor(Qt::WaitCursor);
  screenPointer = pointer;
}

Integer ScreenMousePointer() { return screenPointer; }

void DoEvents() {
  NestedLoopScope scope;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  scope.RethrowEscapedError();
}

}  // namespace forms
