/*
 * Implements how a VARIANT is initialised, cleared, copied and converted. The copying and
 * converting functions check the type tag first, then build a complete new value in a local, and
 * only then hand it to Replace, which releases the old content of dest and moves the new value in.
 * A failed call therefore leaves dest as it was, and dest may be the same VARIANT as the source.
 * Because dest gets cleared, it must hold an initialised VARIANT beforehand. Scalar conversions
 * pass through Number, which keeps signed, unsigned and real values apart until the target's range
 * is checked.
 */
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/unknown.h"

namespace {

// VT_BOOL counts as a number here. NumberOf and NumberInto must cover the same types: one added
// only here would be read as 0 and refused as a target.
bool IsNumericType(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_BOOL: return true;
        default: return false;
    }
}

// These may stand alone, be array elements or be referred to. VT_VARIANT is missing because it is
// valid only together with VT_ARRAY or VT_BYREF.
bool IsScalarType(VARTYPE vt) {
    switch (vt) {
        case VT_ERROR:
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH:
        case VT_DATE:
        case VT_CY: return true;
        default: return IsNumericType(vt);
    }
}

// Types a VARIANT may hold on this platform.
bool IsValidType(VARTYPE vt) {
    // VT_ARRAY | VT_BYREF is a reference to an array variable (a SAFEARRAY**), as a by-reference
    // array argument arrives.
    const VARTYPE base = vt & VT_TYPEMASK;
    // Rejects every other modifier bit, such as VT_VECTOR.
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    // VT_EMPTY and VT_NULL have no storage, so neither an array of them nor a reference to them is
    // accepted.
    if (vt & (VT_ARRAY | VT_BYREF)) return IsScalarType(base) || base == VT_VARIANT;
    return base == VT_EMPTY || base == VT_NULL || IsScalarType(base);
}

// A by-reference VARIANT read as the value it refers to (a shallow view, nothing owned).
bool Dereference(const VARIANT& in, VARIANT& out) {
    out = VARIANT{};
    if (!(in.vt & VT_BYREF)) {
        out = in;
        return true;
    }
    // A null reference fails here, which the callers report as E_INVALIDARG.
    if (!in.byref) return false;
    const VARTYPE base = in.vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        out = *in.pvarVal;
        return !(out.vt & VT_BYREF);  // one level of indirection only
    }
    out.vt = base;
    // An array of VARIANTs also lands here, since its tag still carries VT_ARRAY and so did not
    // equal VT_VARIANT above.
    if (base & VT_ARRAY) {
        out.parray = *in.pparray;
        return true;
    }
    std::size_t size = 0;
    switch (base) {
        case VT_I1:
        case VT_UI1: size = 1; break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: size = 2; break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR: size = 4; break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY: size = 8; break;
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH: size = sizeof(void*); break;
        default: return false;
    }
    // The value fields share one address in the union, so copying size bytes to llVal fills
    // whichever field base selects. The bytes beyond stay zero from the reset at the top.
    std::memcpy(&out.llVal, in.byref, size);
    return true;
}

// The deep copy of a non-reference value into an empty dest.
HRESULT CopyValue(VARIANT* dest, const VARIANT& src) {
    // Starting from a bitwise copy settles the tag and all plain values; the branches below only
    // replace what would otherwise be owned twice. dest is written on success alone and its old
    // content is not released.
    VARIANT copy = src;
    if (src.vt & VT_BYREF) {
        // a reference is copied as a reference
    } else if (src.vt & VT_ARRAY) {
        copy.parray = nullptr;
        if (src.parray) {
            const HRESULT hr = SafeArrayCopy(src.parray, &copy.parray);
            if (FAILED(hr)) return hr;
        }
    } else if (src.vt == VT_BSTR) {
        copy.bstrVal = nullptr;
        if (src.bstrVal) {
            // Copying by stored length keeps NUL characters inside the string. A null BSTR stays
            // null.
            copy.bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        }
    } else if ((src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) && src.punkVal) {
        // IDispatch derives from IUnknown, so punkVal serves both tags.
        src.punkVal->AddRef();
    }
    *dest = copy;
    return S_OK;
}

// ---- conversion ---------------------------------------------------------------------------

// A scalar value on the way between two types.
struct Number {
    // Tells which one of s, u and r is valid. One field would not do: a double is exact only up to
    // 2^53, and no 64-bit integer type covers both -1 and 2^64 - 1.
    enum class Kind { Signed, Unsigned, Real } kind = Kind::Signed;
    long long s = 0;
    unsigned long long u = 0;
    double r = 0;
};

