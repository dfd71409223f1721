// BSTR layout: a 4-byte byte count, the UTF-16 characters, then a NUL character. The pointer
// handed out points at the first character.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/oleauto.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Returns a pointer just past the prefix, or null when the size is refused or malloc fails. Three
// characters are 6 bytes, so the block is 4 + 6 + 2 = 12 bytes and the text starts at offset 4.
// The text itself is left uninitialised for the caller to fill.
BSTR Allocate(std::size_t bytes) {
    // The byte count must fit its 32-bit prefix, with room for the terminator.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 2 * sizeof(OLECHAR)) return nullptr;
    void* block = std::malloc(kPrefix + bytes + sizeof(OLECHAR));
    if (!block) return nullptr;
    const std::uint32_t count = static_cast<std::uint32_t>(bytes);
    // The stored count leaves out the terminator.
    std::memcpy(block, &count, kPrefix);
    char* text = static_cast<char*>(block) + kPrefix;
    std::memset(text + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}

// Steps back to the address malloc returned, which both free and the count need. Callers rule out
// null first.
void* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefix; }

std::size_t Length(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Picks the shortest encoding. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 |
// 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    // Null stays null instead of becoming an empty string.
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(Length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    BSTR result = Allocate(static_cast<std::size_t>(length) * sizeof(OLECHAR));
    if (!result) return nullptr;
    // The length rules here, so NULs inside the text are copied too. Without a source the
    // characters are zeroed, ready to be filled by the caller.
    if (text)
        std::memcpy(result, text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
    else
        std::memset(result, 0, static_cast<std::size_t>(length) * sizeof(OLECHAR));
    return result;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) {
    BSTR result = Allocate(byteLength);
    if (!result) return nullptr;
    // An odd byte count still ends with a whole NUL character after the bytes.
    char* raw = reinterpret_cast<char*>(result);
    if (bytes)
        std::memcpy(raw, bytes, byteLength);
    else
        std::memset(raw, 0, byteLength);
    raw[byteLength] = 0;
    return result;
}

void SysFreeString(BSTR text) {
    if (text) std::free(BlockOf(text));
}

// A null string counts as empty.
UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t count;
    std::memcpy(&count, BlockOf(text), kPrefix);
    return count;
}

// Division rounds down: a string made from 5 bytes reports 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (!target) return FALSE;
    // The copy is made before the old string is freed, since the text may lie inside it. When
    // allocation fails, the target keeps its old string.
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy) return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    // Null text succeeds and leaves a null target, whereas SysReAllocStringLen turns null text
    // into a zeroed string of the given length.
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(target, text, static_cast<UINT>(Length(text)));
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: no byte yields more than one unit, and a four-byte sequence
    // yields two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t c;
        if (lead < 0x80) {
            extra = 0;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // C0 and C1 are left out because they could only start overlong forms.
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
        } else {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        // Counts the bytes used, lead included. A byte that is no continuation stops the loop
        // without being consumed, so it is decoded next as a lead of its own: E2 82 41 gives one
        // U+FFFD and then "A".
        std::size_t j = 1;
        for (; j <= static_cast<std::size_t>(extra) && i + j < text.size(); ++j) {
            const unsigned char next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80) break;
            c = (c << 6) | (next & 0x3F);
        }
        const bool complete = j == static_cast<std::size_t>(extra) + 1;
        // Overlong forms, surrogates and values above U+10FFFF are not characters.
        const bool valid = complete && !(extra == 2 && c < 0x800) && !(extra == 3 && c < 0x10000) &&
                           !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
        if (!valid) {
            out += static_cast<char16_t>(kReplacement);
            i += j;  // the lead byte and the continuation bytes that belonged to it
            continue;
        }
        if (c >= 0x10000) {
            // The 20 bits left are split over two surrogates. U+1F600 becomes 0xF600, whose upper
            // part 0x3D gives D83D and lower part 0x200 gives DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += j;
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    // Only a starting size: a single unit can need three bytes, and the string then grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low surrogate was used up with the high one.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);  // an unpaired surrogate
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    // Empty input still yields an allocated string of length 0, so null means that allocation
    // failed. The result is released with SysFreeString.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The length comes from the prefix, so embedded NULs survive, and null gives an empty string.
std::string Utf8FromBstr(BSTR text) { return Utf8FromUtf16(std::u16string_view(text, SysStringLen(text))); }
