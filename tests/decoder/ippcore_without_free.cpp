// libippcore.so as it would be with ippFree missing: the binding must report step 29.
#include <cstdint>
#include <cstdlib>

extern "C" {

__attribute__((visibility("default"))) void* ippAlignPtr(void* pointer, int alignBytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto alignment = static_cast<std::uintptr_t>(alignBytes);
  return reinterpret_cast<void*>((address + alignment - 1) / alignment * alignment);
}

__attribute__((visibility("default"))) void* ippMalloc(int length) {
  return std::malloc(static_cast<std::size_t>(length));
}

}  // extern "C"
