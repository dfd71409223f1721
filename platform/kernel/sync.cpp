/*
 * Implements mutexes, events and thread handles on the C++ standard library, behind C entry points
 * that report failure through a per-thread error code. An entry point turns a handle into a shared
 * pointer under the table lock, then works on the object under the object's own lock. Wait sleeps
 * on the object's condition variable and asks TryAcquire again after a wake, so changes that can
 * let a waiter through end in notify_all. Where both locks are held, the table's comes first, so
 * code holding an object's lock must not call into the table.
 */
#include <cstdint>
#include <future>
#include <system_error>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/kernel/objects.h"
#include "platform/kernel/pending_io.h"

namespace kernel {
namespace {

thread_local DWORD t_lastError = 0;

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WaitableObject>> handles;
    // Named objects stay findable while any handle to them is open.
    std::map<std::string, std::weak_ptr<WaitableObject>> names;
    // Grows by 4 and is not wound back, so handles run 4, 8, 12 and a closed value is not given
    // out again; 0 stays free to mean failure.
    std::uintptr_t next = 4;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // never destroyed: workers may outlive main
    return *table;
}

// Mutexes a thread owns, so that they can be handed on as abandoned when it ends.
struct OwnedMutexes {
    // Weak, so that this list does not keep a mutex alive once its handles are closed. A released
    // mutex stays listed; Abandon skips it because the owner no longer matches.
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    void AbandonAll() {
        const DWORD self = GetCurrentThreadId();
        for (auto& weak : mutexes)
            if (auto mutex = weak.lock()) mutex->Abandon(self);
        mutexes.clear();
    }
    // Covers threads that CreateThread did not start. For those it did, the list is already empty
    // here and nothing happens.
    ~OwnedMutexes() { AbandonAll(); }
};
thread_local OwnedMutexes t_owned;

void RememberOwned(const std::shared_ptr<MutexObject>& mutex) {
    auto& owned = t_owned.mutexes;
    // Dropping dead entries here keeps the list from growing in a thread that takes many
    // short-lived mutexes.
    std::erase_if(owned, [](const std::weak_ptr<MutexObject>& weak) { return weak.expired(); });
    for (auto& weak : owned)
        if (weak.lock() == mutex) return;
    owned.push_back(mutex);
}

// Opens the object of that name or makes a new one; a null or empty name always makes a new one.
// The table lock covers both look-up and publication, so two threads asking for one name cannot
// each create it. `make` runs under that lock and must not use the handle table.
template <class Object, class Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
    HandleTable& table = Table();
    std::shared_ptr<Object> object;
    {
        std::lock_guard guard(table.lock);
        if (name && *name) {
            auto found = table.names.find(name);
            if (found != table.names.end()) {
                if (auto existing = found->second.lock()) {
                    auto typed = std::dynamic_pointer_cast<Object>(existing);
                    if (!typed) {  // the name belongs to an object of another kind
                        t_lastError = ERROR_INVALID_HANDLE;
                        return nullptr;
                    }
                    // Added by hand because AddHandle would lock the table's non-recursive mutex a
                    // second time. The caller gets a valid handle together with
                    // ERROR_ALREADY_EXISTS.
                    const std::uintptr_t id = table.next;
                    table.next += 4;
                    table.handles.emplace(id, existing);
                    t_lastError = ERROR_ALREADY_EXISTS;
                    return reinterpret_cast<HANDLE>(id);
                }
            }
        }
        object = make();
        if (name && *name) {
            object->name = name;
            // Assignment, not emplace: an expired entry may still stand under this name and has to
            // be replaced.
            table.names[name] = object;
        }
    }
    t_lastError = ERROR_SUCCESS;
    HANDLE handle = AddHandle(object);
    return handle;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<WaitableObject> object) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    const std::uintptr_t id = table.next;
    table.next += 4;
    table.handles.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// The returned pointer shares ownership, so the object outlives a CloseHandle on another thread
// while the caller still uses it.
std::shared_ptr<WaitableObject> FindHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.handles.end() ? nullptr : found->second;
}

bool RemoveHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::shared_ptr<WaitableObject> released;  // destroyed outside the table lock
    std::lock_guard guard(table.lock);
    auto found = table.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.handles.end()) return false;
    released = std::move(found->second);
    table.handles.erase(found);
    // A count of 1 means `released` is the last reference: no other handle, waiter or running
    // thread holds the object. Otherwise the name stays, and once the object dies its entry merely
    // expires.
    if (!released->name.empty() && released.use_count() == 1) {
        auto named = table.names.find(released->name);
        if (named != table.names.end() && named->second.lock() == released) table.names.erase(named);
    }
    return true;
}

