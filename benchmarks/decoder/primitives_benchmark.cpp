// The primitives on their own, one 1920 x 1080 picture's worth of work per iteration (4:2:0:
// 48,600 blocks, 1080 chroma rows doubled, 2,073,600 pixels converted), for profiling each
// path; ROVOVEZ_SIMD=portable|sse2 forces a path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/primitives/ipp_jpeg.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void BM_InverseDct(benchmark::State& state) {
  std::mt19937 random(3);
  std::vector<Ipp16s> blocks(64 * 256);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Sparse, like quantised blocks: a DC value and a few low frequencies.
    const int k = static_cast<int>(i % 64);
    blocks[i] = (k < 3 || k == 8 || k == 9) ? static_cast<Ipp16s>(std::uniform_int_distribution(-60, 60)(random)) : 0;
  }
  std::vector<Ipp16u> quant(64, 6);
  std::vector<Ipp8u> plane(16 * 8);
  const int blockCount = kWidth * kHeight * 3 / 2 / 64;
  for (auto _ : state) {
    for (int b = 0; b < blockCount; ++b) {
      ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(&blocks[64 * (b % 256)], plane.data() + 8 * (b & 1), 16, quant.data());
    }
    benchmark::DoNotOptimize(plane.data());
  }
}
BENCHMARK(BM_InverseDct)->Unit(benchmark::kMicrosecond);

void BM_UpsampleH2V2(benchmark::State& state) {
  const int step = kWidth / 2 + 2;
  std::vector<Ipp8u> source(step * (kHeight / 2 + 2), 100);
  std::vector<Ipp8u> out(kWidth * kHeight);
  for (auto _ : state) {
    ippiSampleUpH2V2_JPEG_8u_C1R(source.data() + step + 1, step, {kWidth / 2, kHeight / 2}, out.data(), kWidth,
                                 {kWidth, kHeight});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UpsampleH2V2)->Unit(benchmark::kMicrosecond);

void BM_YCbCrToBgr(benchmark::State& state) {
  std::vector<Ipp8u> y(kWidth * kHeight, 90), cb(kWidth * kHeight, 120), cr(kWidth * kHeight, 140);
  std::vector<Ipp8u> bgr(kWidth * kHeight * 3);
  const Ipp8u* const planes[3] = {y.data(), cb.data(), cr.data()};
  for (auto _ : state) {
    ippiYCbCrToBGR_JPEG_8u_P3C3R(planes, kWidth, bgr.data(), kWidth * 3, {kWidth, kHeight});
    benchmark::DoNotOptimize(bgr.data());
  }
}
BENCHMARK(BM_YCbCrToBgr)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
