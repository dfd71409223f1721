#pragma once
// A timer: raises Tick every Interval milliseconds while Enabled and Interval > 0. Setting Interval
// or Enabled restarts the count. Timers keep ticking inside modal loops (modal forms, message
// boxes, popup menus), which run the same event loop.

#include "platform/forms/event.h"
#include "platform/forms/vb.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace forms {

class Container;

class Timer : public QObject {
 public:
  // A timer belongs to a container like any control, but has no widget.
  Timer(Container& parent, const QString& name);

  const QString& Name() const { return name_; }
  Long Interval() const { return interval_; }
  void SetInterval(Long milliseconds);  // error 380 when negative
  Boolean Enabled() const { return ToBoolean(enabled_); }
  void SetEnabled(Boolean enabled);

  Event<> Tick;

 private:
  void Restart();
  QString name_;
  QTimer timer_;
  Long interval_ = 0;
  bool enabled_ = true;
};

}  // namespace forms
