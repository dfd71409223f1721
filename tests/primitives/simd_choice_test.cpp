// Choosing the instruction-set path from outside: each library that holds kernels answers for its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using UseSimdLevel = int (*)(int);

TEST(SimdChoice, EachKernelLibraryTakesTheLevelsThisProcessorRuns) {
  for (const char* library : {"libippi20.so", "libippj20.so"}) {
    SCOPED_TRACE(library);
    // RTLD_NOW resolves the library's function symbols at load, so an unresolved one fails here,
    // with the reason from dlerror, and not at a later call.
    void* handle = ::dlopen((std::string(ROVOVEZ_PRIMITIVES_FOLDER) + "/" + library).c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto use = reinterpret_cast<UseSimdLevel>(::dlsym(handle, "RovovezPrimitivesUseSimdLevel"));
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use(0), 0) << "the portable path runs everywhere";
    EXPECT_EQ(use(1), 0) << "every x86-64 processor has SSE2";
    // A return of 0 means the level was accepted and -1 that it was refused, so the expected
    // answer for level 2 depends on the processor running the test.
    EXPECT_EQ(use(2), __builtin_cpu_supports("avx2") ? 0 : -1);
    EXPECT_EQ(use(3), -1);
    EXPECT_EQ(use(-1), -1);
    ::dlclose(handle);
  }
}

}  // namespace
