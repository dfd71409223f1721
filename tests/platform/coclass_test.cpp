// Registration of a component module with regsvr and class creation through the registry.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/platform/component/counter.h"
#include "tests/platform/test_env.h"

namespace {

using platform_test::FreshRegistry;
using rovovez::test::ScopedEnv;

// The literals join at compile time. Tests compare this text directly with the path stored under
// InprocServer32, so the folder must be written exactly as regsvr stores it: full, with no
// trailing slash.
const std::string kModulePath = CORE_TEST_MODULE_DIR "/libCoreTestComponent.so";
const std::string kClassKey = "CLSID\\" + GuidToString(CLSID_CoreTestCounter);

// An exitCode of -1 means that no exit code was obtained, which no test expects as a result.
struct Outcome {
    int exitCode;
    std::string output;  // stdout and stderr
};

// The command goes through the shell, which splits it at spaces; that is how one string such as
// "-u /path/lib.so" carries an option and a path. The redirection merges both streams, so a
// message is found whichever one regsvr writes it to.
Outcome Regsvr(const std::string& arguments) {
    const std::string command = std::string(REGSVR_PATH) + " " + arguments + " 2>&1";
    Outcome outcome{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
    // The loop above reads to the end of the output first, so the child cannot block on a full
    // pipe while pclose waits for it.
    const int status = ::pclose(pipe);
    // pclose yields a wait status, not an exit code. A child ended by a signal has no exit code
    // and counts as -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own registry_. Regsvr
// runs as a separate process and this process sees its work only through the registry, which is
// why registration has to come before creation.
class Coclass : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its later
    // checks. The output of regsvr is attached to explain the cause.
    void Register() {
        const Outcome outcome = Regsvr(kModulePath);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    }
    // The null argument means no outer object, so aggregation is not requested. The context can be
    // overridden to ask for another kind of server.
    HRESULT Create(REFCLSID clsid, REFIID iid, void** object, DWORD context = CLSCTX_INPROC_SERVER) {
        return CoCreateInstance(clsid, nullptr, context, iid, object);
    }
    FreshRegistry registry_;
};

// Compares each group of entries with the constants the component was built from, so a change to
// its script, type library description or category table has to be repeated here.
TEST_F(Coclass, RegistrationWritesScriptTypeLibraryAndCategory) {
    Register();
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", ""), kModulePath);
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "CoreTest.Counter\\CurVer", ""), "CoreTest.Counter.1");
    // The last part is the major and minor version of the description, 1 and 0.
    const std::string library = "TypeLib\\" + GuidToString(LIBID_CoreTestLib) + "\\1.0";
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, library, ""), "Core Test 1.0 Type Library");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, library + "\\0\\linux", ""), kModulePath);
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, library + "\\HELPDIR", ""), CORE_TEST_MODULE_DIR);
    const std::string iface = "Interface\\" + GuidToString(IID_ICoreTestCounter);
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, iface, ""), "ICoreTestCounter");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, iface + "\\TypeLib", ""), GuidToString(LIBID_CoreTestLib));
    EXPECT_TRUE(com::IsCategoryImplemented(CLSID_CoreTestCounter, CATID_CoreTestCounters));
    EXPECT_EQ(
        RegistryGetString(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidToString(CATID_CoreTestCounters), "409"),
        "Core test counters");
}

