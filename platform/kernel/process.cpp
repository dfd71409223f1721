#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/kernel.h"

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

void ExitProcess(UINT exitCode) {
    // Buffered output would be lost by _Exit; nothing else of the process is torn down, because
    // other threads may still be running inside it.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}