Number Signed(long long value) {
    Number n;
    n.s = value;
    return n;
}

Number Unsigned(unsigned long long value) {
    Number n;
    n.kind = Number::Kind::Unsigned;
    n.u = value;
    return n;
}

Number Real(double value) {
    Number n;
    n.kind = Number::Kind::Real;
    n.r = value;
    return n;
}

Number NumberOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I1: return Signed(v.cVal);
        case VT_I2: return Signed(v.iVal);
        // True counts as -1, so converting it to VT_I4 gives -1, not 1.
        case VT_BOOL: return Signed(v.boolVal ? -1 : 0);
        case VT_I4: return Signed(v.lVal);
        case VT_INT: return Signed(v.intVal);
        case VT_I8: return Signed(v.llVal);
        case VT_UI1: return Unsigned(v.bVal);
        case VT_UI2: return Unsigned(v.uiVal);
        case VT_UI4: return Unsigned(v.ulVal);
        case VT_UINT: return Unsigned(v.uintVal);
        case VT_UI8: return Unsigned(v.ullVal);
        case VT_R4: return Real(v.fltVal);
        case VT_R8: return Real(v.dblVal);
        default: return Number{};
    }
}

// Integers in [low, high]; a fraction is rounded half to even first.
HRESULT ToInteger(const Number& n, long double low, long double high, long long& s, unsigned long long& u) {
    long double value;
    switch (n.kind) {
        case Number::Kind::Signed: value = static_cast<long double>(n.s); break;
        case Number::Kind::Unsigned: value = static_cast<long double>(n.u); break;
        default:
            if (!std::isfinite(n.r)) return DISP_E_OVERFLOW;
            // Rounding comes before the range check: 2.5 becomes 2 and 3.5 becomes 4, while 255.5
            // becomes 256 and overflows a VT_UI1.
            value = std::nearbyint(static_cast<long double>(n.r));  // the default rounding: half to even
            break;
    }
    if (value < low || value > high) return DISP_E_OVERFLOW;
    // Integers are taken from their own field, not from value, so no digits depend on the
    // precision of long double. The cast to the other signedness may wrap, but IntegerInto reads
    // only the result that matches its target, and the range check has already refused -1 for an
    // unsigned one.
    if (n.kind == Number::Kind::Signed) {
        s = n.s;
        u = static_cast<unsigned long long>(n.s);
    } else if (n.kind == Number::Kind::Unsigned) {
        u = n.u;
        s = static_cast<long long>(n.u);
    } else if (value < 0) {
        s = static_cast<long long>(value);
        u = 0;
    } else {
        u = static_cast<unsigned long long>(value);
        s = static_cast<long long>(u);
    }
    return S_OK;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double RealOf(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed: return static_cast<double>(n.s);
        case Number::Kind::Unsigned: return static_cast<double>(n.u);
        default: return n.r;
    }
}

// The limits come from the field's own type, so 300 into a BYTE gives DISP_E_OVERFLOW and leaves
// the field alone.
template <class T>
HRESULT IntegerInto(const Number& n, T& field) {
    long long s = 0;
    unsigned long long u = 0;
    const HRESULT hr = ToInteger(n, static_cast<long double>(std::numeric_limits<T>::min()),
                                 static_cast<long double>(std::numeric_limits<T>::max()), s, u);
    if (FAILED(hr)) return hr;
    field = std::numeric_limits<T>::is_signed ? static_cast<T>(s) : static_cast<T>(u);
    return S_OK;
}

// The tag is set before the value is known to fit, so out is meaningful only when the call
// succeeds.
HRESULT NumberInto(const Number& n, VARTYPE vt, VARIANT& out) {
    out.vt = vt;
    switch (vt) {
        case VT_I1: return IntegerInto(n, out.cVal);
        case VT_UI1: return IntegerInto(n, out.bVal);
        case VT_I2: return IntegerInto(n, out.iVal);
        case VT_UI2: return IntegerInto(n, out.uiVal);
        case VT_I4: return IntegerInto(n, out.lVal);
        case VT_UI4: return IntegerInto(n, out.ulVal);
        case VT_INT: return IntegerInto(n, out.intVal);
        case VT_UINT: return IntegerInto(n, out.uintVal);
        case VT_I8: return IntegerInto(n, out.llVal);
        case VT_UI8: return IntegerInto(n, out.ullVal);
        case VT_R8: out.dblVal = RealOf(n); return S_OK;
        case VT_R4: {
            const double r = RealOf(n);
            // Casting a finite double outside float's range is undefined, hence the check.
            // Infinities and NaN pass through as they are.
            if (std::isfinite(r) && std::fabs(r) > FLT_MAX) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(r);
            return S_OK;
        }
        case VT_BOOL:
            // No rounding takes place, so 0.4 becomes True. For the integer kinds the unused field
            // is 0, which lets one test serve both.
            out.boolVal =
                (n.kind == Number::Kind::Real ? n.r != 0 : (n.s != 0 || n.u != 0)) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        default: return DISP_E_TYPEMISMATCH;
    }
}

