// Kernel objects, waits, threads, clocks, modules, resources and the end of the process.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/kernel/pending_io.h"
#include "tests/platform/test_env.h"

namespace {

using rovovez::test::ScopedEnv;
using Clock = std::chrono::steady_clock;

// The cast drops the fraction, so 59.9 ms counts as 59 and a check for at least 60 needs 60 full
// milliseconds. TheModuleOfAnAddress also uses this function's address as one that lies in the
// test program itself.
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ---- named objects and waits ----------------------------------------------------------------

TEST(NamedObjects, SameNameGivesTheSameObject) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "core_test_event_1_42");
    ASSERT_NE(first, nullptr);
    // The last error is the only thing that tells a created object from an opened one, as both
    // calls return a usable handle. It therefore has to be set to success here, not left as it
    // was.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEventA(nullptr, TRUE, TRUE, "core_test_event_1_42");  // state ignored: it exists
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    // The second call asked for a signalled event. The time-out shows that the first call's
    // unsignalled state stands, and the wait after SetEvent shows that both handles reach one
    // object.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(first));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    // With every handle closed the name is free again: a new, unsignalled event.
    HANDLE again = CreateEventA(nullptr, TRUE, FALSE, "core_test_event_1_42");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The old event was signalled when its last handle closed, so a time-out here can only come
    // from a new object.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
    CloseHandle(again);
}

// Events and mutexes share one set of names. Asking for an event under a mutex's name yields no
// handle at all, and the error is ERROR_INVALID_HANDLE, not ERROR_ALREADY_EXISTS.
TEST(NamedObjects, ANameOfAnotherKindIsRefused) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "core_test_kind");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "core_test_kind"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(mutex);
}

TEST(NamedObjects, UnnamedObjectsAreDistinct) {
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

// CreateEventA takes the manual-reset flag second and the initial state third, so both events
// start signalled. A successful wait leaves the manual one as it is but uses up the automatic
// one's signal, which is why its second wait times out.
TEST(Events, ManualResetStaysSignalledAutoResetLetsOneThrough) {
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

// The clock is read before the wait begins, so the measured time covers the whole of it. There is
// no upper bound, because a busy machine may wake the thread late.
TEST(Waits, TimeOutAfterTheGivenTime) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
    EXPECT_GE(ElapsedMs(start), 60);
    CloseHandle(event);
}

// The setter reaches the event by name through a handle of its own; the main thread's open handle
// keeps the name alive meanwhile. The pause makes it likely that the main thread is already
// waiting, but the result doesn't depend on it: a manual-reset event stays signalled for a wait
// that starts later.
TEST(Waits, WakeWhenAnotherThreadSignals) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "core_test_wake");
    std::thread setter([] {
        HANDLE same = CreateEventA(nullptr, TRUE, FALSE, "core_test_wake");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(same);
        CloseHandle(same);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

TEST(Waits, ClosedOrUnknownHandlesFail) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    // No handle is created after the close, so the old value cannot have been given to another
    // object, and each call below must recognise it as stale.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
}

// ---- mutexes --------------------------------------------------------------------------------

DWORD PollFromAnotherThread(HANDLE mutex) {
    DWORD result = WAIT_FAILED;
    // The poll needs a thread of its own because a mutex lets its owner in again: asked on the
    // owning thread, the wait would succeed and say nothing. Joining before the return keeps the
    // captured locals alive, and releasing after a successful wait leaves the mutex as free as it
    // was found.
    std::thread([&] {
        result = WaitForSingleObject(mutex, 0);
        if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    }).join();
    return result;
}

// Ownership is counted. Creation with TRUE gives level 1 and the owner's wait level 2; the first
// release goes back to 1, so another thread still times out, and the second reaches 0 and frees
// the mutex.
TEST(Mutexes, AreOwnedRecursivelyByOneThread) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "core_test_display_0_1");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(PollFromAnotherThread(mutex), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // the owner again: a second level
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(PollFromAnotherThread(mutex), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(PollFromAnotherThread(mutex), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex));  // not owned by anyone now
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

// The TRUE for initial ownership counts only when the call creates the mutex. Had the short-lived
// thread become the owner, its end would have abandoned the mutex and the wait below would not
// return plain WAIT_OBJECT_0. The handle it opened outlives it and is closed here.
TEST(Mutexes, OpeningAnExistingMutexDoesNotTakeIt) {
    HANDLE created = CreateMutexA(nullptr, FALSE, "core_test_url_0_1");
    HANDLE opened = nullptr;
    std::thread([&] { opened = CreateMutexA(nullptr, TRUE, "core_test_url_0_1"); }).join();
    EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_OBJECT_0);
    ReleaseMutex(created);
    CloseHandle(opened);
    CloseHandle(created);
}

