#pragma once
// A form with four panes whose feeds run through the real multiplexer (libTessellor.so, created by
// CLSID from a registry of the process's own) against a loopback camera server: what the pane test
// and the real-window screenshot share.

#include "interfaces/multiplexer.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"
#include "tests/support/camera_server.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pane_test {

inline constexpr int kPictureWidth = 160;
inline constexpr int kPictureHeight = 120;
inline constexpr int kPanes = 4;

// One served picture: its address on the camera, the JPEG bytes and the oracle's decoding of them
// (top-down B, G, R).
struct Served {
  std::string target;
  std::string jpeg;
  std::vector<std::uint8_t> bgr;
};
// Four pictures told apart by their colours, each of two colour blocks.
std::vector<Served> MakePictures();

// Panes 1 and 2 keep the picture's aspect ratio (letterboxed), panes 3 and 4 stretch it.
class PaneForm : public forms::Form {
 public:
  PaneForm(IMultiplexer& multiplexer, const rovovez::test::CameraServer& camera, const std::vector<Served>& pictures);
  ~PaneForm() override;

  // Places the panes in a two-by-two grid, each `width` x `height` pixels, and sizes the form
  // around them.
  void LayoutPanes(int width, int height);
  // Every feed has made its first fetch.
  bool AllGrabbed() const { return grabbed_ == kPanes; }
  // Stops the feeds fetching; the panes keep their pictures.
  void PauseFeeds();
  static bool Letterboxed(int pane) { return pane < 2; }

  forms::ControlArray<forms::PictureBox> Pane;
  forms::Timer TidyTimer{*this, QStringLiteral("TidyTimer")};

 private:
  void TidyTimer_Tick();
  IMultiplexer& multiplexer_;
  std::array<SHORT, kPanes> slots_{};
  int grabbed_ = 0;
};

// The share of pane `index`'s pixels in `shown` (a grab of the form's client area) that lie within
// `tolerance` of what the multiplexer should paint there: `picture` letterboxed (white bars) or
// stretched over the whole pane.
double PaneMatch(const PaneForm& form, int index, const QImage& shown, const Served& picture, int tolerance);

// Registers the components into a registry of the process's own and creates the multiplexer.
IMultiplexer& Multiplexer();
// Removes the scratch folder that holds that registry (once the feeds are shut down).
void RemoveComponentRegistry();

}  // namespace pane_test
