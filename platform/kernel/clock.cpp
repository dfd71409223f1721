/*
 * Answers the tick, counter and sleep calls from one steady clock, so setting the system time
 * never moves their readings.
 */
#include <chrono>
#include <thread>

#include "platform/kernel/kernel.h"

namespace {
using Clock = std::chrono::steady_clock;
// QueryPerformanceFrequency returns the period's denominator alone, which is ticks per second only
// while the numerator is 1.
static_assert(Clock::period::num == 1, "the performance counter counts whole fractions of a second");
}  // namespace

ULONGLONG GetTickCount64() {
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits: 4294967301 ms reads as 5, so only unsigned differences survive the wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(Clock::now().time_since_epoch().count());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = static_cast<LONGLONG>(Clock::period::den);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // Loops because each sleep_for ends after a day; this call never returns.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
