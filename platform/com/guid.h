// 128-bit identifiers of classes, interfaces, type libraries and categories.
//
//   inline constexpr CLSID CLSID_Thing = GuidFromString("{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}");
//
// GuidFromString is evaluated at compile time for such constants; a malformed literal does not
// compile. At run time use CLSIDFromString / IIDFromString, which report malformed text.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hresult.h"

typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
    // An order, so that GUIDs can key ordered containers.
    friend constexpr bool operator<(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
        return false;
    }
};

typedef GUID IID;
typedef GUID CLSID;
typedef GUID CATID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const CATID& REFCATID;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace rovovez::guid_detail {
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, hex digits either case);
// returns false on any other text.
constexpr bool Parse(std::string_view text, GUID& out) {
    if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
    int digits[32] = {};
    int n = 0;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0) return false;
        digits[n++] = v;
    }
    auto take = [&](int from, int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value * 16 + static_cast<std::uint32_t>(digits[from + i]);
        return value;
    };
    out.Data1 = take(0, 8);
    out.Data2 = static_cast<WORD>(take(8, 4));
    out.Data3 = static_cast<WORD>(take(12, 4));
    for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<BYTE>(take(16 + 2 * i, 2));
    return true;
}
}  // namespace rovovez::guid_detail

consteval GUID GuidFromString(std::string_view text) {
    GUID g{};
    if (!rovovez::guid_detail::Parse(text, g)) throw "malformed GUID literal";  // a compile-time error
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as written into the registry.
std::string GuidToString(REFGUID guid);
// Parses the registry form; false for malformed text (out is then unchanged).
bool GuidFromText(std::string_view text, GUID& out);

// Writes the braced form and a terminating NUL into buffer; returns the characters written
// including the NUL (39), or 0 when the buffer holds fewer than 39 characters.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// Parses the braced form; CO_E_CLASSSTRING for malformed text, E_POINTER for a NULL argument.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
