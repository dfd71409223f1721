#pragma once
// A timer: raises Tick every Interval milliseconds while Enabled and Interval > 0 and its form is
// loaded (a timer on no form runs whenever it is enabled). Setting Interval or Enabled restarts the
// count. Unloading the form stops its timers; loading it again starts them from their design values.
// Timers keep ticking inside modal loops (modal forms, message boxes, popup menus), which run the
// same event loop.

#include "platform/forms/event.h"
#include "platform/forms/vb.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace forms {

class Container;
class Form;

class Timer : public QObject {
 public:
  // A timer belongs to a container like any control, but has no widget.
  Timer(Container& parent, const QString& name);
  ~Timer() override;

  const QString& Name() const { return name_; }
  Long Interval() const { return interval_; }
  void SetInterval(Long milliseconds);  // error 380 when negative
  Boolean Enabled() const { return ToBoolean(enabled_); }
  void SetEnabled(Boolean enabled);

  Event<> Tick;

 private:
  friend class Form;  // starts and stops its timers as it is loaded and unloaded
  void Restart();
  Form* form_;
  QString name_;
  QTimer timer_;
  Long interval_ = 0;
  bool enabled_ = true;
};

}  // namespace forms
