// VARIANT values for tests; the caller owns what they hold (VariantClear).
#pragma once

#include "platform/com/oleauto.h"

namespace platform_test {

inline VARIANT Of(VARTYPE vt) {
    VARIANT x{};
    x.vt = vt;
    return x;
}
inline VARIANT I4(LONG v) {
    VARIANT x = Of(VT_I4);
    x.lVal = v;
    return x;
}
inline VARIANT R8(double v) {
    VARIANT x = Of(VT_R8);
    x.dblVal = v;
    return x;
}
inline VARIANT Bool(bool v) {
    VARIANT x = Of(VT_BOOL);
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
inline VARIANT Text(const char* v) {
    VARIANT x = Of(VT_BSTR);
    x.bstrVal = BstrFromUtf8(v);
    return x;
}

}  // namespace platform_test
