/*
 * Picks the kernel set to run from what the processor offers and what the environment asks for,
 * and publishes it through one atomic pointer. The pointer is filled during static initialisation
 * and changed here only by a successful useSimdLevel, which never stores null.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/primitives/kernels.h"
#include "platform/primitives/processor_features.h"
#include "platform/primitives/simd_choice.h"

namespace primitives {

extern const JpegKernels kPortableKernels;
extern const JpegKernels kSse2Kernels;
extern const JpegKernels kAvx2Kernels;

namespace {

SimdLevel processorSimdLevel() {
  if (ProcessorRunsAvx2()) return SimdLevel::kAvx2;
  if (ProcessorRunsSse2()) return SimdLevel::kSse2;
  return SimdLevel::kPortable;
}

SimdLevel requestedSimdLevel() {
  const char* name = std::getenv("ROVOVEZ_SIMD");
  // Unset means no limit, as does an unrecognised name below: the top level is returned, and
  // selectedSimdLevel lowers it to what the processor runs.
  if (name == nullptr) return SimdLevel::kAvx2;
  if (std::strcmp(name, "portable") == 0) return SimdLevel::kPortable;
  if (std::strcmp(name, "sse2") == 0) return SimdLevel::kSse2;
  return SimdLevel::kAvx2;
}

}  // namespace

const JpegKernels* kernelsFor(SimdLevel level) {
  // Relies on the enumerators rising with capability, so a processor that runs one level is taken
  // to run those below it.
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

std::atomic<const JpegKernels*> activeKernelSet{kernelsFor(selectedSimdLevel())};

bool useSimdLevel(SimdLevel level) {
  const JpegKernels* kernels = kernelsFor(level);
  if (kernels == nullptr) return false;
  // Relaxed order is enough because the tables are constants: a reader needs only the pointer
  // itself.
  activeKernelSet.store(kernels, std::memory_order_relaxed);
  return true;
}

}  // namespace primitives

int RovovezPrimitivesUseSimdLevel(int level) {
  using primitives::SimdLevel;
  if (level < static_cast<int>(SimdLevel::kPortable) || level > static_cast<int>(SimdLevel::kAvx2)) return -1;
  return primitives::useSimdLevel(static_cast<SimdLevel>(level)) ? 0 : -1;
}
