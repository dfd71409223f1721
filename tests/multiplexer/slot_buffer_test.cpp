// What a pane shows when a picture fails to decode after the slot has already given its buffer
// the new picture's size: the rows the decoder never wrote must not show whatever the memory held.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"

namespace {

using namespace mux_test;

constexpr std::uint32_t kBlack = 0xFF000000u;

// The bytes up to the end of the first scan's header: the header reads well, the scan has no data,
// so the decoder writes no row.
std::string CutBeforeTheFirstScansData(const std::string& jpeg) {
  for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDA) {
      const std::size_t length = static_cast<unsigned char>(jpeg[i + 2]) * 256u + static_cast<unsigned char>(jpeg[i + 3]);
      return jpeg.substr(0, i + 2 + length);
    }
  }
  return {};
}

// A feed at interval 0 into a 32 x 32 pane that already shows a mid-grey picture.
class SlotBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_.SetPicture(EncodeJpeg(16, 16, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0x60; }, 100));
    Url url(camera_.Url("/image.jpg"));
    SHORT slot = -1;
    ASSERT_EQ(mux_.CreateFeed(&url, &slot, static_cast<LONG>(pane_), 0, 0), S_OK);
    ASSERT_TRUE(TidyUntil(mux_, [&] { return ShowsGrey(); })) << "the first picture shows";
  }
  void TearDown() override {
    EXPECT_EQ(mux_.Shutdown(), S_OK);
    DestroyPaintSurface(pane_);
  }

  bool ShowsGrey() const { return (ReadPane(pane_).At(16, 16) & 0xFFu) - 0x5Fu <= 2u; }
  // Serves `picture` from now on and waits until the slot has fetched it a few times.
  void Serve(const std::string& picture) {
    const int requests = camera_.RequestCount();
    camera_.SetPicture(picture);
    ASSERT_TRUE(TidyUntil(mux_, [&] { return camera_.RequestCount() > requests + 3; }));
  }

  IMultiplexer& mux_ = SharedMultiplexer();
  rovovez::test::CameraServer camera_;
  const HWND pane_ = CreatePaintSurface(32, 32);
};

TEST_F(SlotBufferTest, RowsAFailedDecodeNeverWroteShowNoLeftOverMemory) {
  // Freshly taken heap memory that is not cleared reads as 0xEE while this lives, so that anything
  // the slot paints without having written it shows as light grey instead of by chance as black.
  struct PerturbedHeap {
    PerturbedHeap() { mallopt(M_PERTURB, 0x11); }
    ~PerturbedHeap() { mallopt(M_PERTURB, 0); }
  } perturbed;

  // A picture of another size whose data breaks off: the buffer takes the new size, the decode fails,
  // and the slot keeps its buffer because a picture was decoded before.
  const std::string broken =
      CutBeforeTheFirstScansData(EncodeJpeg(48, 40, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0xFF; }, 100));
  ASSERT_FALSE(broken.empty());
  Serve(broken);
  EXPECT_TRUE(TidyUntil(mux_, [&] {
    const Pane shown = ReadPane(pane_);
    for (const std::uint32_t pixel : shown.pixels) {
      if (pixel != kBlack) return false;
    }
    return true;
  })) << "the unwritten rows of the resized buffer start black; the pane shows " << std::hex
      << ReadPane(pane_).At(16, 16);
}

// A frame header that claims more pixels than a camera sends is refused before any buffer takes its
// size: the pane keeps the last picture.
TEST_F(SlotBufferTest, AHeaderClaimingAHugePictureIsRefusedAndTheLastPictureStays) {
  std::string huge = EncodeJpeg(16, 16, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0xFF; }, 100);
  const std::size_t frame = huge.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  for (const std::size_t at : {frame + 5, frame + 7}) {  // height, then width: 7000 each
    huge[at] = static_cast<char>(7000 >> 8);
    huge[at + 1] = static_cast<char>(7000 & 0xFF);
  }
  Serve(huge);
  EXPECT_TRUE(ShowsGrey()) << "the pane shows " << std::hex << ReadPane(pane_).At(16, 16);
}

// A picture of the same size whose data breaks off but that EOI closes, as a proxy may pass one on,
// is a failed picture: the pane keeps the last one instead of what the missing data would leave.
TEST_F(SlotBufferTest, APictureClosedBeforeItsDataCameKeepsTheLastPicture) {
  const std::string cut =
      CutBeforeTheFirstScansData(EncodeJpeg(16, 16, Layout::Grey, [](int, int, std::uint8_t* p) { *p = 0xFF; }, 100));
  ASSERT_FALSE(cut.empty());
  Serve(cut + "\xFF\xD9");
  EXPECT_TRUE(ShowsGrey()) << "the pane shows " << std::hex << ReadPane(pane_).At(16, 16);
}

}  // namespace
