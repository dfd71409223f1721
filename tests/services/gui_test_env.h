#pragma once
// Shared by the service and control tests: one QApplication per test binary, created after the
// process's config, runtime and registry folders have been pointed at a fresh temporary folder, so
// that nothing a test does reaches the user's own files.

#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

namespace test_env {

inline const QTemporaryDir& PrivateFolder() {
  static QTemporaryDir folder;
  return folder;
}

inline QApplication& GuiApp() {
  static QApplication* app = [] {
    const std::string root = PrivateFolder().path().toStdString();
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    ::setenv("ROVOVEZ_REGISTRY_FILE", (root + "/registry.txt").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::mkdir((root + "/config").c_str(), 0700);
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace test_env
