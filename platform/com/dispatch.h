// IDispatch driven by an interface description (typelib.h): names are matched ignoring case,
// arguments are coerced to the described types with VariantChangeType, and failures are the
// standard DISP_E_ codes (DISP_E_UNKNOWNNAME, DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT,
// DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW with *argError = the argument's index in rgvarg,
// DISP_E_PARAMNOTFOUND, DISP_E_NONAMEDARGS). A property put takes its value as the one named
// argument DISPID_PROPERTYPUT. A failing HRESULT of the member itself is passed back unchanged.
//
//   class CThing : public com::Object<CThing, com::DispatchImpl<IThing, &DescribeIThing>> { ... };
#pragma once

#include "platform/com/typelib.h"

namespace com {

// Fills ids[0] with the member's DISPID; the further names are parameter names of that member
// (their positions, counting from 0). Unknown names get DISPID_UNKNOWN and the call answers
// DISP_E_UNKNOWNNAME.
HRESULT DispatchGetIDsOfNames(const InterfaceDescription& description, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(const InterfaceDescription& description, void* object, DISPID member, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

template <class Interface, const InterfaceDescription& (*Describe)()>
class DispatchImpl : public Interface {
public:
    using DispatchInterface = Interface;  // what com::Object answers for this base

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispatchGetIDsOfNames(Describe(), names, count, ids);
    }
    HRESULT Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispatchInvoke(Describe(), static_cast<Interface*>(this), member, flags, params, result, exception,
                              argError);
    }
};

}  // namespace com
