/*
 * Wraps a QTimer and passes its timeouts to Tick through FromWindowSystem. The setters store their
 * value and call Restart, which weighs interval, enabled state and form together.
 */
#include "platform/forms/timer.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/command_button.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"

namespace forms {

Timer::Timer(Container& parent, const QString& name) : form_(FormOf(parent)), name_(name) {
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { FromWindowSystem([this] { Tick(); }); });
  if (form_) form_->RegisterTimer(this);
}

Timer::~Timer() {
  if (form_) form_->UnregisterTimer(this);
}

void Timer::SetInterval(Long milliseconds) {
  if (milliseconds < 0) RaiseInvalidPropertyValue();
  interval_ = milliseconds;
  Restart();
}

void Timer::SetEnabled(Boolean enabled) {
  enabled_ = enabled != False;
  Restart();
}

// Stopping first means that any unmet condition leaves the timer stopped; a new timer has interval
// 0 and so stays idle.
void Timer::Restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0 && (!form_ || form_->IsLoaded())) timer_.start(interval_);
}

}  // namespace forms
