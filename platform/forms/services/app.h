#pragma once
// `App`: facts about the running program that forms code asks for: its folder, its file name, the title
// its message boxes carry, and its version.

#include <string>

namespace forms {

class App {
 public:
  // The program's folder, without a trailing separator.
  static std::string Path();
  // The program's file name without its extension ("rovovez").
  static std::string EXEName();
  // The application title: EXEName() until the program sets its own.
  static std::string Title();
  static void SetTitle(std::string title);
  // The parts of the build's version number; the revision counts the commits the build was made from.
  static int Major();
  static int Minor();
  static int Revision();
};

}  // namespace forms
