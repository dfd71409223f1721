#pragma once
// Run-time errors of the forms runtime. Code written against the runtime reports failures the way the
// viewer's handlers expect them: an exception that carries the error number (5, 6, 13, 380, ...) and
// its standard description, so a caller can tell "invalid property value" from "type mismatch".

#include <stdexcept>
#include <string>

namespace forms {

// Error numbers the runtime and its controls raise.
enum ErrorNumber : int {
  kInvalidProcedureCall = 5,   // "Invalid procedure call or argument"
  kOverflow = 6,               // "Overflow"
  kOutOfMemory = 7,            // "Out of memory"
  kTypeMismatch = 13,          // "Type mismatch"
  kInvalidPropertyValue = 380, // "Invalid property value"
};

class RuntimeError : public std::runtime_error {
 public:
  // An empty description takes the standard text of the number.
  explicit RuntimeError(int number, const std::string& description = {});
  int Number() const noexcept { return number_; }
  std::string Description() const { return what(); }

 private:
  int number_;
};

// The standard description of an error number ("Application-defined or object-defined error" for
// numbers without one of their own).
std::string ErrorDescription(int number);

[[noreturn]] void RaiseInvalidProcedureCall();  // 5
[[noreturn]] void RaiseOverflow();              // 6
[[noreturn]] void RaiseTypeMismatch();          // 13
[[noreturn]] void RaiseInvalidPropertyValue();  // 380

}  // namespace forms
