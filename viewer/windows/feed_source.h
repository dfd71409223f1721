#pragma once
// What the main window hands the multiplexer: a feed source (a fresh string VARIANT holding a feed's
// address, freed after the call) and the check of every call's result, which turns a failure into a
// run-time error carrying the HRESULT as its number.

#include <QString>

#include "platform/com/com.h"

namespace viewer {

class FeedSource {
 public:
  explicit FeedSource(const QString& url);
  ~FeedSource();
  FeedSource(const FeedSource&) = delete;
  FeedSource& operator=(const FeedSource&) = delete;

  VARIANT* get() { return &value_; }

 private:
  VARIANT value_;
};

// Raises forms::RuntimeError(hr) for a failing result.
void CheckCall(HRESULT hr);

}  // namespace viewer
