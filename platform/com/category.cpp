/*
 * Records in the registry which categories exist and which classes implement them. The class
 * functions all build their paths from the same helper, so what registration creates is what the
 * query looks up and unregistration deletes. Presence of a key is the whole record; it carries no
 * value.
 */
#include "platform/com/category.h"

#include "platform/registry/registry.h"

namespace com {
namespace {

std::string ImplementedKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid) + "\\Implemented Categories"; }

// Every registry failure is reported as the same code, so the specific cause is lost to the
// caller.
HRESULT FromRegistry(LONG status) { return status == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB; }

}  // namespace

HRESULT RegisterCategory(REFCATID catid, std::string_view description) {
    // "409" is the locale of the description (English), the name readers look for.
    return FromRegistry(
        RegistrySetString(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidToString(catid), "409", description));
}

HRESULT RegisterImplementedCategories(REFCLSID clsid, std::span<const CATID> categories) {
    for (const CATID& catid : categories) {
        HKEY key = nullptr;
        const LONG status =
            RegCreateKeyA(HKEY_CLASSES_ROOT, (ImplementedKey(clsid) + "\\" + GuidToString(catid)).c_str(), &key);
        // Stops at the first failure; entries already created stay.
        if (status != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
        RegCloseKey(key);
    }
    return S_OK;
}

HRESULT UnregisterImplementedCategories(REFCLSID clsid, std::span<const CATID> categories) {
    const std::string implemented = ImplementedKey(clsid);
    for (const CATID& catid : categories) {
        const LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, (implemented + "\\" + GuidToString(catid)).c_str());
        // An entry that is already gone counts as removed, so the call can be repeated.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return REGDB_E_WRITEREGDB;
    }
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, implemented.c_str(), &key) == ERROR_SUCCESS) {
        char name[64];
        // Only a definite end of the list counts as empty; any other status keeps the key.
        const bool empty = RegEnumKeyA(key, 0, name, sizeof name) == ERROR_NO_MORE_ITEMS;
        RegCloseKey(key);
        if (empty) RegDeleteTreeA(HKEY_CLASSES_ROOT, implemented.c_str());
    }
    return S_OK;
}

bool IsCategoryImplemented(REFCLSID clsid, REFCATID catid) {
    return RegistryKeyExists(HKEY_CLASSES_ROOT, ImplementedKey(clsid) + "\\" + GuidToString(catid));
}

}  // namespace com
