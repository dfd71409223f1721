// The base interfaces. Interfaces are abstract classes without virtual destructors: objects
// are destroyed by their last Release, never through an interface pointer.
#pragma once

#include "platform/com/oleauto.h"

struct ITypeInfo;  // not offered by this platform; GetTypeInfo answers E_NOTIMPL

inline constexpr IID IID_IUnknown = GuidFromString("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = GuidFromString("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = GuidFromString("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_NULL = GUID_NULL;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

// Invoke flags.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// rgvarg holds the arguments in reverse order (the last argument first); the first
// cNamedArgs of them are named by rgdispidNamedArgs.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

namespace com {
// The IID of an interface type, for the object templates:
//   ROVOVEZ_INTERFACE_IID(IMultiplexer, IID_IMultiplexer)   (at global scope, after the interface)
template <class Interface>
struct InterfaceId;
}  // namespace com

#define ROVOVEZ_INTERFACE_IID(Interface, iidConstant)    \
    template <>                                          \
    struct com::InterfaceId<Interface> {                 \
        static constexpr const IID& value = iidConstant; \
    };

ROVOVEZ_INTERFACE_IID(IUnknown, IID_IUnknown)
ROVOVEZ_INTERFACE_IID(IDispatch, IID_IDispatch)
ROVOVEZ_INTERFACE_IID(IClassFactory, IID_IClassFactory)
