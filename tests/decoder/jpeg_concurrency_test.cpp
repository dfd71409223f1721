// Feed slots decode on their own threads with decoders of their own over one shared binding.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"

namespace {

using fixtures::Coding;
using fixtures::Colour;

TEST(ConcurrentDecoders, GiveWhatOneDecoderGives) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const std::vector<std::vector<std::uint8_t>> pictures = {
      fixtures::Encode({"", 96, 64, Colour::YCbCr, 2, 2}),
      fixtures::Encode({"", 80, 48, Colour::YCbCr, 2, 1, Coding::Progressive}),
      fixtures::Encode({"", 64, 40, Colour::Grey, 1, 1, Coding::Baseline, 2}),
      fixtures::Encode({"", 48, 32, Colour::Ycck, 2, 2}),
  };
  std::vector<std::vector<std::uint8_t>> expected;
  // The expected pixels are made one after another before any thread starts, so they cannot suffer
  // from interference.
  for (const auto& jpeg : pictures) {
    expected.push_back(DecodePicture(jpeg).pixels);
  }

  constexpr int kRounds = 25;
  // Each thread writes only its own element and the vector is never resized, so no lock is needed.
  std::vector<int> mismatches(pictures.size(), 0);
  std::vector<std::thread> workers;
  for (std::size_t slot = 0; slot < pictures.size(); ++slot) {
    // slot is copied because the loop goes on changing it; what is captured by reference lives
    // until the joins.
    workers.emplace_back([&, slot] {
      const ExactCopy bytes(pictures[slot]);
      // One decoder and picture serve all 25 rounds, so leftovers from an earlier round would show
      // as a mismatch.
      JpegDecoder decoder(Primitives());
      JpegPicture picture;
      for (int round = 0; round < kRounds; ++round) {
        const bool decoded = DecodeJpegPicture(decoder, bytes.data.get(), bytes.size, picture) == JpegOk;
        // A failed decode counts as a mismatch too.
        mismatches[slot] += decoded && picture.pixels == expected[slot] ? 0 : 1;
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (std::size_t slot = 0; slot < pictures.size(); ++slot) {
    EXPECT_EQ(mismatches[slot], 0) << "picture " << slot;
  }
}

}  // namespace
