#pragma once
// The run-time error number a call raises; 0 when it raises none.

#include "platform/forms/errors.h"

#include <functional>

namespace forms::test {

inline int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace forms::test
