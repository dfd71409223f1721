// The instruction sets that this processor runs and the operating system keeps the registers of,
// as the C library found them when the process started (it reads cpuid once, for its own string
// and memory functions). libgcc's __builtin_cpu_supports is not used: each library that calls it
// carries a constructor that reads every cpuid leaf again at load, and on a virtual machine each
// cpuid is a trip to the hypervisor.
#pragma once

// The C library's header spells bool as C's _Bool, which GCC takes in C++ and clang does not.
#ifdef __clang__
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

namespace primitives {

inline bool ProcessorRunsSse2() { return CPU_FEATURE_ACTIVE(SSE2); }
inline bool ProcessorRunsSsse3() { return CPU_FEATURE_ACTIVE(SSSE3); }
inline bool ProcessorRunsAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }

}  // namespace primitives
