#pragma once
// What the checks of the real program on a real display share: child processes (spawned, waited
// for, stopped), an Xvfb of their own (-displayfd) with openbox, the verdicts printed as they come,
// colours compared with the codec's tolerance, and the main window closed as its close button does.

#include <sys/types.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

namespace xvfb_test {

// Prints "ok: what" or "FAILED: what"; Failed() tells whether any check failed.
void Check(bool ok, const std::string& what);
bool Failed();

// Starts a program found on PATH (or by its path); its output goes to /dev/null unless `keepFd` is
// given (the child then keeps the standard output and that descriptor). -1 when it did not start.
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1);
// Waits for the child; its exit code, or nothing when it did not end in time or ended by a signal.
std::optional<int> WaitFor(pid_t pid, int timeoutMs);
// Runs a program to its end: true when it ended with exit code 0 within 30 s.
bool Run(const std::vector<std::string>& args);
// Ends a child (SIGTERM, then SIGKILL), without running Qt's events: the display may be going away.
void Stop(pid_t pid);

// Starts Xvfb with one screen of that size on a free display; its number, or -1.
int StartXvfb(pid_t& pid, int width, int height);

// Whether a screen pixel shows the colour, within what the JPEG codec may change.
bool Close(const QColor& colour, QRgb pixel);
// The bounding rectangle of the screen's pixels that show the colour; empty when none does.
QRect FindColour(const QImage& screen, const QColor& colour);

// The display's contents now.
QImage GrabScreen();

// Asks the window called `title` to close, as the window manager's close button does.
bool CloseWindow(const char* title);

}  // namespace xvfb_test
