#include "platform/kernel/pending_io.h"

#include <mutex>
#include <unordered_map>

#include "platform/kernel/kernel.h"

namespace kernel {
namespace {

// The innermost pending call of every thread that waits in one. Its lock is held while a call is
// woken, so a call never goes away under the thread that wakes it.
struct PendingCalls {
    std::mutex lock;
    std::unordered_map<DWORD, PendingIo*> innermost;
};

PendingCalls& Calls() {
    static PendingCalls* calls = new PendingCalls;  // never destroyed: workers may outlive main
    return *calls;
}

}  // namespace

PendingIo::PendingIo(std::function<void()> wake) : thread_(GetCurrentThreadId()), wake_(std::move(wake)) {
    PendingCalls& calls = Calls();
    std::lock_guard guard(calls.lock);
    PendingIo*& innermost = calls.innermost[thread_];
    outer_ = innermost;
    innermost = this;
}

PendingIo::~PendingIo() {
    PendingCalls& calls = Calls();
    std::lock_guard guard(calls.lock);
    if (outer_ != nullptr) {
        calls.innermost[thread_] = outer_;
    } else {
        calls.innermost.erase(thread_);
    }
}

bool CancelPendingIo(DWORD thread) {
    PendingCalls& calls = Calls();
    std::lock_guard guard(calls.lock);
    const auto found = calls.innermost.find(thread);
    if (found == calls.innermost.end()) return false;
    PendingIo& call = *found->second;
    call.cancelled_.store(true, std::memory_order_release);
    if (call.wake_) call.wake_();
    return true;
}

}  // namespace kernel
