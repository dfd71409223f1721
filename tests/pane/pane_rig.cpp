/*
 * Builds the test pictures, runs a form whose four panes are fed by the multiplexer, and measures
 * how closely a grab of that form matches what should have been painted. Each picture is encoded
 * once and decoded again by libjpeg-turbo, so the comparison starts from the JPEG's real pixels
 * rather than the colours that went in. The form creates one feed per pane, and its timer then
 * tidies the multiplexer and counts the feeds that have grabbed. The form must be destroyed before
 * the scratch registry folder is removed.
 */
#include "tests/pane/pane_rig.h"

#include "platform/forms/colors.h"
#include "platform/forms/twips.h"
#include "tests/multiplexer/multiplexer_env.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace pane_test {
namespace {

// Decodes to tightly packed rows of kPictureWidth * 3 bytes, top row first, without padding. The
// decoder is destroyed before the result is checked, so the throw does not leak it.
std::vector<std::uint8_t> DecodeWithOracle(const std::string& jpeg) {
  tjhandle decoder = tjInitDecompress();
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kPictureWidth * kPictureHeight * 3));
  const int failed = tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                                   bgr.data(), kPictureWidth, kPictureWidth * 3, kPictureHeight, TJPF_BGR,
                                   TJFLAG_ACCURATEDCT);
  tjDestroy(decoder);
  if (failed) throw std::runtime_error("the oracle cannot decode a test picture");
  return bgr;
}

// The pane's area the picture covers: the whole pane when stretched; letterboxed, the largest
// centred rectangle of the picture's shape.
RECT PictureArea(bool letterboxed, int paneWidth, int paneHeight) {
  if (!letterboxed) return RECT{0, 0, paneWidth, paneHeight};
  // The smaller ratio makes the whole picture fit. A 240 x 120 pane gives min(1.5, 1.0) = 1.0, so
  // the 160 x 120 picture lands at left 40 and right 200, full height.
  const double scale = std::min(static_cast<double>(paneWidth) / kPictureWidth,
                                static_cast<double>(paneHeight) / kPictureHeight);
  const int w = static_cast<int>(kPictureWidth * scale);
  const int h = static_cast<int>(kPictureHeight * scale);
  const int left = (paneWidth - w) / 2;
  const int top = (paneHeight - h) / 2;
  return RECT{left, top, left + w, top + h};
}

}  // namespace

std::vector<Served> MakePictures() {
  // Left and right halves in two colours (B, G, R); flat areas keep the codec's error small.
  const std::uint8_t colours[kPanes][2][3] = {
      {{0, 0, 220}, {0, 220, 0}}, {{220, 0, 0}, {0, 220, 220}}, {{220, 0, 220}, {40, 40, 40}}, {{0, 140, 255}, {255, 255, 0}}};
  std::vector<Served> pictures;
  for (int i = 0; i < kPanes; ++i) {
    Served served;
    served.target = "/camera" + std::to_string(i + 1) + ".jpg";
    served.jpeg = mux_test::EncodeJpeg(kPictureWidth, kPictureHeight, mux_test::Layout::Colour420,
                                       [&](int x, int, std::uint8_t* p) {
                                         // The colours change at x = 80, a multiple of the
                                         // 16-pixel blocks that 4:2:0 JPEG works in, so no block
                                         // mixes the two.
                                         const std::uint8_t* c = colours[i][x < kPictureWidth / 2 ? 0 : 1];
                                         p[0] = c[0];
                                         p[1] = c[1];
                                         p[2] = c[2];
                                       });
    served.bgr = DecodeWithOracle(served.jpeg);
    pictures.push_back(std::move(served));
  }
  return pictures;
}

IMultiplexer& Multiplexer() { return mux_test::SharedMultiplexer(); }

