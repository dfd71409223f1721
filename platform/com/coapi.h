// Class creation by CLSID. A class is registered when HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// names its module (a path, or a "NAME.dll" module name); CoCreateInstance loads that module once,
// asks its DllGetClassObject for the class factory and creates the object through it.
#pragma once

#include "platform/com/unknown.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

// Initialisation is not needed on this platform; the calls exist so that code written for
// apartments reads the same. Both always succeed.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// Results besides the object's own: E_POINTER (NULL object), REGDB_E_CLASSNOTREG (no
// registration, or none for an in-process context), CO_E_DLLNOTFOUND (the registered module
// cannot be loaded), CO_E_ERRORINDLL (it has no DllGetClassObject), and the factory's results
// (CLASS_E_CLASSNOTAVAILABLE, CLASS_E_NOAGGREGATION, E_NOINTERFACE...). *object is NULL on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
// Unloads the modules CoCreateInstance loaded whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// HKEY_CLASSES_ROOT\<progId>\CLSID. CO_E_CLASSSTRING when missing or malformed.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// Memory that crosses component boundaries (freed by whoever receives it).
void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);

// The entry points every component module exports (see platform/com/module.h).
typedef HRESULT (*DllGetClassObjectFn)(REFCLSID clsid, REFIID iid, void** object);
typedef HRESULT (*DllCanUnloadNowFn)();
typedef HRESULT (*DllRegisterServerFn)();
typedef HRESULT (*DllUnregisterServerFn)();
