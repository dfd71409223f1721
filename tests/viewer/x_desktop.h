#pragma once
// The display as a person meets it, for the tests of the real program under Xvfb: windows found by
// their title, the pointer and the keyboard driven through the X server's XTest extension (so the
// program sees real input events), and pictures of windows taken from the screen.
//
//   viewer_test::Desktop desktop;                              // connects to $DISPLAY
//   auto dialog = desktop.WaitForWindow("Acquire Feed List");
//   desktop.ClickTwips(*dialog, 1290 + 75 + 300, 705 + 1320 + 140);   // a text box, by its design place
//   desktop.Type("127.0.0.1:8080");
//   desktop.Key(viewer_test::kReturn);
//
// Places inside a window are in the window's client area: twips at 96 dpi are 15 to a pixel.

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace viewer_test {

// Key symbols of the keys the tests press besides printable characters.
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kTab = 0xff09;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kF1 = 0xffbe;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kDown = 0xff54;
inline constexpr std::uint32_t kSpace = 0x20;
inline constexpr std::uint32_t kEnd = 0xff57;
inline constexpr std::uint32_t kBackSpace = 0xff08;

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Connected() const { return connection_ != nullptr; }

  // The mapped application windows (the window managers' frames looked through) whose _NET_WM_NAME
  // is `title`, oldest first.
  std::vector<xcb_window_t> Windows(const std::string& title);
  // The first such window that is not in `known`, once it has been mapped (and the window manager
  // has placed it); nothing after `timeoutMs`.
  std::optional<xcb_window_t> WaitForWindow(const std::string& title, int timeoutMs = 15000,
                                            const std::set<xcb_window_t>& known = {});
  // True once the window is unmapped or destroyed.
  bool WaitUntilGone(xcb_window_t window, int timeoutMs = 15000);
  // The window's title now ("" when it has none or is gone).
  std::string Title(xcb_window_t window);

  // The client area in screen pixels, and the whole window with the window manager's frame.
  QRect ClientRect(xcb_window_t window);
  QRect FrameRect(xcb_window_t window);

  // Moves the pointer and clicks the left button at a screen point, or at a design place (twips) of a
  // window's client area.
  void Click(QPoint screen, int clicks = 1);
  void ClickTwips(xcb_window_t window, int xTwips, int yTwips, int clicks = 1);
  // Presses and releases one key (a key symbol), with Shift held when `shift` (or when the symbol is on
  // the key's shifted level), or with Alt held when `alt`.
  void Key(std::uint32_t keysym, bool alt = false);
  // Types printable ASCII text key by key.
  void Type(const std::string& text);
  // Asks the window to close, as the window manager's close button does.
  void Close(xcb_window_t window);
  // Asks the window manager to close the window, as a tool (wmctrl -c) or a key of its own does; the
  // window manager refuses it for a window whose close it does not offer.
  void AskWindowManagerToClose(xcb_window_t window);

  // The window the window manager manages under that title, minimised or not (its client list).
  std::optional<xcb_window_t> ManagedWindow(const std::string& title);
  // Asks the window manager to activate the window, restoring it when minimised, as a task bar does.
  void Activate(xcb_window_t window);
  // The window is minimised (hidden by the window manager).
  bool Minimised(xcb_window_t window);
  // The actions the window manager offers for the window (_NET_WM_ALLOWED_ACTIONS, without the
  // "_NET_WM_ACTION_" prefix: "CLOSE", "MINIMIZE", "MAXIMIZE_HORZ", ...); empty until it manages it.
  std::set<std::string> OfferedActions(xcb_window_t window);

  // A picture of the screen, or of the window with its frame.
  QImage GrabScreen();
  QImage GrabWindow(xcb_window_t window);

 private:
  xcb_atom_t Atom(const char* name);
  std::vector<std::uint32_t> Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  void SendToRoot(xcb_window_t window, const char* message, std::uint32_t first, std::uint32_t second = 0);
  xcb_window_t TopLevelFrame(xcb_window_t window);
  void FakeInput(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);
  void Settle(int ms = 120);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::uint8_t minKeycode_ = 0;
  int symbolsPerKeycode_ = 0;
  std::vector<std::uint32_t> keymap_;
};

}  // namespace viewer_test
