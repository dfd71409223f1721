// Type libraries: a static C++ description of each interface (members, DISPIDs, kinds, parameter
// names and types, help strings), which drives the IDispatch implementation (dispatch.h) and is
// serialised into the module's "TYPELIB" resource 1 at build time (rovovez_add_typelib in
// cmake/Resources.cmake) so that registration can write TypeLib\{LIBID} without running code.
//
// Describing an interface, in a .cpp of the module (not inline: every module keeps its own copy):
//
//   const com::InterfaceDescription& DescribeIThing() {
//       static const com::InterfaceDescription d{IID_IThing, "IThing", "IThing Interface", {
//           com::Method<&IThing::Start>(1, "Start", "method Start", {"Speed"}),
//           com::PropertyGet<&IThing::get_Name>(2, "Name", "property Name", {"pVal"}),
//           com::PropertyPut<&IThing::put_Name>(2, "Name", "property Name", {"newVal"}),
//       }};
//       return d;
//   }
//
// Parameter types come from the C++ signature: SHORT VT_I2, LONG/INT VT_I4, BYTE VT_UI1, USHORT
// VT_UI2, ULONG/UINT VT_UI4, LONGLONG VT_I8, ULONGLONG VT_UI8, FLOAT VT_R4, DOUBLE VT_R8, BSTR
// VT_BSTR, VARIANT VT_VARIANT, IUnknown* VT_UNKNOWN, IDispatch* VT_DISPATCH; a pointer to one of
// them is that type | VT_BYREF. (VARIANT_BOOL is a SHORT and is described as VT_I2.) The last
// parameter of a property get is its [out, retval] value.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/unknown.h"

namespace com {

enum class MemberKind : WORD {
    Method = DISPATCH_METHOD,
    PropertyGet = DISPATCH_PROPERTYGET,
    PropertyPut = DISPATCH_PROPERTYPUT,
};

inline constexpr WORD PARAMFLAG_FIN = 0x1;
inline constexpr WORD PARAMFLAG_FOUT = 0x2;
inline constexpr WORD PARAMFLAG_FRETVAL = 0x8;

struct ParamDescription {
    std::string name;
    VARTYPE type;  // VT_xx, | VT_BYREF for pointer parameters
    WORD flags;    // PARAMFLAG_xx
};

// Calls a member on an object. args[i] is parameter i in declaration order, holding exactly the
// described type: by-reference parameters as VT_BYREF pointers, values in their union field.
using MemberInvoker = HRESULT (*)(void* object, VARIANT* args);

struct MemberDescription {
    std::string name;
    DISPID dispid;
    MemberKind kind;
    std::string help;
    std::vector<ParamDescription> params;  // the retval, when there is one, is the last
    MemberInvoker invoke = nullptr;        // absent in a description read back from a resource

    bool HasRetval() const { return !params.empty() && (params.back().flags & PARAMFLAG_FRETVAL); }
};

struct InterfaceDescription {
    IID iid;
    std::string name;
    std::string help;
    std::vector<MemberDescription> members;
    bool dual = true;

    // The first member with this name (ignoring ASCII case), or NULL.
    const MemberDescription* FindByName(std::string_view name) const;
    // The member with this DISPID and kind, or NULL.
    const MemberDescription* Find(DISPID dispid, MemberKind kind) const;
};

struct ClassDescription {
    CLSID clsid;
    std::string name;
    std::string help;
    std::vector<IID> interfaces;  // the first is the default interface
};

struct TypeLibraryDescription {
    GUID libid;
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    std::string name;
    std::string help;
    std::vector<InterfaceDescription> interfaces;
    std::vector<ClassDescription> classes;