void RemoveComponentRegistry() {
  const char* registry = std::getenv("ROVOVEZ_REGISTRY_FILE");
  if (registry == nullptr) return;
  // The name check guards the recursive delete: a variable that points at a registry elsewhere
  // leaves that folder alone.
  const std::filesystem::path folder = std::filesystem::path(registry).parent_path();
  // Only the scratch folder the component set-up made for itself.
  if (folder.filename().string().rfind("multiplexer-test-", 0) != 0) return;
  // With an error code, remove_all reports a failure instead of throwing; a folder that cannot be
  // removed is simply left behind.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

PaneForm::PaneForm(IMultiplexer& multiplexer, const rovovez::test::CameraServer& camera,
                   const std::vector<Served>& pictures)
    : Form(QStringLiteral("Main")),
      Pane([this] {
        auto pane = std::make_unique<forms::PictureBox>(*this, QStringLiteral("Pane"));
        pane->SetBorderStyle(0);
        // Black differs from the white bars, so a letterboxed pane that was never painted scores 0
        // in PaneMatch instead of passing for its bars.
        pane->SetBackColor(forms::RGB(0, 0, 0));
        return pane;
      }),
      multiplexer_(multiplexer) {
  SetCaption(QStringLiteral("Panes"));
  SetBorderStyle(forms::kBorderFixedSingle);
  // As the viewer's panes do: a repaint of a pane asks the multiplexer for the slot's current
  // picture, without a fetch.
  Pane.Wire = [this](forms::PictureBox& pane, forms::Integer index) {
    // The slot is looked up at each paint, not captured here, because CreateFeed fills slots_ only
    // further down.
    pane.Paint = [this, index] { multiplexer_.ForceRefresh(slots_[static_cast<std::size_t>(index)]); };
  };
  for (forms::Integer i = 0; i < kPanes; ++i) Pane.LoadDesign(i);
  // The panes get their size before their window handles are passed to CreateFeed.
  LayoutPanes(240, 120);
  for (int i = 0; i < kPanes; ++i) {
    mux_test::Url source(camera.Url(pictures[static_cast<std::size_t>(i)].target));
    multiplexer_.CreateFeed(&source, &slots_[static_cast<std::size_t>(i)], static_cast<LONG>(Pane(i).hWnd()), 20, 0);
    multiplexer_.SetMaintainAspectRatio(slots_[static_cast<std::size_t>(i)], Letterboxed(i) ? -1 : 0);
  }
  TidyTimer.Tick = [this] { TidyTimer_Tick(); };
  TidyTimer.SetInterval(100);
}

PaneForm::~PaneForm() {
  // The timer stops first, so that no tick asks about slots being deleted. The feeds then end
  // before the panes they paint into, which as members are destroyed after this body. Shutdown
  // acts on the whole shared multiplexer, so other feeds in it would end too.
  TidyTimer.SetEnabled(forms::False);
  for (SHORT slot : slots_) multiplexer_.DeleteFeed(slot);
  multiplexer_.Shutdown();
}

void PaneForm::TidyTimer_Tick() {
  multiplexer_.Tidy();
  // Counted afresh on each tick, since adding to the previous total would count the same feed
  // again and AllGrabbed needs exactly kPanes.
  grabbed_ = 0;
  for (SHORT slot : slots_) {
    LONG done = 0;
    multiplexer_.get_GrabDone(slot, &done);
    grabbed_ += done != 0;
  }
}

void PaneForm::PauseFeeds() {
  for (SHORT slot : slots_) multiplexer_.SetFeedPaused(slot, -1);
}

void PaneForm::LayoutPanes(int width, int height) {
  const forms::Single w = forms::PixelsToTwipsX(width);
  const forms::Single h = forms::PixelsToTwipsY(height);
  // Index 0 and 1 form the top row, 2 and 3 the bottom one: index 3 gives column 3 % 2 = 1 and row
  // 3 / 2 = 1.
  for (forms::Integer i = 0; i < kPanes; ++i) Pane(i).Move((i % 2) * w, (i / 2) * h, w, h);
  SetScaleWidth(2 * w);
  SetScaleHeight(2 * h);
}

// The pane's geometry is relative to the form, so `shown` has to start at the client area's top
// left corner and cover the whole pane.
double PaneMatch(const PaneForm& form, int index, const QImage& shown, const Served& picture, int tolerance) {
  const QRect place = form.Pane(static_cast<forms::Integer>(index)).Widget()->geometry();
  const RECT area = PictureArea(PaneForm::Letterboxed(index), place.width(), place.height());
  const mux_test::Pane expected =
      mux_test::ExpectedPane(place.width(), place.height(), picture.bgr.data(), kPictureWidth, kPictureHeight, area);
  // Outside the picture the pane shows white bars.
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      // Bars get no tolerance: a single pixel that is not pure white makes the whole result 0. The
      // mask drops alpha. A stretched pane has no pixel outside the area, so this never applies
      // there.
      if (!inside && (shown.pixel(place.x() + x, place.y() + y) & 0xFFFFFF) != 0xFFFFFF) return 0.0;
    }
  }
  long matching = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const QRgb a = shown.pixel(place.x() + x, place.y() + y);
      const std::uint32_t b = expected.At(x, y);
      // Each channel has to be within tolerance by itself; a large error in one is not averaged
      // away by the others.
      const bool close = std::abs(qRed(a) - static_cast<int>((b >> 16) & 0xFF)) <= tolerance &&
                         std::abs(qGreen(a) - static_cast<int>((b >> 8) & 0xFF)) <= tolerance &&
                         std::abs(qBlue(a) - static_cast<int>(b & 0xFF)) <= tolerance;
      matching += close;
    }
  }
  // The share is taken over the whole pane, bars included: at 240 x 120 that is 28800 pixels, of
  // which a letterboxed picture covers 19200.
  return static_cast<double>(matching) / (static_cast<double>(expected.width) * expected.height);
}

}  // namespace pane_test
