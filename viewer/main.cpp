// The viewer program: the application, its title and the main window, its start-up form. The
// program ends inside the main window's unload, when the multiplexer's last release ends the
// process (exit code 0); it returns here only when the window ended without a multiplexer.
#include <QApplication>

#include "platform/forms/services/app.h"
#include "viewer/windows/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The windows come and go during start-up and shut-down; the main window decides when it ends.
  QApplication::setQuitOnLastWindowClosed(false);
  forms::App::SetTitle("Rovovez");
  viewer::Main main;
  main.Start();
  if (!main.IsLoaded()) return 1;
  return application.exec();
}
