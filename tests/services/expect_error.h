#pragma once
// ExpectRuntimeError: the action must fail with the forms run-time error of that number.

#include <gtest/gtest.h>

#include <functional>

#include "platform/forms/errors.h"

namespace test_env {

inline void ExpectRuntimeError(int number, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no run-time error " << number;
  } catch (const forms::RuntimeError& error) {
    EXPECT_EQ(error.Number(), number) << error.what();
  }
}

}  // namespace test_env