TEST(Mutexes, ReleaseByAnotherThreadFails) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
        released = ReleaseMutex(mutex);
        // The last error is kept per thread, so it must be read on the thread whose release
        // failed; the main thread would see its own value.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(Mutexes, AnOwnerThatEndsAbandonsTheMutex) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    // WAIT_ABANDONED still hands over ownership, so a release is due as after a normal wait. It is
    // reported once: after that release the next taker gets WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));  // now ours
    EXPECT_EQ(PollFromAnotherThread(mutex), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

// A thread-local whose destructor runs late in the thread's teardown, holding it open a while.
struct SlowTeardown {
    // The delay widens the gap between the thread function's return and the thread's real end. If
    // the thread's handle were signalled before the mutex was given up, the test's wait with no
    // time-out would fall into that gap and fail.
    ~SlowTeardown() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

// The mutex handle itself is the parameter. Exit code 1 means the mutex could not be taken, so the
// test can tell a failed set-up from a mutex that was not abandoned. On success the thread returns
// without releasing it, on purpose.
DWORD TakeAndKeep(void* parameter) {
    if (WaitForSingleObject(static_cast<HANDLE>(parameter), 0) != WAIT_OBJECT_0) return 1;
    thread_local SlowTeardown teardown;  // made after the mutex was taken, so destroyed before its bookkeeping
    (void)teardown;
    return 0;
}

TEST(Mutexes, AreAbandonedBeforeTheOwnerThreadsHandleIsSignalled) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &TakeAndKeep, mutex, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // Starting from 1, the failure code, keeps a call that writes nothing from passing for
    // success.
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    ASSERT_EQ(code, 0u);
    // The end of the thread is signalled: its mutex must be free to take now, without waiting.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(thread);
    CloseHandle(mutex);
}

// ---- threads and clocks ---------------------------------------------------------------------

DWORD WaitThenReturn(void* parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    // 17 differs both from the 0 the test starts with and from STILL_ACTIVE, so reading it back
    // proves that the code came from this return.
    return 17;
}

TEST(Threads, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &WaitThenReturn, go, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // The thread is held on `go` until SetEvent, so the checks for a running thread cannot race
    // with its end. Asking for the exit code of a running thread succeeds and gives STILL_ACTIVE.
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 17u);
    CloseHandle(thread);
    CloseHandle(go);
}

// A call of an I/O layer: it waits until it is woken, as a wait for the network does.
struct CancellableCall {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);     // enter the call
    HANDLE begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // the call waits
    HANDLE woken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Each flag starts at the opposite of what the test expects, so a thread that never gets as
    // far as setting one makes the test fail.
    bool outerCancelled = true;
    bool innerCancelled = false;
    bool laterCancelled = true;
    // The thread reaches this object through a pointer, so it must have ended before the events
    // are closed. The object must not be copied either: the copy would close the same three
    // handles again.
    ~CancellableCall() {
        for (HANDLE event : {go, begun, woken}) CloseHandle(event);
    }
};

