// Kernel objects behind the handle table (internal to the kernel stand-in).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/kernel.h"

namespace kernel {

// Something a thread can wait for. Each object has its own lock so that waits on different
// objects never contend.
class WaitableObject {
public:
    virtual ~WaitableObject() = default;
    // WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT.
    DWORD Wait(DWORD milliseconds);
    std::string name;  // empty for unnamed objects

protected:
    // Called with lock_ held: whether the calling thread may proceed, and if so take the object.
    virtual bool TryAcquire(DWORD& result) = 0;
    std::mutex lock_;
    std::condition_variable changed_;
};

class MutexObject final : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    // Takes ownership for the calling thread (initial owner).
    void Own();
    bool Release();  // false when the caller does not own it
    void Abandon(DWORD thread);

private:
    bool TryAcquire(DWORD& result) override;
    DWORD owner_ = 0;
    unsigned recursion_ = 0;
    bool abandoned_ = false;
};

class EventObject final : public WaitableObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    void Set();
    void Reset();

private:
    bool TryAcquire(DWORD& result) override;
    bool manualReset_;
    bool signalled_;
};

class ThreadObject final : public WaitableObject {
public:
    void Finish(DWORD exitCode);
    DWORD ExitCode();
    void SetThreadId(DWORD id);
    // Cancels the call the thread waits in (pending_io.h); false when it waits in none or has
    // ended (its id may already be another thread's).
    bool CancelPendingIo();

private:
    bool TryAcquire(DWORD& result) override;
    bool ended_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
    DWORD threadId_ = 0;
};

// The process-wide handle table.
HANDLE AddHandle(std::shared_ptr<WaitableObject> object);
std::shared_ptr<WaitableObject> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

}  // namespace kernel
