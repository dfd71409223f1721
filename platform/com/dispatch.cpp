#include "platform/com/dispatch.h"

#include <strings.h>

#include <vector>

namespace com {
namespace {

std::string NameOf(LPOLESTR name) { return Utf8FromUtf16(std::u16string_view(name)); }

int ParamIndex(const MemberDescription& member, const std::string& name) {
    for (std::size_t i = 0; i < member.params.size(); ++i)
        if (::strcasecmp(member.params[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// The member an Invoke call means: a put for the put flags; otherwise a method, or a property
// get when the caller allows one (automation clients often pass both flags).
const MemberDescription* Select(const InterfaceDescription& description, DISPID dispid, WORD flags) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return description.Find(dispid, MemberKind::PropertyPut);
    const MemberDescription* member = nullptr;
    if (flags & DISPATCH_METHOD) member = description.Find(dispid, MemberKind::Method);
    if (!member && (flags & DISPATCH_PROPERTYGET)) member = description.Find(dispid, MemberKind::PropertyGet);
    return member;
}

// Arguments coerced into the described types, released when the call is over.
class Arguments {
public:
    explicit Arguments(std::size_t count) : slots_(count), owned_(count) {
        for (auto& v : slots_) VariantInit(&v);
        for (auto& v : owned_) VariantInit(&v);
    }
    ~Arguments() {
        for (auto& v : owned_) VariantClear(&v);
        VariantClear(&retval_);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Prepares parameter `index` of type `type` from the caller's argument.
    HRESULT Bind(std::size_t index, VARTYPE type, VARIANT& argument) {
        VARIANT& slot = slots_[index];
        // One level of VT_VARIANT | VT_BYREF (a variable passed by reference) is looked through.
        VARIANT* source = argument.vt == (VT_VARIANT | VT_BYREF) && argument.pvarVal ? argument.pvarVal : &argument;
        if (type == VT_VARIANT || type == (VT_VARIANT | VT_BYREF)) {
            slot.vt = VT_VARIANT | VT_BYREF;
            slot.pvarVal = source;
            return S_OK;
        }
        if (type & VT_BYREF) {
            const VARTYPE base = type & ~VT_BYREF;
            if (source->vt == type && source->byref) {
                slot = *source;
            } else if (source != &argument && source->vt == base) {
                slot.vt = type;
                slot.byref = &source->llVal;  // the variable's own storage
            } else {
                return DISP_E_TYPEMISMATCH;
            }
            return S_OK;
        }
        const HRESULT hr = VariantChangeType(&owned_[index], source, 0, type);
        if (FAILED(hr)) return hr;
        slot = owned_[index];
        return S_OK;
    }

    // The retval is written into storage of its own and handed out after the call.
    void BindRetval(std::size_t index, VARTYPE type) {
        VARIANT& slot = slots_[index];
        slot.vt = type;
        if (type == (VT_VARIANT | VT_BYREF)) {
            slot.pvarVal = &retval_;
        } else {
            retval_.vt = type & ~VT_BYREF;
            slot.byref = &retval_.llVal;
        }
    }
    void TakeRetval(VARIANT* result) {
        if (result) {
            *result = retval_;
            VariantInit(&retval_);
        }
    }

    VARIANT* data() { return slots_.data(); }

private:
    std::vector<VARIANT> slots_;
    std::vector<VARIANT> owned_;
    VARIANT retval_{};
};

}  // namespace

HRESULT DispatchGetIDsOfNames(const InterfaceDescription& description, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return E_POINTER;
    const MemberDescription* member = description.FindByName(NameOf(names[0]));
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid;
    HRESULT result = S_OK;
    for (UINT i = 1; i < count; ++i) {
        const int index = names[i] ? ParamIndex(*member, NameOf(names[i])) : -1;
        if (index < 0)
            result = DISP_E_UNKNOWNNAME;
        else
            ids[i] = index;
    }
    return result;
}

HRESULT DispatchInvoke(const InterfaceDescription& description, void* object, DISPID dispid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT* argError) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    const MemberDescription* member = Select(description, dispid, flags);
    if (!member || !member->invoke) return DISP_E_MEMBERNOTFOUND;

    const std::size_t total = member->params.size();
    const std::size_t inputs = member->HasRetval() ? total - 1 : total;
    if (params->cArgs != inputs) return DISP_E_BADPARAMCOUNT;

    // Which caller argument (index into rgvarg) feeds each parameter.
    std::vector<int> source(inputs, -1);
    const bool put = member->kind == MemberKind::PropertyPut;
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
        const DISPID name = params->rgdispidNamedArgs[i];
        std::size_t target;
        if (name == DISPID_PROPERTYPUT && put && inputs > 0)
            target = inputs - 1;  // the value being put
        else if (name >= 0 && !put && static_cast<std::size_t>(name) < inputs)
            target = static_cast<std::size_t>(name);
        else
            return DISP_E_PARAMNOTFOUND;
        if (source[target] >= 0) return DISP_E_PARAMNOTFOUND;
        source[target] = static_cast<int>(i);
    }
    if (put && (inputs == 0 || source[inputs - 1] < 0)) return DISP_E_PARAMNOTFOUND;  // no DISPID_PROPERTYPUT
    // Positional arguments come last in rgvarg, in reverse order, and fill the first parameters.
    const UINT positional = params->cArgs - params->cNamedArgs;
    for (UINT p = 0; p < positional; ++p) {
        if (source[p] >= 0) return DISP_E_PARAMNOTFOUND;  // named and positional at once
        source[p] = static_cast<int>(params->cArgs - 1 - p);
    }

    Arguments arguments(total);
    for (std::size_t p = 0; p < inputs; ++p) {
        if (source[p] < 0) return DISP_E_PARAMNOTOPTIONAL;
        const HRESULT hr = arguments.Bind(p, member->params[p].type, params->rgvarg[source[p]]);
        if (FAILED(hr)) {
            if (argError) *argError = static_cast<UINT>(source[p]);
            return hr;
        }
    }
    if (member->HasRetval()) arguments.BindRetval(total - 1, member->params.back().type);

    const HRESULT hr = member->invoke(object, arguments.data());
    if (SUCCEEDED(hr)) arguments.TakeRetval(result);
    return hr;
}

}  // namespace com