std::string TextOf(const VARIANT& v, USHORT flags) {
    char text[40];
    switch (v.vt) {
        case VT_BOOL:
            if (flags & VARIANT_ALPHABOOL) return v.boolVal ? "True" : "False";
            return v.boolVal ? "-1" : "0";
        // Seven digits suit a float's precision: 0.1f prints as 0.1 instead of showing the extra
        // digits of its double form.
        case VT_R4: std::snprintf(text, sizeof text, "%.7G", static_cast<double>(v.fltVal)); return text;
        case VT_R8: std::snprintf(text, sizeof text, "%.15G", v.dblVal); return text;
        default: {
            const Number n = NumberOf(v);
            if (n.kind == Number::Kind::Unsigned)
                std::snprintf(text, sizeof text, "%llu", n.u);
            else
                std::snprintf(text, sizeof text, "%lld", n.s);
            return text;
        }
    }
}

// Text to a number: optional blanks, sign, digits with at most one '.', optional exponent.
bool ParseNumber(const std::string& text, Number& n) {
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string trimmed = text.substr(begin, end - begin + 1);
    bool integral = true;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // Only the characters are screened here, which keeps out forms strtod would accept, such
        // as "inf" or hexadecimal. Misplaced ones, as in "1.2.3" or "5e", are caught by the stop
        // check at the end.
        if (c == '.' || c == 'e' || c == 'E')
            integral = false;
        else if (!(std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '+' || c == '-') && (i == 0 || trimmed[i - 1] == 'e' || trimmed[i - 1] == 'E'))))
            return false;
    }
    const char* start = trimmed.c_str();
    char* stop = nullptr;
    // The strto functions set errno on failure but do not reset it, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    if (integral) {
        // Without a minus sign the text is read as unsigned, so that the upper half of VT_UI8 can
        // be reached. Negative text needs strtoll, because strtoull would accept the minus and
        // wrap the value.
        if (trimmed[0] != '-') {
            n.kind = Number::Kind::Unsigned;
            n.u = std::strtoull(start, &stop, 10);
        } else {
            n.kind = Number::Kind::Signed;
            n.s = std::strtoll(start, &stop, 10);
        }
        if (errno == ERANGE) {  // beyond 64 bits: carried on as a real, which will overflow its target
            n.kind = Number::Kind::Real;
            // A string of 30 digits thus still converts to VT_R8.
            n.r = std::strtod(start, &stop);
            return *stop == '\0';
        }
    } else {
        n.kind = Number::Kind::Real;
        n.r = std::strtod(start, &stop);
    }
    // The whole text must be consumed and at least one digit read; a lone "+" fails because stop
    // equals start.
    return stop && *stop == '\0' && stop != start;
}