// Two nested calls are opened and the thread waits in the inner one. The callback given to `inner`
// is what ends that wait, so a cancel that reached `outer` instead would leave it to run out.
DWORD WaitInCancellableCall(void* parameter) {
    auto& call = *static_cast<CancellableCall*>(parameter);
    WaitForSingleObject(call.go, INFINITE);
    {
        const kernel::PendingIo outer([] {});
        {
            const kernel::PendingIo inner([&call] { SetEvent(call.woken); });
            // Signalled only once `inner` exists; earlier, the test's cancel could find no call or
            // just the outer one.
            SetEvent(call.begun);
            // The limit lets the thread end and the test report a failure if the cancel never
            // comes, where an endless wait would hang the run.
            WaitForSingleObject(call.woken, 10000);
            call.innerCancelled = inner.Cancelled();
        }
        call.outerCancelled = outer.Cancelled();
    }
    // Begun after both calls are over, this one shows whether a cancel sticks to the thread and
    // hits whatever it does next.
    const kernel::PendingIo later([] {});
    call.laterCancelled = later.Cancelled();
    return 0;
}

TEST(Threads, CancelSynchronousIoEndsOnlyTheCallTheThreadWaitsInNow) {
    CancellableCall call;
    HANDLE thread = CreateThread(nullptr, 0, &WaitInCancellableCall, &call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread may be blocked on `go` by now, but a plain wait on an event is no pending call,
    // so there is nothing to cancel.
    EXPECT_FALSE(CancelSynchronousIo(thread)) << "the thread waits in no call yet";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));

    SetEvent(call.go);
    ASSERT_EQ(WaitForSingleObject(call.begun, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CancelSynchronousIo(thread));
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << "the cancel woke the call";
    EXPECT_TRUE(call.innerCancelled);
    EXPECT_FALSE(call.outerCancelled) << "only the innermost call is cancelled";
    EXPECT_FALSE(call.laterCancelled) << "a call begun after the cancel is not";
    EXPECT_FALSE(CancelSynchronousIo(thread)) << "the thread has ended";

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // An open handle of the wrong kind gives ERROR_INVALID_HANDLE, unlike a thread that has no
    // call to cancel, which gives ERROR_NOT_FOUND.
    EXPECT_FALSE(CancelSynchronousIo(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    CloseHandle(thread);
}

TEST(Threads, RefusesWhatItCannotDo) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, &WaitThenReturn, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(event, &code));  // not a thread
    CloseHandle(event);
}

TEST(Clocks, AreSteadyAndAgree) {
    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 1000);
    // The ticks are read before the first counter value and again after the last, so their span
    // encloses the counter's and both must cover the sleep.
    const DWORD ticks = GetTickCount();
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    Sleep(25);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x0000000A
    // it gives 26.
    EXPECT_GE(GetTickCount() - ticks, 25u);
    // Multiplying before dividing keeps the milliseconds. At a frequency of 1,000,000,000, a
    // difference of 25,000,000 becomes 25; dividing first would give 0.
    EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 25);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

TEST(ProcessDeathTest, ExitProcessEndsWithTheCode) {
    // The threadsafe style runs the test program anew for each death test, so threads around in
    // this process do not matter. ExitProcess then ends that child while this process checks its
    // exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitProcess(7), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(ExitProcess(0), ::testing::ExitedWithCode(0), "");
}

// ---- modules and resources ------------------------------------------------------------------

class Modules : public ::testing::Test {
protected:
    // The test component lives outside the program's folder; it is made the program's folder here.
    ScopedEnv programFolder_{"ROVOVEZ_BIN_DIR", CORE_TEST_MODULE_DIR "/"};
};

TEST_F(Modules, ProgramFolderIsTheOverrideOrTheExecutablesFolder) {
    // The fixture sets the folder with a slash at its end; the result comes without it.
    EXPECT_EQ(ProgramFolder(), CORE_TEST_MODULE_DIR);
    ScopedEnv none("ROVOVEZ_BIN_DIR", "");
    char self[4096];
    // readlink writes no terminator, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string exe(self, static_cast<std::size_t>(n));
    // The folder is everything before the last slash: "/a/b/prog" gives "/a/b".
    EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('/')));
    char path[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), exe.size());
    EXPECT_EQ(std::string(path), exe);
}