    const InterfaceDescription* FindInterface(REFIID iid) const;
};

// A line-oriented text form, stable across builds; Parse rejects anything Serialize would not
// write (TYPE_E_INVDATAREAD, with the reason in *error when given).
std::string SerializeTypeLibrary(const TypeLibraryDescription& library);
HRESULT ParseTypeLibrary(std::string_view text, TypeLibraryDescription& library, std::string* error = nullptr);

// The TYPELIB resource 1 of a module, parsed. TYPE_E_CANTLOADLIBRARY when the module has none.
HRESULT LoadTypeLibraryFromModule(HMODULE module, TypeLibraryDescription& library);
// Writes HKCR\TypeLib\{LIBID}\<major>.<minor> (help string; "0\linux" = module path; FLAGS; HELPDIR)
// and HKCR\Interface\{IID} (name; TypeLib = LIBID, Version) for each interface; Unregister
// removes exactly those keys (the TypeLib\{LIBID} key only when no other version remains).
HRESULT RegisterTypeLibraryOfModule(HMODULE module);
HRESULT UnregisterTypeLibraryOfModule(HMODULE module);

// ---- binding C++ members -------------------------------------------------------------------

namespace detail {

template <class T>
struct ArgType;
#define ROVOVEZ_ARG_TYPE(CppType, Vt, Field)                \
    template <>                                             \
    struct ArgType<CppType> {                               \
        static constexpr VARTYPE vt = Vt;                   \
        static CppType& Ref(VARIANT& v) { return v.Field; } \
    };
ROVOVEZ_ARG_TYPE(SHORT, VT_I2, iVal)
ROVOVEZ_ARG_TYPE(LONG, VT_I4, lVal)
ROVOVEZ_ARG_TYPE(BYTE, VT_UI1, bVal)
ROVOVEZ_ARG_TYPE(USHORT, VT_UI2, uiVal)
ROVOVEZ_ARG_TYPE(ULONG, VT_UI4, ulVal)
ROVOVEZ_ARG_TYPE(LONGLONG, VT_I8, llVal)
ROVOVEZ_ARG_TYPE(ULONGLONG, VT_UI8, ullVal)
ROVOVEZ_ARG_TYPE(FLOAT, VT_R4, fltVal)
ROVOVEZ_ARG_TYPE(DOUBLE, VT_R8, dblVal)
ROVOVEZ_ARG_TYPE(BSTR, VT_BSTR, bstrVal)
ROVOVEZ_ARG_TYPE(IUnknown*, VT_UNKNOWN, punkVal)
ROVOVEZ_ARG_TYPE(IDispatch*, VT_DISPATCH, pdispVal)
#undef ROVOVEZ_ARG_TYPE

// A VARIANT parameter is handed over as a reference to the caller's VARIANT.
template <>
struct ArgType<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
};

template <class T>
constexpr VARTYPE DescribedType() {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, BSTR> && !std::is_same_v<T, IUnknown*> &&
                  !std::is_same_v<T, IDispatch*>)
        return static_cast<VARTYPE>(ArgType<std::remove_pointer_t<T>>::vt | VT_BYREF);
    else
        return ArgType<T>::vt;
}

template <class T>
T Extract(VARIANT& v) {
    if constexpr (std::is_same_v<T, VARIANT>)
        return *v.pvarVal;  // a shallow view: the callee does not own it
    else if constexpr (DescribedType<T>() & VT_BYREF)
        return static_cast<T>(v.byref);
    else
        return ArgType<T>::Ref(v);
}

template <class Member>
struct MemberTraits;
template <class I, class... Args>
struct MemberTraits<HRESULT (I::*)(Args...)> {
    using Interface = I;
    static constexpr std::size_t arity = sizeof...(Args);
    static std::vector<VARTYPE> Types() { return {DescribedType<Args>()...}; }

    template <HRESULT (I::*Member)(Args...), std::size_t... Is>
    static HRESULT Call(void* object, VARIANT* args, std::index_sequence<Is...>) {
        return (static_cast<I*>(object)->*Member)(Extract<Args>(args[Is])...);
    }
    template <HRESULT (I::*Member)(Args...)>
    static HRESULT Invoke(void* object, VARIANT* args) {
        return Call<Member>(object, args, std::index_sequence_for<Args...>{});
    }
};

MemberDescription MakeMember(DISPID dispid, std::string name, MemberKind kind, std::string help,
                             const std::vector<VARTYPE>& types, std::initializer_list<const char*> names,
                             MemberInvoker invoke);

template <auto Member>
MemberDescription Bind(DISPID dispid, std::string name, MemberKind kind, std::string help,
                       std::initializer_list<const char*> names) {
    using Traits = MemberTraits<decltype(Member)>;
    return MakeMember(dispid, std::move(name), kind, std::move(help), Traits::Types(), names,
                      &Traits::template Invoke<Member>);
}

}  // namespace detail

// paramNames: one per parameter (missing names become "p1", "p2"...).
template <auto Member>
MemberDescription Method(DISPID dispid, std::string name, std::string help,
                         std::initializer_list<const char*> paramNames = {}) {
    return detail::Bind<Member>(dispid, std::move(name), MemberKind::Method, std::move(help), paramNames);
}
template <auto Member>
MemberDescription PropertyGet(DISPID dispid, std::string name, std::string help,
                              std::initializer_list<const char*> paramNames = {}) {
    return detail::Bind<Member>(dispid, std::move(name), MemberKind::PropertyGet, std::move(help), paramNames);
}
template <auto Member>
MemberDescription PropertyPut(DISPID dispid, std::string name, std::string help,
                              std::initializer_list<const char*> paramNames = {}) {
    return detail::Bind<Member>(dispid, std::move(name), MemberKind::PropertyPut, std::move(help), paramNames);
}

}  // namespace com
