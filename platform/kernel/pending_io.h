// Blocking I/O calls that CancelSynchronousIo can end. An I/O layer that waits (the HTTP layer,
// for the network) makes one PendingIo on the waiting thread for as long as the wait lasts, and
// gives it a way to wake the wait from another thread:
//
//   kernel::PendingIo io([multi] { curl_multi_wakeup(multi); });  // wake: callable from any thread
//   while (!done) {
//       if (io.Cancelled()) throw ...;   // the call fails as cancelled
//       ... wait for the network, at most a while ...
//   }
//
// CancelSynchronousIo(thread) marks the thread's innermost pending call cancelled and wakes it;
// a call that begins after it is not affected, as the platform's own cancellation behaves.
#pragma once

#include <atomic>
#include <functional>

#include "platform/base/wintypes.h"

namespace kernel {

class PendingIo {
public:
    explicit PendingIo(std::function<void()> wake);
    ~PendingIo();
    PendingIo(const PendingIo&) = delete;
    PendingIo& operator=(const PendingIo&) = delete;

    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    friend bool CancelPendingIo(DWORD thread);
    DWORD thread_;
    PendingIo* outer_;  // the call this one interrupts on the same thread, if any
    std::function<void()> wake_;
    std::atomic<bool> cancelled_{false};
};

// Cancels and wakes the innermost pending call of the thread; false when it has none.
bool CancelPendingIo(DWORD thread);

}  // namespace kernel