// Comparing lengths first keeps b[i] inside the literal.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Converts a non-reference value; out receives a value it owns.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
    out = VARIANT{};
    // Must precede the refusals below: it is what lets VT_NULL convert to VT_NULL and an array to
    // its own type.
    if (src.vt == vt) return CopyValue(&out, src);
    // Anything, even an array or VT_NULL, converts to VT_EMPTY by dropping its value.
    if (vt == VT_EMPTY) return S_OK;
    if ((src.vt | vt) & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    if (src.vt == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;

    if (src.vt == VT_EMPTY) {
        if (vt == VT_BSTR) {
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(nullptr, 0);
            return out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        // An empty VARIANT becomes 0, or False for VT_BOOL.
        if (IsNumericType(vt)) return NumberInto(Number{}, vt, out);
        return DISP_E_TYPEMISMATCH;
    }
    if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
        if (vt != VT_UNKNOWN && vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        // A null interface pointer converts by changing the tag alone.
        if (!src.punkVal) return S_OK;
        void* object = nullptr;
        const HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object);
        if (FAILED(hr)) {
            out.vt = VT_EMPTY;
            return DISP_E_TYPEMISMATCH;
        }
        // QueryInterface has already counted this reference, and out now owns it.
        out.punkVal = static_cast<IUnknown*>(object);
        return S_OK;
    }
    if (IsNumericType(src.vt)) {
        if (vt == VT_BSTR) {
            out.vt = VT_BSTR;
            out.bstrVal = BstrFromUtf8(TextOf(src, flags));
            return out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        if (IsNumericType(vt)) return NumberInto(NumberOf(src), vt, out);
        return DISP_E_TYPEMISMATCH;
    }
    if (src.vt == VT_BSTR) {
        if (!IsNumericType(vt)) return DISP_E_TYPEMISMATCH;
        const std::string text = Utf8FromBstr(src.bstrVal);
        // The words are recognised only for a VT_BOOL target; "True" to VT_I4 is a type mismatch.
        // Other text is tried as a number, so "0" gives False and "2.5" gives True.
        if (vt == VT_BOOL) {
            if (EqualsIgnoringCase(text, "True") || EqualsIgnoringCase(text, "#TRUE#")) {
                out.vt = VT_BOOL;
                out.boolVal = VARIANT_TRUE;
                return S_OK;
            }
            if (EqualsIgnoringCase(text, "False") || EqualsIgnoringCase(text, "#FALSE#")) {
                out.vt = VT_BOOL;
                out.boolVal = VARIANT_FALSE;
                return S_OK;
            }
        }
        Number n;
        if (text.find('\0') != std::string::npos || !ParseNumber(text, n)) return DISP_E_TYPEMISMATCH;
        return NumberInto(n, vt, out);
    }
    // Reached, for instance, by a VT_DATE held in a VARIANT that the source refers to, as the
    // caller checks only the outer tag.
    return DISP_E_TYPEMISMATCH;
}

// These types can be copied but not converted, not even to themselves. Masking the modifiers
// extends this to arrays of them and references to them.
bool IsUnsupported(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    return base == VT_CY || base == VT_DATE || base == VT_DECIMAL || base == VT_ERROR;
}

// Declared early for the functions below. It consumes fresh whether it succeeds or fails, so
// callers must not clear it afterwards.
HRESULT Replace(VARIANT* dest, VARIANT& fresh);

}  // namespace

// Overwrites without releasing, so it suits raw memory; a VARIANT that owns something needs
// VariantClear.
void VariantInit(VARIANT* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

// The tag decides what gets freed, so v must have been initialised. A reference is merely dropped
// and its target left untouched. On failure v keeps its value.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!IsValidType(v->vt)) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                if (FAILED(hr)) return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Skips a needless copy and release. The type is not checked in this case.
    if (dest == src) return S_OK;
    if (!IsValidType(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    const HRESULT hr = CopyValue(&copy, *src);
    return FAILED(hr) ? hr : Replace(dest, copy);
}

// Unlike VariantCopy, this follows a reference and gives dest a value of its own. The dereferenced
// view is borrowed, so it must not be cleared.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!IsValidType(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT value;
    if (!Dereference(*src, value)) return E_INVALIDARG;
    VARIANT copy;
    const HRESULT hr = CopyValue(&copy, value);
    return FAILED(hr) ? hr : Replace(dest, copy);
}

// The locale is ignored.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
    return VariantChangeType(dest, src, flags, vt);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    // A by-reference target is refused, since a converted value has no variable to refer to. The
    // source may be a reference.
    if (!IsValidType(src->vt) || !IsValidType(vt) || (vt & VT_BYREF)) return DISP_E_BADVARTYPE;
    if (IsUnsupported(src->vt) || IsUnsupported(vt)) return DISP_E_BADVARTYPE;
    VARIANT value;
    if (!Dereference(*src, value)) return E_INVALIDARG;
    VARIANT converted;
    const HRESULT hr = Convert(value, flags, vt, converted);
    return FAILED(hr) ? hr : Replace(dest, converted);
}

namespace {
// Puts a complete new value into dest, releasing dest's old one; dest may be where the new value
// came from, which is why the value is made first. When the old value cannot be released (a
// locked array), the new one is released instead and dest keeps its value.
HRESULT Replace(VARIANT* dest, VARIANT& fresh) {
    // Fails for an invalid tag in dest as well as for an array that cannot be destroyed.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&fresh);
        return cleared;
    }
    *dest = fresh;
    return S_OK;
}
}  // namespace
