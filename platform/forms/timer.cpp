#include "platform/forms/timer.h"

#include "platform/forms/errors.h"

namespace forms {

Timer::Timer(Container&, const QString& name) : name_(name) {
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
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

void Timer::Restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace forms
