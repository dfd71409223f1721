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

// A decode into the same picture, so that the pixel buffer is already there: the second one
// with the same decoder by default, or the first one with a decoder of its own.
Allocated AllocatedByDecoding(const std::vector<std::uint8_t>& jpeg, bool freshDecoder = false) {
  const ExactCopy bytes(jpeg);
  JpegDecoder used(Primitives());
  JpegDecoder fresh(Primitives());
  JpegPicture picture;
  EXPECT_EQ(DecodeJpegPicture(used, bytes.data.get(), bytes.size, picture), JpegOk);
  allocatedBytes = 0;
  allocations = 0;
  counting = true;
  EXPECT_EQ(DecodeJpegPicture(freshDecoder ? fresh : used, bytes.data.get(), bytes.size, picture), JpegOk);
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
// a sequential picture does. The next picture of the same size finds the store of the one before.
TEST(ProgressiveMemory, KeepsTheWholePictureOnlyAsCoefficients) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const std::vector<std::uint8_t> jpeg = fixtures::Encode({"", 640, 480, Colour::YCbCr, 2, 2, Coding::Progressive});
  const Allocated first = AllocatedByDecoding(jpeg, true);
  const Allocated next = AllocatedByDecoding(jpeg);
  const std::size_t store = 40 * 30 * 2560;  // 2560 bytes for each 16 x 16 MCU
  // Progressive streams define their Huffman tables anew before most scans.
  const std::size_t planesAndTables = 3 * (642 * 18 + 640 * 16 + 3 * 640) + 4 * kFixedBytes;
  EXPECT_GE(first.bytes, store);
  EXPECT_LE(first.bytes, store + planesAndTables);
  EXPECT_LE(next.bytes, planesAndTables);
}

// A much smaller picture after a large one does not keep the large store held: it takes a store
// of its own size.
TEST(ProgressiveMemory, ASmallPictureAfterALargeOneTakesAStoreOfItsSize) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const ExactCopy large(fixtures::Encode({"", 640, 480, Colour::YCbCr, 2, 2, Coding::Progressive}));
  const ExactCopy small(fixtures::Encode({"", 160, 128, Colour::YCbCr, 2, 2, Coding::Progressive}));
  JpegDecoder decoder(Primitives());
  JpegPicture picture;
  ASSERT_EQ(DecodeJpegPicture(decoder, large.data.get(), large.size, picture), JpegOk);
  allocatedBytes = 0;
  counting = true;
  EXPECT_EQ(DecodeJpegPicture(decoder, small.data.get(), small.size, picture), JpegOk);
  counting = false;
  const std::size_t smallStore = 10 * 8 * 2560;
  EXPECT_GE(allocatedBytes.load(), smallStore);
  EXPECT_LT(allocatedBytes.load(), 40 * 30 * 2560 / 2);
}

}  // namespace
