#pragma once
// Shared by the service and control tests: one QApplication per test binary, made on first use. The
// test main has already given the process its own config, runtime and registry folders and the
// offscreen platform, so that nothing a test does reaches the user's own files or display.

#include <QApplication>

namespace test_env {

inline QApplication& GuiApp() {
  static QApplication* app = [] {
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace test_env
