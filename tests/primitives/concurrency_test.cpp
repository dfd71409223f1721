// The decoder's worker threads call the primitives at the same time on their own data. This
// binary's first calls come from several threads at once, so that the one-time choice of the
// kernels is raced too (ThreadSanitizer builds check it).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/primitives/ipp_jpeg.h"

namespace {

struct Work {
  std::vector<Ipp8u> idct = std::vector<Ipp8u>(64);
  std::vector<Ipp8u> bgr = std::vector<Ipp8u>(3 * 40);
  std::array<Ipp16s, 64> block{};
  IppStatus status = ippStsErr;
};

// A block through every kind of primitive: Huffman decoding, inverse DCT, colour conversion.
Work runOnce(int seed) {
  Work work;
  // One code of length 1 for each table: DC category 2 ("0") and AC symbol 0x01 ("0"), so every
  // AC coefficient is +1 or -1.
  const std::array<Ipp8u, 16> counts = {1};
  std::array<Ipp8u, 256> dcValues{2};
  std::array<Ipp8u, 256> acValues{1};
  IppiDecodeHuffmanSpec* dc = nullptr;
  IppiDecodeHuffmanSpec* ac = nullptr;
  IppiDecodeHuffmanState* state = nullptr;
  ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(counts.data(), dcValues.data(), &dc);
  ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(counts.data(), acValues.data(), &ac);
  ippiDecodeHuffmanStateInitAlloc_JPEG_8u(&state);
  // Each code "0" is followed by its value bits, taken from the seed.
  std::vector<int> bits = {0, seed & 1, (seed >> 1) & 1};
  for (int k = 1; k < 64; ++k) {
    bits.push_back(0);
    bits.push_back((seed >> (k % 9)) & 1);
  }
  while (bits.size() % 8 != 0) bits.push_back(1);
  std::vector<Ipp8u> data;
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    Ipp8u byte = 0;
    for (std::size_t b = i; b < i + 8; ++b) byte = static_cast<Ipp8u>(byte << 1 | bits[b]);
    data.push_back(byte);
    if (byte == 0xFF) data.push_back(0x00);  // stuffed, or it would read as a marker
  }
  int position = 0;
  int marker = 0;
  Ipp16s lastDc = 0;
  work.status = ippiDecodeHuffman8x8_JPEG_1u16s_C1(data.data(), static_cast<int>(data.size()), &position,
                                                   work.block.data(), &lastDc, &marker, dc, ac, state);
  const std::vector<Ipp16u> quant(64, static_cast<Ipp16u>(1 + seed % 5));
  ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(work.block.data(), work.idct.data(), 8, quant.data());
  std::vector<Ipp8u> planes(3 * 40);
  for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<Ipp8u>(seed + i * 7);
  const Ipp8u* const ycc[3] = {planes.data(), planes.data() + 40, planes.data() + 80};
  ippiYCbCrToBGR_JPEG_8u_P3C3R(ycc, 40, work.bgr.data(), 120, {40, 1});
  ippiDecodeHuffmanStateFree_JPEG_8u(state);
  ippiDecodeHuffmanSpecFree_JPEG_8u(ac);
  ippiDecodeHuffmanSpecFree_JPEG_8u(dc);
  return work;
}

TEST(Concurrency, ThreadsOnTheirOwnDataGetWhatOneThreadGets) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::vector<std::vector<Work>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      for (int round = 0; round < kRounds; ++round) results[t].push_back(runOnce(t * kRounds + round));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      const Work expected = runOnce(t * kRounds + round);
      const Work& actual = results[t][round];
      ASSERT_EQ(actual.status, ippStsNoErr);
      EXPECT_EQ(actual.block, expected.block);
      EXPECT_EQ(actual.idct, expected.idct);
      EXPECT_EQ(actual.bgr, expected.bgr);
    }
  }
}

}  // namespace
