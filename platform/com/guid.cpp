/*
 * Converts GUIDs to and from braced hexadecimal text, with the UTF-16 functions only widening or
 * narrowing characters around the narrow-string pair, so both widths share one format.
 */
#include "platform/com/guid.h"

#include <cstdio>

std::string GuidToString(REFGUID g) {
    // 32 digits, 4 hyphens and 2 braces make 38 characters, plus the NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool GuidFromText(std::string_view text, GUID& out) {
    GUID parsed{};
    if (!rovovez::guid_detail::Parse(text, parsed)) return false;
    out = parsed;
    return true;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
    if (!buffer || capacity < 39) return 0;
    const std::string text = GuidToString(guid);
    for (int i = 0; i < 38; ++i) buffer[i] = static_cast<OLECHAR>(text[static_cast<std::size_t>(i)]);
    buffer[38] = 0;
    return 39;
}

namespace {
HRESULT GuidFromOleText(LPCOLESTR text, GUID* guid) {
    if (!text || !guid) return E_POINTER;
    std::string narrow;
    // Stops once 39 characters are collected, which is already too long for Parse to accept.
    for (const OLECHAR* p = text; *p && narrow.size() <= 38; ++p) {
        // Must precede the cast, which would otherwise cut U+0141 down to 0x41, a valid digit 'A'.
        if (*p > 0x7F) return CO_E_CLASSSTRING;
        narrow += static_cast<char>(*p);
    }
    return GuidFromText(narrow, *guid) ? S_OK : CO_E_CLASSSTRING;
}
}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) { return GuidFromOleText(text, clsid); }
HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return GuidFromOleText(text, iid); }
