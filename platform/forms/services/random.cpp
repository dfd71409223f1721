#include "platform/forms/services/random.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <random>

namespace forms {
namespace {

struct Generator {
  std::mutex lock;
  std::mt19937 engine{std::mt19937::default_seed};
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

}  // namespace

double SecondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t wholeSeconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&wholeSeconds, &local);
  const double sinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const auto fraction = duration_cast<microseconds>(now.time_since_epoch()) % std::chrono::seconds(1);
  return sinceMidnight + static_cast<double>(fraction.count()) / 1e6;
}

void Randomize() { Randomize(SecondsSinceMidnight()); }

void Randomize(double seed) {
  // Every bit of the seed counts, so that two seeds a microsecond apart give different sequences.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(seed);
  std::seed_seq sequence{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  Generator& generator = TheGenerator();
  std::lock_guard guard(generator.lock);
  generator.engine.seed(sequence);
}

float Rnd() {
  Generator& generator = TheGenerator();
  std::lock_guard guard(generator.lock);
  // 24 random bits fill a float's mantissa exactly, so the result is never rounded up to 1.
  const std::uint32_t bits = generator.engine() >> 8;
  return static_cast<float>(bits) * (1.0f / 16777216.0f);
}

}  // namespace forms
