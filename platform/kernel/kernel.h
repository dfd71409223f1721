// The kernel: named mutexes and events within the process, waits, clocks, sleeping, threads,
// modules (loading by name, resources) and ending the process.
//
// Module names: "NAME.dll" stands for the file libNAME.so. LoadLibraryA looks for it first in the
// program's folder (ROVOVEZ_BIN_DIR when set, else the folder of the running executable),
// comparing names without regard to case, then asks the system loader. A name containing '/' is
// a full path (a ".dll" file name in it is mapped the same way); a relative path is refused.
// A module file found in a folder is loaded only when it and every folder above it belong to the
// user or to root and nobody else can write them (see LastLibraryError for the reason).
//
// Handles (mutexes, events, threads) are entries of a process-wide table; a closed or unknown
// handle answers ERROR_INVALID_HANDLE through GetLastError instead of touching freed memory.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

DWORD GetLastError();
void SetLastError(DWORD error);

// ---- synchronisation --------------------------------------------------------------------------
// Objects with the same name are the same object while any handle to it is open; creating one
// that exists opens it and sets ERROR_ALREADY_EXISTS (the initial state arguments are then
// ignored). A NULL name makes an unnamed object. A mutex is owned by a thread, recursively;
// ReleaseMutex by another thread fails with ERROR_NOT_OWNER. A mutex whose owner thread ended
// without releasing it is handed to the next waiter with WAIT_ABANDONED.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Mutexes, events and threads (signalled once ended). timeout in ms, 0 polls, INFINITE waits
// for ever. WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED or WAIT_FAILED (bad handle).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// ---- time -------------------------------------------------------------------------------------
DWORD GetTickCount();  // ms of the steady clock, wrapping after 49.7 days
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);        // steady clock ticks
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);  // ticks per second
void Sleep(DWORD milliseconds);                            // 0 gives up the rest of the time slice

// ---- processes and threads --------------------------------------------------------------------
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
typedef DWORD (*LPTHREAD_START_ROUTINE)(void* parameter);
inline constexpr DWORD CREATE_SUSPENDED = 0x4;  // not supported: CreateThread fails with it
// Starts a worker thread running start(parameter). The handle can be waited on and is signalled
// when the thread has ended; closing it does not stop the thread. threadId may be NULL.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, LPDWORD threadId);
inline constexpr DWORD STILL_ACTIVE = 259;
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Ends the blocking I/O call that the thread is waiting in now (an HTTP exchange of the internet
// stand-in, see pending_io.h): it fails at once as cancelled. A call the thread begins later is not
// affected. FALSE with ERROR_NOT_FOUND when the thread waits in none, ERROR_INVALID_HANDLE for a
// handle that is no thread's.
BOOL CancelSynchronousIo(HANDLE thread);
// Ends the process at once with this exit code (no static destructors run).
[[noreturn]] void ExitProcess(UINT exitCode);

// ---- modules ----------------------------------------------------------------------------------
// NULL on failure, GetLastError() = ERROR_MOD_NOT_FOUND (no such module or it does not load),
// ERROR_INVALID_PARAMETER (a relative path) or ERROR_ACCESS_DENIED (a file others could change).
HMODULE LoadLibraryA(LPCSTR name);
// Why this thread's last LoadLibraryA failed (the system loader's reason or the refusal), for messages.
std::string LastLibraryError();
BOOL FreeLibrary(HMODULE module);
typedef void (*FARPROC)();
// The module's own exported function or data `name`; what only its dependencies define is not
// found (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// An already loaded module by name ("Tessellor.dll" finds libTessellor.so; a "libX.so" name or a
// path also works); NULL is the program. Takes no reference.
HMODULE GetModuleHandleA(LPCSTR name);
// The module that contains the address (code or data), or NULL. Takes no reference.
HMODULE GetModuleHandleFromAddress(const void* address);
// The module's full path (NULL: the program). Returns the length copied without the NUL;
// a path that does not fit is cut to size - 1 characters and ERROR_INSUFFICIENT_BUFFER is set.
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
std::string ModuleFilePath(HMODULE module);  // "" for an unknown module
// The program's folder without a trailing '/': ROVOVEZ_BIN_DIR when set, else the executable's.
std::string ProgramFolder();

// ---- resources --------------------------------------------------------------------------------
// Resources are embedded into a module at build time (rovovez_add_resources in
// cmake/Resources.cmake). Names and types are either strings ("REGISTRY") or small integers
// passed through MAKEINTRESOURCE; string comparisons ignore ASCII case.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)

typedef const struct ResourceEntry* HRSRC;
typedef const void* HGLOBAL;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);  // NULL: not found (GetLastError says which)
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);  // the bytes, valid while the module stays loaded
DWORD SizeofResource(HMODULE module, HRSRC resource);
// String resource `id` (RT_STRING), UTF-8, cut to fit and NUL-terminated; returns the length
// copied, 0 when missing. bufferSize 0 with a buffer gives a read-only pointer to the text in
// *(const char**)buffer and its length.
int LoadStringA(HMODULE module, UINT id, LPSTR buffer, int bufferSize);

// The table a module's embedded resources are listed in, found by the kernel with dlsym under the
// fixed name below. Written by the generated source of cmake/Resources.cmake, not by hand.
struct ResourceEntry {
    const char* typeName;  // NULL when the type is an integer
    WORD typeId;
    const char* name;  // NULL when the name is an integer
    WORD nameId;
    const unsigned char* data;
    DWORD size;
};
#define ROVOVEZ_RESOURCE_TABLE_SYMBOL "rovovez_module_resources"
extern "C" typedef const ResourceEntry* (*ModuleResourceTableFn)(std::size_t* count);
