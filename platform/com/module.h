// The component module: its class table, object and lock counts, and the four standard exports.
//
// Each component module (shared library) defines its module once, in one .cpp:
//
//   static const com::ClassEntry kClasses[] = {
//       {CLSID_Thing, &CThing::CreateInstance, /*REGISTRY resource*/ 101,
//        {{CATID_Things, "Things"}}},
//   };
//   ROVOVEZ_COM_MODULE(kClasses, /*has TYPELIB resource 1*/ true)
//
// which defines CurrentModule() for the module's own code and exports DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer. Registration runs each class's
// registry script (registrar.h, %MODULE% = this module's path), registers its implemented
// categories (category.h) and the type library (typelib.h); unregistration undoes them in reverse.
// Every interface method begins with `com::ModuleStateGuard guard(com::CurrentModule());`.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace com {

struct CategoryEntry {
    CATID catid;
    std::string description;  // written as the category's "409" value
};

struct ClassEntry {
    CLSID clsid;
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** object);
    UINT registryScript = 0;  // REGISTRY resource id, 0 for none
    std::vector<CategoryEntry> implementedCategories = {};
};

class Module {
public:
    Module(std::span<const ClassEntry> classes, bool hasTypeLibrary, const void* addressInModule)
        : classes_(classes), hasTypeLibrary_(hasTypeLibrary), addressInModule_(addressInModule) {}

    void ObjectCreated() { ++objects_; }
    void ObjectDestroyed() { --objects_; }
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    LONG ObjectCount() const { return objects_; }
    LONG LockCount() const { return locks_; }

    // The module's file, found from an address inside it.
    HMODULE Handle() const;
    std::string Path() const;

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    HRESULT CanUnloadNow() const { return objects_ == 0 && locks_ == 0 ? S_OK : S_FALSE; }
    HRESULT RegisterServer();
    HRESULT UnregisterServer();

private:
    std::span<const ClassEntry> classes_;
    bool hasTypeLibrary_;
    const void* addressInModule_;
    std::atomic<LONG> objects_{0};
    std::atomic<LONG> locks_{0};
};

// The module the calling code belongs to; each module defines its own (hidden, so that modules
// never share one by symbol interposition).
[[gnu::visibility("hidden")]] Module& CurrentModule();

// Marks the module whose code runs on this thread for the duration of a call; nested calls
// into another module restore the outer one on return.
class ModuleStateGuard {
public:
    explicit ModuleStateGuard(Module& module);
    ~ModuleStateGuard();
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;
    static Module* Active();  // NULL outside any component call

private:
    Module* previous_;
};

}  // namespace com

#define ROVOVEZ_COM_MODULE(classTable, hasTypeLibrary)                                                               \
    namespace com {                                                                                                  \
    [[gnu::visibility("hidden")]] Module& CurrentModule() {                                                          \
        static Module module(classTable, hasTypeLibrary, reinterpret_cast<const void*>(&CurrentModule));             \
        return module;                                                                                               \
    }                                                                                                                \
    }                                                                                                                \
    extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) { \
        return com::CurrentModule().GetClassObject(clsid, iid, object);                                              \
    }                                                                                                                \
    extern "C" [[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {                                            \
        return com::CurrentModule().CanUnloadNow();                                                                  \
    }                                                                                                                \
    extern "C" [[gnu::visibility("default")]] HRESULT DllRegisterServer() {                                          \
        return com::CurrentModule().RegisterServer();                                                                \
    }                                                                                                                \
    extern "C" [[gnu::visibility("default")]] HRESULT DllUnregisterServer() {                                        \
        return com::CurrentModule().UnregisterServer();                                                              \
    }