TEST_F(Modules, DllNamesMapToSharedLibrariesIgnoringCase) {
    // The base name is matched without regard to case, with or without a folder, and "X.dll"
    // stands for "libX.so". All four spellings must lead to the one file, whose path is reported
    // in its real spelling.
    for (const char* name : {"CoreTestComponent.dll", "coretestcomponent.DLL",
                             CORE_TEST_MODULE_DIR "/CORETESTCOMPONENT.dll", "libCoreTestComponent.so"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name << ": " << LastLibraryError();
        EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
        EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(ModuleFilePath(module), CORE_TEST_MODULE_DIR "/libCoreTestComponent.so") << name;
        EXPECT_EQ(GetModuleHandleA("COREtestComponent.dll"), module);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(Modules, MissingModulesAreReported) {
    EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The message names the file that was looked for, after "NoSuchModule.dll" was mapped to its
    // library name.
    EXPECT_NE(LastLibraryError().find("libNoSuchModule.so"), std::string::npos) << LastLibraryError();
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.dll"), nullptr);
}

TEST_F(Modules, TheModuleOfAnAddress) {
    // ElapsedMs is compiled into the test program and LoadLibraryA into the platform library, so
    // the two addresses must lead to two different modules.
    EXPECT_EQ(GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ElapsedMs)), GetModuleHandleA(nullptr));
    HMODULE platform = GetModuleHandleFromAddress(reinterpret_cast<const void*>(&LoadLibraryA));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform, GetModuleHandleA("platform.dll"));
    EXPECT_NE(platform, GetModuleHandleA(nullptr));
    char small[8];
    // Eight bytes hold seven characters and the terminator. The count returned leaves out the
    // terminator, and only the last error tells that the path was cut.
    EXPECT_EQ(GetModuleFileNameA(platform, small, sizeof small), 7u);  // cut to fit
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[7], '\0');
}