// TryAcquire runs with the lock held and before any sleep, so a timeout of 0 tests the object once
// and returns. The deadline is fixed up front, so wakes that acquire nothing do not lengthen the
// wait.
DWORD WaitableObject::Wait(DWORD milliseconds) {
    std::unique_lock guard(lock_);
    DWORD result = WAIT_OBJECT_0;
    if (milliseconds == INFINITE) {
        changed_.wait(guard, [&] { return TryAcquire(result); });
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (changed_.wait_until(guard, deadline, [&] { return TryAcquire(result); })) return result;
    return WAIT_TIMEOUT;
}

// Needs an object already held by a shared_ptr, since shared_from_this throws otherwise; it cannot
// be called from a constructor.
void MutexObject::Own() {
    std::lock_guard guard(lock_);
    owner_ = GetCurrentThreadId();
    recursion_ = 1;
    RememberOwned(shared_from_this());
}

bool MutexObject::TryAcquire(DWORD& result) {
    const DWORD self = GetCurrentThreadId();
    if (owner_ != 0 && owner_ != self) return false;
    if (owner_ == self) {
        // Each repeated wait by the owner needs its own Release: after three waits, the first two
        // releases only count 3 down to 1 and the third frees the mutex.
        ++recursion_;
        result = WAIT_OBJECT_0;
        return true;
    }
    owner_ = self;
    recursion_ = 1;
    // Only the first thread to take the mutex after an abandonment is told of it, as the flag is
    // cleared at once.
    result = abandoned_ ? WAIT_ABANDONED : WAIT_OBJECT_0;
    abandoned_ = false;
    RememberOwned(shared_from_this());
    return true;
}

bool MutexObject::Release() {
    {
        std::lock_guard guard(lock_);
        if (owner_ != GetCurrentThreadId()) return false;
        if (--recursion_ > 0) return true;
        owner_ = 0;
    }
    changed_.notify_all();
    return true;
}

void MutexObject::Abandon(DWORD thread) {
    {
        std::lock_guard guard(lock_);
        if (owner_ != thread) return;
        owner_ = 0;
        recursion_ = 0;
        abandoned_ = true;
    }
    changed_.notify_all();
}

// Every waiter wakes and tests again. With auto-reset the first one clears the signal and the rest
// sleep on; two calls with nobody waiting in between leave a single signal.
void EventObject::Set() {
    {
        std::lock_guard guard(lock_);
        signalled_ = true;
    }
    changed_.notify_all();
}

void EventObject::Reset() {
    std::lock_guard guard(lock_);
    signalled_ = false;
}

bool EventObject::TryAcquire(DWORD& result) {
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;  // an auto-reset event lets one waiter through
    result = WAIT_OBJECT_0;
    return true;
}

void ThreadObject::Finish(DWORD exitCode) {
    {
        std::lock_guard guard(lock_);
        ended_ = true;
        exitCode_ = exitCode;
    }
    changed_.notify_all();
}

DWORD ThreadObject::ExitCode() {
    std::lock_guard guard(lock_);
    return exitCode_;
}

void ThreadObject::SetThreadId(DWORD id) {
    std::lock_guard guard(lock_);
    threadId_ = id;
}

bool ThreadObject::CancelPendingIo() {
    // Held throughout, so that the thread cannot end (and its id go to a new thread) meanwhile.
    std::lock_guard guard(lock_);
    // The id is 0 until SetThreadId has run. The qualified name is needed because the member
    // function hides the free one.
    return !ended_ && threadId_ != 0 && kernel::CancelPendingIo(threadId_);
}

bool ThreadObject::TryAcquire(DWORD& result) {
    result = WAIT_OBJECT_0;
    return ended_;
}

}  // namespace kernel

using kernel::EventObject;
using kernel::MutexObject;
using kernel::ThreadObject;

DWORD GetLastError() { return kernel::t_lastError; }
void SetLastError(DWORD error) { kernel::t_lastError = error; }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    // Only the creator of a new mutex takes it, never one that opens it, and before the name is
    // published, so that no other thread can take it first.
    return kernel::CreateNamed<MutexObject>(name, [&] {
        auto mutex = std::make_shared<MutexObject>();
        if (initialOwner) mutex->Own();
        return mutex;
    });
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return kernel::CreateNamed<EventObject>(
        name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

namespace {
// Sets ERROR_INVALID_HANDLE both for an unknown handle and for one of another kind, so callers
// just return on null.
template <class Object>
std::shared_ptr<Object> Typed(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<Object>(kernel::FindHandle(handle));
    if (!object) kernel::t_lastError = ERROR_INVALID_HANDLE;
    return object;
}
}  // namespace

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = Typed<MutexObject>(mutex);
    if (!object) return FALSE;
    if (!object->Release()) {
        kernel::t_lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    auto object = Typed<EventObject>(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = Typed<EventObject>(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = kernel::FindHandle(handle);
    if (!object) {
        kernel::t_lastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    if (kernel::RemoveHandle(handle)) return TRUE;
    kernel::t_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    LPDWORD threadId) {
    // A suspended start is refused rather than ignored, because the thread would otherwise run at
    // once. The security attributes and stack size have no effect.
    if (!start || (flags & CREATE_SUSPENDED)) {
        kernel::t_lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    HANDLE handle = kernel::AddHandle(object);
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    try {
        // The lambda holds its own reference to the object, so the caller may close the handle
        // while the thread runs.
        std::thread([object, start, parameter, started = std::move(started)]() mutable {
            started.set_value(GetCurrentThreadId());
            const DWORD exitCode = start(parameter);
            // The mutexes go before the handle is signalled: whoever waited for the thread's end
            // must then find them abandoned, not still owned until the thread's teardown.
            kernel::t_owned.AbandonAll();
            object->Finish(exitCode);
        }).detach();
    } catch (const std::system_error&) {
        kernel::RemoveHandle(handle);
        kernel::t_lastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // Blocks until the new thread has reported its id, so the id is stored before the caller gets
    // the handle. The thread may already have finished by then; its ended flag keeps the stale id
    // from being used.
    const DWORD tid = id.get();
    object->SetThreadId(tid);
    if (threadId) *threadId = tid;
    return handle;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = Typed<ThreadObject>(thread);
    if (!object || !exitCode) {
        // For a bad handle Typed has already set the error, which must not be overwritten.
        if (object) kernel::t_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL CancelSynchronousIo(HANDLE thread) {
    auto object = Typed<ThreadObject>(thread);
    if (!object) return FALSE;
    if (!object->CancelPendingIo()) {
        kernel::t_lastError = ERROR_NOT_FOUND;
        return FALSE;
    }
    return TRUE;
}
