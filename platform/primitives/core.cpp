// libippcore.so: pointer alignment and aligned allocation.
#include <cstdint>
#include <cstdlib>

#include "platform/primitives/exported.h"

namespace {
constexpr std::size_t kMallocAlignment = 64;
}

void* ippAlignPtr(void* ptr, int alignBytes) {
  if (alignBytes <= 1 || (alignBytes & (alignBytes - 1)) != 0) return ptr;
  const auto address = reinterpret_cast<std::uintptr_t>(ptr);
  const auto mask = static_cast<std::uintptr_t>(alignBytes) - 1;
  // Move by whole bytes from ptr so that the result keeps ptr's provenance.
  return static_cast<char*>(ptr) + (((address + mask) & ~mask) - address);
}

void* ippMalloc(int length) {
  if (length <= 0) return nullptr;
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t size = (static_cast<std::size_t>(length) + kMallocAlignment - 1) & ~(kMallocAlignment - 1);
  return std::aligned_alloc(kMallocAlignment, size);
}

void ippFree(void* ptr) { std::free(ptr); }
