// Choosing the instruction-set path from outside, for a process that runs one picture over every
// path: the fuzz target and the tests. The libraries that hold kernels (libippi20.so and
// libippj20.so) each export this function for their own kernels; look it up in each of them.
#pragma once

extern "C" {

// 0 portable, 1 SSE2, 2 AVX2. Returns 0 when that path is now in use, -1 when this processor
// cannot run it or the level is unknown (the path in use stays).
__attribute__((visibility("default"))) int RovovezPrimitivesUseSimdLevel(int level);

}  // extern "C"
