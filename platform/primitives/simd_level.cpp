#include <cstdlib>
#include <cstring>

#include "platform/primitives/kernels.h"

namespace primitives {

extern const JpegKernels kPortableKernels;
extern const JpegKernels kSse2Kernels;
extern const JpegKernels kAvx2Kernels;

namespace {

SimdLevel processorSimdLevel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
  if (__builtin_cpu_supports("sse2")) return SimdLevel::kSse2;
  return SimdLevel::kPortable;
}

SimdLevel requestedSimdLevel() {
  const char* name = std::getenv("ROVOVEZ_SIMD");
  if (name == nullptr) return SimdLevel::kAvx2;
  if (std::strcmp(name, "portable") == 0) return SimdLevel::kPortable;
  if (std::strcmp(name, "sse2") == 0) return SimdLevel::kSse2;
  return SimdLevel::kAvx2;
}

}  // namespace

const JpegKernels* kernelsFor(SimdLevel level) {
  if (static_cast<int>(level) > static_cast<int>(processorSimdLevel())) return nullptr;
  switch (level) {
    case SimdLevel::kPortable:
      return &kPortableKernels;
    case SimdLevel::kSse2:
      return &kSse2Kernels;
    case SimdLevel::kAvx2:
      return &kAvx2Kernels;
  }
  return nullptr;
}

SimdLevel selectedSimdLevel() {
  const SimdLevel available = processorSimdLevel();
  const SimdLevel requested = requestedSimdLevel();
  return static_cast<int>(requested) < static_cast<int>(available) ? requested : available;
}

const JpegKernels& activeKernels() {
  static const JpegKernels* const active = kernelsFor(selectedSimdLevel());
  return *active;
}

}  // namespace primitives
