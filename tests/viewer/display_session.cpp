/*
 * Brings up a display in the constructor and takes it down in Finish. The steps depend on each
 * other: the home sets the environment the children inherit, Xvfb gives the number for DISPLAY,
 * and openbox and the xcb connection both find the display through that variable. Check collects
 * failures in one flag for the whole process, which Finish turns into the exit code.
 */
#include "tests/viewer/display_session.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/viewer/child_processes.h"

namespace viewer_test {
namespace {

bool failed = false;

// The window manager has taken the screen once it names its check window on the root window.
bool WaitForWindowManager(int timeoutMs) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const char* name = "_NET_SUPPORTING_WM_CHECK";
  // The 0 makes the server create the atom if it is not there yet, so this works before openbox
  // has used the name.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  bool found = false;
  for (int waited = 0; atom && !found && waited < timeoutMs; waited += 50) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // A window id is one 32-bit item, 4 bytes; a property not yet set has length 0.
    found = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    if (!found) usleep(50000);
  }
  std::free(atom);
  xcb_disconnect(connection);
  return found;
}

}  // namespace

void Check(bool ok, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) failed = true;
}

bool AnyCheckFailed() { return failed; }

std::string ProgramFolder() { return ROVOVEZ_TEST_PROGRAM_FOLDER; }

DisplaySession::DisplaySession() {
  home_ = MakeScratchHome("rovovez-xvfb", ProgramFolder());
  if (home_.empty()) {
    Check(false, "a scratch home is made");
    return;
  }

  const int display = StartXvfb(xvfb_);
  if (display < 0) {
    Check(false, "Xvfb starts");
    return;
  }
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  openbox_ = Spawn({"openbox"});
  Check(WaitForWindowManager(10000), "openbox takes the screen");
  // Set even when the openbox check failed: Started() tells that Xvfb runs, and the failure stays
  // in `failed`.
  display_ = display;
}

bool DisplaySession::RegisterComponents() const {
  const std::string bin = ProgramFolder();
  return Run({bin + "/regsvr", bin + "/libOrvisca.so"}) && Run({bin + "/regsvr", bin + "/libTessellor.so"});
}

void DisplaySession::Finish() {
  std::error_code ignored;
  if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  // _exit flushes no stdio buffers.
  std::fflush(stderr);
  const int result = failed ? 1 : 0;
  // openbox goes first, as it is a client of Xvfb; a pid still at -1 is passed over by Stop.
  Stop(openbox_);
  Stop(xvfb_);
  _exit(result);
}

}  // namespace viewer_test