TEST_F(Modules, OnlyTheModulesOwnSymbolsAreFound) {
    // The library links the component: the system loader's lookup on its handle reaches the
    // component's entry points, which must not pass for the library's own.
    HMODULE dependent = LoadLibraryA(CORE_TEST_MODULE_DIR "/libCoreTestDependent.so");
    ASSERT_NE(dependent, nullptr) << LastLibraryError();
    // Finding the library's own entry first shows that lookups on this handle work, so the nulls
    // below mean the names were refused.
    EXPECT_NE(GetProcAddress(dependent, "CoreTestDependentEntry"), nullptr);
    for (const char* entry : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
        EXPECT_EQ(GetProcAddress(dependent, entry), nullptr) << entry;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    HMODULE component = GetModuleHandleA("CoreTestComponent.dll");  // loaded as the library's dependency
    ASSERT_NE(component, nullptr);
    EXPECT_NE(GetProcAddress(component, "DllCanUnloadNow"), nullptr);
    EXPECT_TRUE(FreeLibrary(dependent));
}

TEST_F(Modules, RelativePathsAreRefused) {
    // With the component's folder as the current one, the first path names a file that exists. The
    // refusal is thus for the form of the path, which the error confirms: a missing file would
    // give ERROR_MOD_NOT_FOUND.
    platform_test::ScopedCurrentFolder here(CORE_TEST_MODULE_DIR);
    for (const char* name : {"./libCoreTestComponent.so", "../modules/CoreTestComponent.dll"}) {
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
        EXPECT_NE(LastLibraryError().find("relative"), std::string::npos) << LastLibraryError();
    }
}

TEST_F(Modules, ModulesThatOthersCouldChangeAreRefused) {
    // Each case is a copy of the component in a folder of its own, changed in one way.
    std::string notSetUp;
    for (const auto& c : platform_test::Standings()) {
        platform_test::TempFolder scratch;
        const std::string folder = scratch.path() + "/modules";
        const std::string file = folder + "/libCoreTestComponent.so";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        std::filesystem::copy_file(CORE_TEST_MODULE_DIR "/libCoreTestComponent.so", file);
        // A change that cannot be made with the present rights returns false. The case is noted by
        // name and the others still run; the test is marked as skipped only at the end, so that no
        // case after it is lost.
        if (!c.change(folder, file)) {
            notSetUp += std::string(" ") + c.name + ";";
            continue;
        }
        HMODULE module = LoadLibraryA(file.c_str());
        // `c.trusted` is the outcome expected for the case: true means that the changed copy must
        // still load, false that it must be refused with ERROR_ACCESS_DENIED and a message naming
        // the path.
        EXPECT_EQ(module != nullptr, c.trusted) << c.name << ": " << LastLibraryError();
        if (module) {
            EXPECT_TRUE(FreeLibrary(module));
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
            EXPECT_NE(LastLibraryError().find(scratch.path()), std::string::npos) << LastLibraryError();
        }
    }
    if (!notSetUp.empty()) GTEST_SKIP() << "not tried, as only root can give files away:" << notSetUp;
}

using platform_test::ReadFile;

TEST_F(Modules, ResourcesOfAModuleByTypeAndId) {
    HMODULE module = LoadLibraryA("CoreTestComponent.dll");
    ASSERT_NE(module, nullptr);
    HRSRC picture = FindResourceA(module, MAKEINTRESOURCE(103), RT_RCDATA);
    ASSERT_NE(picture, nullptr);
    const std::string expected = ReadFile(CORE_TEST_SOURCE_DIR "/component/picture.bin");
    ASSERT_EQ(SizeofResource(module, picture), expected.size());
    // The bytes carry no terminator, so the string takes its length from the source file, which
    // the assertion above has matched to the resource's size.
    const void* bytes = LockResource(LoadResource(module, picture));
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), expected.size()), expected);

    HRSRC named = FindResourceA(module, "Picture", RT_RCDATA);  // names ignore case
    ASSERT_NE(named, nullptr);
    // The id 103 and the name "Picture" are two separate entries, even though their sizes are
    // equal.
    EXPECT_NE(named, picture);
    EXPECT_EQ(SizeofResource(module, named), expected.size());
    EXPECT_EQ(FindResourceA(module, "Picture", "#10"), named);  // "#10" is the type id of RT_RCDATA

    // "#101" is the numeric id 101 written as text, so it finds the same entry as
    // MAKEINTRESOURCE(101) would.
    HRSRC script = FindResourceA(module, "#101", "registry");  // type names ignore case
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(SizeofResource(module, script), ReadFile(CORE_TEST_SOURCE_DIR "/component/counter.rgs").size());
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(1), "TYPELIB"), nullptr);

    // RT_RCDATA exists but has no 204, so the name is reported missing. Below, 103 exists but not
    // under "BITMAP", so the type is reported instead.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(204), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(103), "BITMAP"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    FreeLibrary(module);
}

TEST_F(Modules, AModuleWithoutResourcesHasNone) {
    // The program embeds nothing; the component loaded beside it must not be taken for it.
    HMODULE module = LoadLibraryA("CoreTestComponent.dll");
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(103), RT_RCDATA), nullptr);
    // This is a third error beside the missing type and the missing name: the module holds no
    // resources at all.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(FindResourceA(GetModuleHandleA("platform.dll"), MAKEINTRESOURCE(103), RT_RCDATA), nullptr);
    FreeLibrary(module);
}

TEST_F(Modules, StringResources) {
    HMODULE module = LoadLibraryA("CoreTestComponent.dll");
    char buffer[32];
    EXPECT_EQ(LoadStringA(module, 100, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "CoreTest");
    // The size counts the terminator, so 5 leaves room for four characters and "CoreTest" is cut
    // to "Core".
    EXPECT_EQ(LoadStringA(module, 100, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Core");
    const char* text = nullptr;
    // With size 0 nothing is copied: the buffer argument is taken as the address of a pointer,
    // which is set to the text inside the module. That text need not be terminated, so the
    // returned length bounds it, and it must be read before FreeLibrary.
    EXPECT_EQ(LoadStringA(module, 100, reinterpret_cast<LPSTR>(&text), 0), 8);
    EXPECT_EQ(std::string(text, 8), "CoreTest");
    // The buffer still holds "Core" here, so finding it empty afterwards shows that a missing
    // string clears it.
    EXPECT_EQ(LoadStringA(module, 101, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    FreeLibrary(module);
}

}  // namespace
