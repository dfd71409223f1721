#pragma once
// One QApplication for a GoogleTest binary: widgets need it, and it must outlive every test.

#include <QApplication>

#include "tests/support/qstring_printer.h"

namespace forms::test {

inline QApplication& EnsureApplication() {
  static int argc = 1;
  static char name[] = "forms-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);  // never destroyed: Qt tears down poorly at exit
    return a;
  }();
  return *app;
}

}  // namespace forms::test
