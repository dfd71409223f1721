#pragma once
// The opening that every check program of the real program on a display of its own shares: its one
// command-line argument (where its pictures go), the display session, the Qt application on that
// display and the desktop it drives. A wrong command line ends the process with exit code 2 before
// anything starts; a display that cannot be had ends it through the session's Finish.
//
//   int main(int argc, char** argv) {
//     viewer_test::CheckProgram checkProgram(argc, argv, "ARTIFACT_FOLDER");
//     ... checkProgram.argument(), checkProgram.desktop(), checkProgram.session().RegisterComponents() ...
//     checkProgram.session().Finish();
//   }

#include <QGuiApplication>
#include <optional>
#include <string>

#include "tests/viewer/display_session.h"
#include "tests/viewer/x_desktop.h"

namespace viewer_test {

class CheckProgram {
 public:
  // `argc` must outlive the program (main's own); `argumentName` names the argument in the usage line.
  CheckProgram(int& argc, char** argv, const char* argumentName);
  CheckProgram(const CheckProgram&) = delete;
  CheckProgram& operator=(const CheckProgram&) = delete;

  const std::string& argument() const { return argument_; }
  DisplaySession& session() { return session_; }
  Desktop& desktop() { return *desktop_; }

 private:
  std::string argument_;  // first: a wrong command line starts nothing
  DisplaySession session_;
  std::optional<QGuiApplication> application_;
  std::optional<Desktop> desktop_;
};

}  // namespace viewer_test
