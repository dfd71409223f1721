// What a sequential decode allocates: one MCU row of planes and fixed buffers, whatever the
// picture's height. Counts every operator new of the process (the decoder allocates only so).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocations{0};

}  // namespace

// The replacements pair malloc with free; GCC, which sees only the new and free sides once it
// inlines them, would take that for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (counting.load()) {
    allocatedBytes += size;
    ++allocations;
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using fixtures::Coding;
using fixtures::Colour;

constexpr std::size_t kFixedBytes = 32 * 1024;

struct Allocated {
  std::size_t bytes;
  std::size_t count;
};

// The second decode into the same picture, so that the pixel buffer is already there.
Allocated AllocatedByDecoding(const std::vector<std::uint8_t>& jpeg) {
  const ExactCopy bytes(jpeg);
  JpegDecoder decoder(Primitives());
  JpegPicture picture;
  EXPECT_EQ(DecodeJpegPicture(decoder, bytes.data.get(), bytes.size, picture), JpegOk);
  allocatedBytes = 0;
  allocations = 0;
  counting = true;
  EXPECT_EQ(DecodeJpegPicture(decoder, bytes.data.get(), bytes.size, picture), JpegOk);
  counting = false;
  return {allocatedBytes.load(), allocations.load()};
}

TEST(SequentialMemory, DoesNotGrowWithThePictureHeight) {
  ASSERT_EQ(Primitives().Stage(), 0);
  for (const auto& [h, v] : {std::pair{2, 2}, std::pair{2, 1}, std::pair{1, 1}}) {
    const Allocated low = AllocatedByDecoding(fixtures::Encode({"", 640, 16, Colour::YCbCr, h, v}));
    const Allocated high = AllocatedByDecoding(fixtures::Encode({"", 640, 960, Colour::YCbCr, h, v}));
    EXPECT_EQ(high.bytes, low.bytes) << h << "x" << v;
    EXPECT_EQ(high.count, low.count) << h << "x" << v;
    // Three components, each with a decoded and a full-resolution plane of one MCU row of at
    // most 16 rows (plus border), and three saved rows; the tables, with the primitives' decoding
    // tables and state, are fixed and small.
    const std::size_t planes = 3 * (642 * 18 + 640 * 16 + 3 * 640);
    EXPECT_LE(low.bytes, planes + kFixedBytes) << h << "x" << v;
  }
}

// The coefficients of the whole picture, once; the rebuild goes through planes of one MCU row as
// a sequential picture does.
TEST(ProgressiveMemory, KeepsTheWholePictureOnlyAsCoefficients) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const Allocated progressive =
      AllocatedByDecoding(fixtures::Encode({"", 640, 480, Colour::YCbCr, 2, 2, Coding::Progressive}));
  const std::size_t store = 40 * 30 * 2560;  // 2560 bytes for each 16 x 16 MCU
  EXPECT_GE(progressive.bytes, store);
  // Progressive streams define their Huffman tables anew before most scans.
  EXPECT_LE(progressive.bytes, store + 3 * (642 * 18 + 640 * 16 + 3 * 640) + 4 * kFixedBytes);
}

}  // namespace
