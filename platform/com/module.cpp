/*
 * Implements a component module's class lookup, its registration and the factory that creates its
 * objects. A class request is matched against the class table and answered by a new ClassFactory,
 * which later calls the entry's creation function with the module marked active on the thread.
 * Registration walks the same table inside one registry transaction, and unregistration walks it
 * backwards.
 */
#include <functional>
#include <vector>

#include "platform/com/category.h"
#include "platform/com/object.h"
#include "platform/com/registrar.h"
#include "platform/com/typelib.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace com {
namespace {
// Per thread, so concurrent calls into different modules do not overwrite each other's marker.
thread_local Module* t_activeModule = nullptr;
}  // namespace

// The initialiser saves the outer module before the body replaces it. Guards must therefore end in
// reverse order, on the thread that created them.
ModuleStateGuard::ModuleStateGuard(Module& module) : previous_(t_activeModule) { t_activeModule = &module; }
ModuleStateGuard::~ModuleStateGuard() { t_activeModule = previous_; }
Module* ModuleStateGuard::Active() { return t_activeModule; }

HMODULE Module::Handle() const { return GetModuleHandleFromAddress(addressInModule_); }

std::string Module::Path() const { return ModuleFilePath(Handle()); }

HRESULT Module::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const ClassEntry& entry : classes_) {
        if (entry.clsid != clsid) continue;
        auto* factory = new (std::nothrow) ClassFactory(entry.create, *this);
        if (!factory) return E_OUTOFMEMORY;
        // Holds the factory during the query. On success the count goes 1, 2, 1 and the caller
        // owns the rest; if the interface is refused, Release drops it to 0 and deletes the
        // factory.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {
// Runs a registration step as one registry change; a damaged or unwritable registry fails it.
HRESULT AsOneChange(const std::function<HRESULT()>& step) {
    HRESULT hr = S_OK;
    const LONG status = RegistryTransact([&] {
        hr = step();
        // The transaction only understands Win32 codes, so a failed step is signalled as cancelled
        // while hr keeps the precise reason.
        return FAILED(hr) ? ERROR_CANCELLED : ERROR_SUCCESS;
    });
    // Checked first so that the step's own error is not replaced by the general registry one.
    if (FAILED(hr)) return hr;
    return status == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}
}  // namespace

HRESULT Module::RegisterServer() {
    HMODULE handle = Handle();
    return AsOneChange([&]() -> HRESULT {
        for (const ClassEntry& entry : classes_) {
            if (entry.registryScript) {
                const HRESULT hr = RunModuleRegistryScript(handle, entry.registryScript, true);
                // Leaving here fails the whole transaction, not just this class.
                if (FAILED(hr)) return hr;
            }
            std::vector<CATID> categories;
            for (const CategoryEntry& category : entry.implementedCategories) {
                const HRESULT hr = RegisterCategory(category.catid, category.description);
                if (FAILED(hr)) return hr;
                categories.push_back(category.catid);
            }
            if (!categories.empty()) {
                const HRESULT hr = RegisterImplementedCategories(entry.clsid, categories);
                if (FAILED(hr)) return hr;
            }
        }
        return hasTypeLibrary_ ? RegisterTypeLibraryOfModule(handle) : S_OK;
    });
}

// Undoes everything RegisterServer wrote, in reverse order, going on past failures so that as
// much as possible is removed; the first failure is the result.
HRESULT Module::UnregisterServer() {
    HMODULE handle = Handle();
    HRESULT result = S_OK;
    auto note = [&result](HRESULT hr) {
        // Keeps the first failure; later ones are dropped.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    };
    const HRESULT changed = AsOneChange([&] {
        if (hasTypeLibrary_) note(UnregisterTypeLibraryOfModule(handle));
        for (auto entry = classes_.rbegin(); entry != classes_.rend(); ++entry) {
            std::vector<CATID> categories;
            for (const CategoryEntry& category : entry->implementedCategories) categories.push_back(category.catid);
            if (!categories.empty()) note(UnregisterImplementedCategories(entry->clsid, categories));
            if (entry->registryScript) note(RunModuleRegistryScript(handle, entry->registryScript, false));
        }
        // Returning a noted failure here would cancel the transaction, and with it the removals
        // that worked.
        return S_OK;  // what could be removed is removed
    });
    // A failed transaction outranks the noted failures, because it concerns the change as a whole.
    return FAILED(changed) ? changed : result;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::AddRef() { return ++references_; }

ULONG ClassFactory::Release() {
    // Kept in a local because references_ must not be read after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    // Stays in place while the object is constructed and queried, then restores the caller's
    // module on return.
    ModuleStateGuard guard(module_);
    return create_(outer, iid, object);
}

// Each TRUE needs a matching FALSE: CanUnloadNow answers S_FALSE while the lock count is not zero.
HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock)
        module_.Lock();
    else
        module_.Unlock();
    return S_OK;
}

}  // namespace com
