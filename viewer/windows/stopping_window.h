#pragma once
// The window `Stopping`: a notice shown while the feeds are being stopped at shut-down.

#include "platform/forms/form.h"
#include "platform/forms/label.h"

namespace viewer {

class Stopping : public forms::Form {
 public:
  Stopping();

  forms::Label Label1;
};

}  // namespace viewer
