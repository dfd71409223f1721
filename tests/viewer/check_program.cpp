/*
 * Runs the opening in member order: the argument check in the initializer list comes before
 * session_ is constructed, while application_ and desktop_ stay empty optionals until the body
 * knows that a display exists.
 */
#include "tests/viewer/check_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace viewer_test {
namespace {

std::string ArgumentOrExit(int argc, char** argv, const char* argumentName) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s %s\n", std::filesystem::path(argv[0]).filename().c_str(), argumentName);
    std::exit(2);
  }
  return argv[1];
}

}  // namespace

CheckProgram::CheckProgram(int& argc, char** argv, const char* argumentName)
    : argument_(ArgumentOrExit(argc, argv, argumentName)) {
  if (!session_.Started()) session_.Finish();
  application_.emplace(argc, argv);  // on the session's display
  desktop_.emplace();
  Check(desktop_->Connected(), "the test reaches the display and its XTest extension");
  // Check has recorded the failure by now, so Finish exits with 1.
  if (!desktop_->Connected()) session_.Finish();
}

}  // namespace viewer_test
