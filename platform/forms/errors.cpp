/*
 * Turns error numbers into their standard texts and throws them; the Raise helpers all go through
 * the RuntimeError constructor, which looks the text up.
 */
#include "platform/forms/errors.h"

namespace forms {

std::string ErrorDescription(int number) {
  switch (number) {
    case kInvalidProcedureCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kInvalidPropertyValue: return "Invalid property value";
    default: return "Application-defined or object-defined error";
  }
}

// The base class keeps the text that what() and Description() return: 13 alone gives "Type
// mismatch", while 400 without a text gets the default one.
RuntimeError::RuntimeError(int number, const std::string& description)
    : std::runtime_error(description.empty() ? ErrorDescription(number) : description), number_(number) {}

void RaiseInvalidProcedureCall() { throw RuntimeError(kInvalidProcedureCall); }
void RaiseOverflow() { throw RuntimeError(kOverflow); }
void RaiseTypeMismatch() { throw RuntimeError(kTypeMismatch); }
void RaiseInvalidPropertyValue() { throw RuntimeError(kInvalidPropertyValue); }

}  // namespace forms
