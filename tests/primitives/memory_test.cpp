// The plain helpers: alignment, allocation, fills and the plane copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/primitives/ipp_jpeg.h"

namespace {

TEST(AlignPtr, ReturnsTheFirstMultipleAtOrAboveTheAddress) {
  // With the buffer on a 64-byte boundary, rounding an offset gives the same answer as rounding
  // the address, for alignments up to 64. Offset 33 at alignment 32 must come back as offset 64.
  // The rows with alignment 0, 24 and -32 expect the pointer unchanged, since none of these is a
  // positive power of two.
  alignas(64) static char buffer[256];
  const struct {
    int offset, alignment, expectedOffset;
  } cases[] = {{0, 32, 0}, {1, 32, 32}, {31, 32, 32}, {32, 32, 32}, {33, 32, 64}, {5, 16, 16},
               {5, 1, 5},  {5, 0, 5},   {5, 24, 5},   {5, -32, 5},  {63, 64, 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(ippAlignPtr(buffer + c.offset, c.alignment), buffer + c.expectedOffset)
        << c.offset << " to " << c.alignment;
  }
}

TEST(Malloc, GivesAlignedWritableMemoryAndRefusesEmptySizes) {
  for (int length : {1, 63, 64, 1000, 1 << 20}) {
    auto* p = static_cast<Ipp8u*>(ippMalloc(length));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    // Touching both ends shows that the whole length is writable; at length 1 both writes hit the
    // same byte.
    p[0] = 1;
    p[length - 1] = 2;
    ippFree(p);
  }
  EXPECT_EQ(ippMalloc(0), nullptr);
  EXPECT_EQ(ippMalloc(-5), nullptr);
  // There is nothing to compare here: the step passes if freeing null simply returns.
  ippFree(nullptr);
}

TEST(SignalCopies, ZeroAndCopyExactlyTheLength) {
  std::vector<Ipp8u> data(10, 7);
  ASSERT_EQ(ippsZero_8u(data.data() + 2, 5), ippStsNoErr);
  EXPECT_EQ(data, (std::vector<Ipp8u>{7, 7, 0, 0, 0, 0, 0, 7, 7, 7}));
  const std::vector<Ipp8u> source = {1, 2, 3, 4};
  ASSERT_EQ(ippsCopy_8u(source.data(), data.data() + 1, 4), ippStsNoErr);
  // The copy covers indices 1 to 4, so the zeros at 5 and 6 are left from the call above and the
  // two calls must stay in this order.
  EXPECT_EQ(data, (std::vector<Ipp8u>{7, 1, 2, 3, 4, 0, 0, 7, 7, 7}));
  EXPECT_EQ(ippsZero_8u(nullptr, 4), ippStsNullPtrErr);
  EXPECT_EQ(ippsZero_8u(data.data(), 0), ippStsSizeErr);
  EXPECT_EQ(ippsCopy_8u(source.data(), data.data(), -1), ippStsSizeErr);
}

// Planes of 37 x 3 samples (wide enough for the vector paths) in rows of 40; each plane's
// samples differ.
struct Planes {
  static constexpr int kWidth = 37;
  static constexpr int kStep = 40;
  std::vector<std::vector<Ipp8u>> planes;
  explicit Planes(int count) : planes(count, std::vector<Ipp8u>(kStep * 3)) {
    // Sample i of plane c is (53c + i) mod 256, so a swapped plane shows at any position. Plane 3
    // starts at 159 and wraps to 0 after 97 samples.
    for (int c = 0; c < count; ++c) std::iota(planes[c].begin(), planes[c].end(), static_cast<Ipp8u>(c * 53));
  }
  const Ipp8u* at(int c) const { return planes[c].data(); }
};

TEST(ImageCopies, InterleavePlanesInTheOrderGivenAndLeaveTheRestOfTheStep) {
  const IppiSize roi{Planes::kWidth, 3};
  const Planes source(4);
  for (int channels : {1, 3, 4}) {
    const int dstStep = Planes::kWidth * channels + 3;
    std::vector<Ipp8u> dst(dstStep * 3, 0xEE);
    // Reversed order for three planes (RGB into BGR), natural order otherwise.
    const Ipp8u* const reversed[3] = {source.at(2), source.at(1), source.at(0)};
    const Ipp8u* const four[4] = {source.at(0), source.at(1), source.at(2), source.at(3)};
    // Starting from an error makes a channel count without a matching call below fail the
    // assertion.
    IppStatus status = ippStsErr;
    if (channels == 1) status = ippiCopy_8u_C1R(source.at(0), Planes::kStep, dst.data(), dstStep, roi);
    if (channels == 3) status = ippiCopy_8u_P3C3R(reversed, Planes::kStep, dst.data(), dstStep, roi);
    if (channels == 4) status = ippiCopy_8u_P4C4R(four, Planes::kStep, dst.data(), dstStep, roi);
    ASSERT_EQ(status, ippStsNoErr) << channels;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < Planes::kWidth; ++x) {
        for (int c = 0; c < channels; ++c) {
          // With three channels, byte 0 of a pixel comes from plane 2 and byte 2 from plane 0.
          const int plane = channels == 3 ? 2 - c : c;
          EXPECT_EQ(dst[y * dstStep + x * channels + c], source.at(plane)[y * Planes::kStep + x])
              << channels << " channels at " << x << "," << y << " channel " << c;
        }
      }
      for (int spare = Planes::kWidth * channels; spare < dstStep; ++spare) EXPECT_EQ(dst[y * dstStep + spare], 0xEE);
    }
  }
}

TEST(ImageCopies, RefuseBadArguments) {
  const Planes source(3);
  std::vector<Ipp8u> dst(64);
  const Ipp8u* const withNull[3] = {source.at(0), nullptr, source.at(2)};
  // The step of 24 has room for five 3-byte pixels, so the null plane is the only fault in this
  // call.
  EXPECT_EQ(ippiCopy_8u_P3C3R(withNull, Planes::kStep, dst.data(), 24, {5, 1}), ippStsNullPtrErr);
  EXPECT_EQ(ippiCopy_8u_C1R(source.at(0), Planes::kStep, dst.data(), 8, {0, 1}), ippStsSizeErr);
  // Five one-byte samples do not fit a step of 4.
  EXPECT_EQ(ippiCopy_8u_C1R(source.at(0), Planes::kStep, dst.data(), 4, {5, 1}), ippStsStepErr);
}

}  // namespace