// Needs no registration: the description is read from the loaded module itself.
TEST_F(Coclass, TheEmbeddedTypeLibraryDescribesTheInterface) {
    HMODULE module = LoadLibraryA(kModulePath.c_str());
    ASSERT_NE(module, nullptr);
    com::TypeLibraryDescription library;
    ASSERT_EQ(com::LoadTypeLibraryFromModule(module, library), S_OK);
    const com::InterfaceDescription* counter = library.FindInterface(IID_ICoreTestCounter);
    ASSERT_NE(counter, nullptr);
    // The member is described as "Count"; finding it as "count" shows that the lookup ignores
    // case.
    const com::MemberDescription* count = counter->FindByName("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->dispid, 2);
    EXPECT_EQ(count->kind, com::MemberKind::PropertyGet);
    // The property has no index, so its one parameter is the pointer that receives the value:
    // LONG* becomes VT_I4 with VT_BYREF.
    ASSERT_EQ(count->params.size(), 1u);
    EXPECT_EQ(count->params[0].type, VT_I4 | VT_BYREF);
    FreeLibrary(module);
    // The null name gives the test program itself, which has no type library to load. The pointers
    // found above lead into library, so they are not used once it is passed in again.
    EXPECT_EQ(com::LoadTypeLibraryFromModule(GetModuleHandleA(nullptr), library), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(Coclass, CreatesRegisteredClassesByClsidAndProgId) {
    Register();
    CLSID clsid{};
    // The name without a version leads to the same class as CoreTest.Counter.1.
    ASSERT_EQ(CLSIDFromProgID(u"CoreTest.Counter", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CoreTestCounter);
    ICoreTestCounter* counter = nullptr;
    ASSERT_EQ(Create(clsid, IID_ICoreTestCounter, reinterpret_cast<void**>(&counter), CLSCTX_ALL), S_OK);
    ASSERT_EQ(counter->Increment(5), S_OK);
    // The same object through its dispatch half, by name.
    LPOLESTR name = const_cast<LPOLESTR>(u"INCREMENT");
    DISPID id = 0;
    ASSERT_EQ(counter->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    VARIANT by{};
    by.vt = VT_BSTR;
    by.bstrVal = SysAllocString(u"2");
    // One positional argument and no named ones. Increment takes a LONG, so Invoke has to turn the
    // text "2" into the number 2; with the direct call before it the count becomes 5 + 2 = 7.
    DISPPARAMS args{&by, nullptr, 1, 0};
    ASSERT_EQ(counter->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &args, nullptr, nullptr, nullptr), S_OK);
    // The caller still owns its arguments after Invoke, so the string is freed here.
    VariantClear(&by);
    LONG count = 0;
    ASSERT_EQ(counter->get_Count(&count), S_OK);
    EXPECT_EQ(count, 7);
    counter->Release();
}

TEST_F(Coclass, DllCanUnloadNowFollowsObjectsAndLocks) {
    Register();
    ICoreTestCounter* counter = nullptr;
    ASSERT_EQ(Create(CLSID_CoreTestCounter, IID_ICoreTestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    HMODULE module = GetModuleHandleA("CoreTestComponent.dll");
    ASSERT_NE(module, nullptr);
    // This pointer leads into the module's code and is valid only while the module is loaded. Its
    // last use therefore comes before the CoFreeUnusedLibraries call that unloads the module.
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // The live counter holds the module; releasing it brings the answer to S_OK.
    EXPECT_EQ(canUnload(), S_FALSE);
    counter->Release();
    EXPECT_EQ(canUnload(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_CoreTestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // With no counter alive, the lock is the only thing that can make the answer S_FALSE here.
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    CoFreeUnusedLibraries();  // locked: stays
    EXPECT_EQ(GetModuleHandleA("CoreTestComponent.dll"), module);
    factory->LockServer(FALSE);
    // The factory's code lives in the module too, so it must be released before the module can be
    // unloaded.
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleA("CoreTestComponent.dll"), nullptr);  // unloaded
    ASSERT_EQ(Create(CLSID_CoreTestCounter, IID_ICoreTestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_NE(GetModuleHandleA("CoreTestComponent.dll"), nullptr);  // and loaded anew when needed
    counter->Release();
}

// Goes through the stages of creation in order: no class entry, wrong server kind, wrong
// interface, no factory, no file, and a file without the entry points. Each stage has its own
// code, so a caller can tell what to repair.
TEST_F(Coclass, FailuresToCreateAreToldApart) {
    // Starts as a non-null value so that the check for nullptr proves that the failed call cleared
    // it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    Register();
    // Only an in-process server is registered, so asking for a local server finds no class
    // although the CLSID key exists.
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The script registers this class, so the module is found and loaded, but its class table has
    // no entry for it.
    EXPECT_EQ(Create(CLSID_CoreTestUnserved, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, nullptr), E_POINTER);

    // Redirects the registered class to a file that does not exist; the rest of the registration
    // stays.
    ASSERT_EQ(
        RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "", CORE_TEST_MODULE_DIR "/libGone.so"),
        ERROR_SUCCESS);
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
    // A module that loads but is no component.
    const std::string platform = ModuleFilePath(GetModuleHandleA("platform.dll"));
    ASSERT_EQ(RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "", platform), ERROR_SUCCESS);
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object), CO_E_ERRORINDLL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", reinterpret_cast<CLSID*>(&object)), CO_E_CLASSSTRING);
}

TEST_F(Coclass, ARelativeServerPathIsNotLoaded) {
    // From this folder the relative path would lead to the real module, so the refusal below comes
    // from the path being relative and not from a missing file.
    platform_test::ScopedCurrentFolder here(CORE_TEST_MODULE_DIR);
    const Outcome outcome = Regsvr("./libCoreTestComponent.so");  // regsvr makes its argument full
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", ""), kModulePath);
    // Puts back the relative form that regsvr had replaced with the full path.
    ASSERT_EQ(RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "", "./libCoreTestComponent.so"),
              ERROR_SUCCESS);
    void* object = nullptr;
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Coclass, UnregistrationRemovesWhatRegistrationWrote) {
    Register();
    // A neighbour under the same parent key, to show that unregistration removes its own keys and
    // not the whole CLSID branch.
    RegistrySetString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", "", "Some other class");
    const Outcome outcome = Regsvr("-u " + kModulePath);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    for (const std::string& key :
         {kClassKey, std::string("CoreTest.Counter"), std::string("CoreTest.Counter.1"),
          "TypeLib\\" + GuidToString(LIBID_CoreTestLib), "Interface\\" + GuidToString(IID_ICoreTestCounter)})
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, key)) << key;
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}"));
    // The category key stays, since other classes may belong to the same category.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidToString(CATID_CoreTestCounters)));
    void* object = nullptr;
    EXPECT_EQ(Create(CLSID_CoreTestCounter, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

// Exit code 2 stands for a wrong command line and 1 for a module or registry that could not be
// handled. Messages are matched by a part of their text, so the rest of the wording may change.
TEST_F(Coclass, RegsvrReportsWhatWentWrong) {
    const struct {
        std::string arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"", 2, "usage: regsvr [-u] <module path>"},
        {"-x " + kModulePath, 2, "usage"},
        {CORE_TEST_MODULE_DIR "/libMissing.so", 1, "cannot load"},
        {ModuleFilePath(GetModuleHandleA("platform.dll")), 1, "not a component module"},
        {CORE_TEST_MODULE_DIR "/libCoreTestDependent.so", 1, "not a component module"},  // it only links one
    };
    for (const auto& c : cases) {
        const Outcome outcome = Regsvr(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
    // Overwrites the registry's file with text that is no registry. The module is a good one, so
    // the failure that follows can only come from the file.
    std::FILE* damaged = std::fopen(registry_.file().c_str(), "w");
    ASSERT_NE(damaged, nullptr);
    std::fputs("garbage\n", damaged);
    std::fclose(damaged);
    const Outcome outcome = Regsvr(kModulePath);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find("damaged"), std::string::npos) << outcome.output;
}

}  // namespace
