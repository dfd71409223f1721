// Class creation through the registry: CLSID -> InprocServer32 module -> DllGetClassObject.
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/coapi.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace {

// One loaded module with its entry points, cached under the exact path text from the registry.
struct Server {
    std::string path;
    HMODULE module;
    DllGetClassObjectFn getClassObject;
    DllCanUnloadNowFn canUnloadNow;
};

struct Servers {
    std::mutex lock;
    std::vector<Server> loaded;
};

Servers& TheServers() {
    static Servers* servers = new Servers;  // never destroyed: modules stay loaded until exit
    return *servers;
}

// The loaded server for a registered module path, loading it on first use.
HRESULT ServerFor(const std::string& path, DllGetClassObjectFn& getClassObject) {
    Servers& servers = TheServers();
    // Held through the load, so two threads asking for the same path cannot both load it and add
    // it twice.
    std::lock_guard guard(servers.lock);
    for (const Server& server : servers.loaded) {
        if (server.path == path) {
            getClassObject = server.getClassObject;
            return S_OK;
        }
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return CO_E_DLLNOTFOUND;
    auto get = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    // A module without a class factory entry is unloaded and not cached, so a later request tries
    // again.
    if (!get) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    // May be null; CoFreeUnusedLibraries then keeps the module.
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    servers.loaded.push_back({path, module, get, canUnload});
    getClassObject = get;
    return S_OK;
}

}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;  // only in-process servers exist here
    const auto path = RegistryGetString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "");
    // A missing value means the class is not registered, but a problem reported by the registry
    // itself is passed on as a read error.
    if (!path) return RegistryLastProblem().empty() ? REGDB_E_CLASSNOTREG : REGDB_E_READREGDB;
    if (path->empty()) return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFn getClassObject = nullptr;
    const HRESULT hr = ServerFor(*path, getClassObject);
    if (FAILED(hr)) return hr;
    // Outside the lock: the module's code may create further objects through here.
    return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is needed only for this one creation, so its reference is given back whether or
    // not that succeeded.
    factory->Release();
    // Clears whatever a failing factory may have left there.
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

void CoFreeUnusedLibraries() {
    Servers& servers = TheServers();
    std::lock_guard guard(servers.lock);
    // Dropping the entry together with the module matters: a stale one would hand out a function
    // pointer into unloaded code. The next request for that path loads the module afresh.
    std::erase_if(servers.loaded, [](const Server& server) {
        if (!server.canUnloadNow || server.canUnloadNow() != S_OK) return false;
        FreeLibrary(server.module);
        return true;
    });
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) return E_POINTER;
    std::u16string_view wide(progId);
    const auto text = RegistryGetString(HKEY_CLASSES_ROOT, Utf8FromUtf16(wide) + "\\CLSID", "");
    // A missing registration and text that does not parse as a GUID give the same answer.
    if (!text || !GuidFromText(*text, *clsid)) return CO_E_CLASSSTRING;
    return S_OK;
}

// A size of 0 becomes 1, so null from these two calls means failure. For realloc it also avoids a
// zero size, which may free the block.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void* CoTaskMemRealloc(void* block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }
