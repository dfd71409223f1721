// BSTR, GUID, VARIANT and SAFEARRAY rules.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "tests/platform/variants.h"

namespace {

using platform_test::Bool;
using platform_test::I4;
using platform_test::Of;
using platform_test::R8;
using platform_test::Text;

// ---- BSTR and text --------------------------------------------------------------------------

TEST(Bstr, KeepsLengthAndEmbeddedNuls) {
    // The text holds a NUL after two characters. A function that looks for the terminator would
    // stop there, so the length of 5 is passed explicitly.
    const char16_t text[] = u"ab\0cd";
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    // The byte length counts two bytes a character and leaves out the terminator: 5 * 2 = 10.
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(s[5], u'\0');  // terminated after the counted characters
    EXPECT_EQ(Utf8FromBstr(s), std::string("ab\0cd", 5));
    SysFreeString(s);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(Utf8FromBstr(nullptr), "");
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    // A null source with a length is different from a null string: it allocates room for that many
    // characters, which the caller can fill in. Here they start as zeros, and the length is 3 all
    // the same.
    BSTR zeroed = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 3u);
    EXPECT_EQ(zeroed[0], u'\0');
    SysFreeString(zeroed);
}

TEST(Bstr, ReAllocReplacesTheOldString) {
    BSTR s = SysAllocString(u"first");
    ASSERT_TRUE(SysReAllocString(&s, u"second value"));
    EXPECT_EQ(Utf8FromBstr(s), "second value");
    // The length wins over the terminator of the source, so two characters of "xyz" are taken. The
    // call also frees the string that the variable held.
    ASSERT_TRUE(SysReAllocStringLen(&s, u"xyz", 2));
    EXPECT_EQ(Utf8FromBstr(s), "xy");
    // A null source frees the old string and leaves null in the variable, which is why the test
    // ends without SysFreeString.
    ASSERT_TRUE(SysReAllocString(&s, nullptr));
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, OddByteLengthStaysTerminated) {
    BSTR s = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // Character length is the byte length divided by two and rounded down, so 3 bytes count as 1
    // character. The byte length is the one that keeps the odd byte.
    EXPECT_EQ(SysStringLen(s), 1u);
    // Four bytes are compared to take in the zero that follows the three counted ones.
    EXPECT_EQ(std::memcmp(s, "abc\0", 4), 0);
    SysFreeString(s);
}

// One row of the conversion table. The two texts must be equivalent, because the test converts in
// both directions, so malformed input doesn't belong here.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Test lists show a case by its name rather than the bytes of its pointers.
void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Conversion : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Conversion, RoundTrips) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
    // The BSTR is read back by its stored length, not up to a terminator, so a wrong length prefix
    // would show here.
    BSTR s = BstrFromUtf8(c.utf8);
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), c.utf16);
    SysFreeString(s);
}

// The rows go through the encoded lengths from one to four bytes. The last of these needs two
// UTF-16 units: U+1F4F7 less 0x10000 is 0xF4F7, whose upper bits give 0xD83D and whose lower ten
// give 0xDCF7. The lambda uses the name of a row as the name of its test, so names have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Text, Utf8Conversion,
                         ::testing::Values(Utf8Case{"ascii", "http://cam/a.jpg", u"http://cam/a.jpg"},
                                           Utf8Case{"two_byte", "K\xC3\xB6ln", u"K\u00F6ln"},
                                           Utf8Case{"three_byte", "\xE2\x82\xAC", u"\u20AC"},
                                           Utf8Case{"surrogate_pair", "\xF0\x9F\x93\xB7", u"\U0001F4F7"},
                                           Utf8Case{"empty", "", u""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
    // Each bad sequence becomes one U+FFFD, not one for every byte: the three bytes E0 80 80 give
    // a single mark. A valid character that follows is kept, as with the bracket after the lone
    // C3. By plain bit arithmetic ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000, and
    // neither is a character.
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xFFz", u"a\uFFFDz"},          // a byte that never starts a character
        {"a\xC3", u"a\uFFFD"},            // cut off at the end
        {"\xC3(", u"\uFFFD("},            // continuation missing
        {"\xE0\x80\x80", u"\uFFFD"},      // overlong
        {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16FromUtf8(c.in), c.out) << c.in;
    // The opposite direction follows the same rule: a lone surrogate has no UTF-8 form, so the
    // three bytes of U+FFFD stand in for it.
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // unpaired surrogate
}

// ---- GUID -----------------------------------------------------------------------------------

TEST(Guid, TextFormsRoundTrip) {
    // The parse runs at compile time, which the static_assert below depends on. The input mixes
    // letter cases, while the text produced from it is in capitals.
    constexpr GUID g = GuidFromString("{89e87bd3-9956-4B05-BBB7-D81F986DAEC9}");
    static_assert(g.Data1 == 0x89E87BD3 && g.Data2 == 0x9956 && g.Data4[7] == 0xC9);
    EXPECT_EQ(GuidToString(g), "{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}");
    // The text has 32 digits, 4 hyphens and 2 braces, 38 characters in all, and the terminator
    // makes 39. The returned count includes the terminator, and a buffer of 38 gives 0.
    OLECHAR buffer[39];
    ASSERT_EQ(StringFromGUID2(g, buffer, 39), 39);
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(buffer, &parsed), S_OK);
    EXPECT_EQ(parsed, g);
    EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);
}

TEST(Guid, MalformedTextIsRefused) {
    // After the empty text, each entry breaks one rule: no braces, a digit too few, text after the
    // closing brace, a wrong separator and a letter that isn't a hex digit.
    const char16_t* bad[] = {u"",
                             u"89E87BD3-9956-4B05-BBB7-D81F986DAEC9",
                             u"{89E87BD3-9956-4B05-BBB7-D81F986DAEC}",
                             u"{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}x",
                             u"{89E87BD3+9956-4B05-BBB7-D81F986DAEC9}",
                             u"{89E87BD3-9956-4B05-BBB7-D81F986DAECG}"};
    for (const char16_t* text : bad) {
        // The output starts as a recognisable id, so a parser that writes the parts it has read
        // before it finds the error would be caught.
        CLSID clsid = IID_IDispatch;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << Utf8FromUtf16(text);
        EXPECT_EQ(clsid, IID_IDispatch);  // untouched
    }
    EXPECT_EQ(CLSIDFromString(nullptr, nullptr), E_POINTER);
}

// ---- VARIANT --------------------------------------------------------------------------------

class VariantTest : public ::testing::Test {
protected:
    // VariantInit writes the empty type without reading the old contents. The members start
    // uninitialised, so VariantClear here could free a garbage pointer.
    void SetUp() override {
        VariantInit(&a_);
        VariantInit(&b_);
    }
    // Whatever a test leaves in the two variants is freed here, and the clear must succeed. A test
    // that locks an array or sets an invalid type has to undo that before it ends.
    void TearDown() override {
        EXPECT_EQ(VariantClear(&a_), S_OK);
        EXPECT_EQ(VariantClear(&b_), S_OK);
    }
    // The old value is cleared before the type is overwritten; otherwise a string already held
    // would be lost. The variant must be initialised on entry.
    void SetText(VARIANT& v, const char* text) {
        VariantClear(&v);
        v.vt = VT_BSTR;
        v.bstrVal = BstrFromUtf8(text);
    }
    VARIANT a_;
    VARIANT b_;
};

TEST_F(VariantTest, LayoutMatchesTheAutomationVariant) {
    // The type and the reserved words take the first 8 bytes, and the value starts after them.
    // With 64-bit pointers the largest member of the union takes 16 bytes, which gives 8 + 16 =
    // 24.
    EXPECT_EQ(sizeof(VARIANT), 24u);
    EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
    EXPECT_EQ(a_.vt, VT_EMPTY);
}

TEST_F(VariantTest, CopyIsDeepForStrings) {
    SetText(a_, "feed");
    ASSERT_EQ(VariantCopy(&b_, &a_), S_OK);
    ASSERT_EQ(b_.vt, VT_BSTR);
    EXPECT_NE(b_.bstrVal, a_.bstrVal);
    EXPECT_EQ(Utf8FromBstr(b_.bstrVal), "feed");
    SetText(a_, "changed");  // frees a's string: b's copy must survive
    EXPECT_EQ(Utf8FromBstr(b_.bstrVal), "feed");
    // This guards against clearing the destination first: source and destination are the same
    // here, so that would free the string before it was copied.
    EXPECT_EQ(VariantCopy(&a_, &a_), S_OK);  // onto itself: nothing happens
    EXPECT_EQ(Utf8FromBstr(a_.bstrVal), "changed");
}

TEST_F(VariantTest, CopyOfArrayCopiesTheElements) {
    a_.vt = VT_ARRAY | VT_UI1;
    a_.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    static_cast<BYTE*>(a_.parray->pvData)[1] = 42;
    ASSERT_EQ(VariantCopy(&b_, &a_), S_OK);
    // This has to be an ASSERT to stop the test before the element is read, because two variants
    // with one array would mean that writes through one show in the other.
    ASSERT_NE(b_.parray, a_.parray);
    EXPECT_EQ(static_cast<BYTE*>(b_.parray->pvData)[1], 42);
}

TEST_F(VariantTest, CopyByReferenceKeepsOrFollowsTheReference) {
    LONG value = 7;
    a_.vt = VT_I4 | VT_BYREF;
    a_.plVal = &value;
    // A plain copy of a reference copies the pointer, so both variants refer to the same local
    // value. VariantCopyInd below reads through it and leaves an independent number in b_.
    ASSERT_EQ(VariantCopy(&b_, &a_), S_OK);
    EXPECT_EQ(b_.vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(b_.plVal, &value);
    ASSERT_EQ(VariantCopyInd(&b_, &a_), S_OK);
    EXPECT_EQ(b_.vt, VT_I4);
    EXPECT_EQ(b_.lVal, 7);
}

TEST_F(VariantTest, AReferenceToAnArrayIsCopiedClearedAndFollowedAsOne) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(array, nullptr);
    static_cast<BYTE*>(array->pvData)[2] = 0x5A;
    a_.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
    // The variant refers to the local variable that holds the array pointer, one level further
    // than parray. The variable must therefore outlive each use of the reference.
    a_.pparray = &array;
    ASSERT_EQ(VariantCopy(&b_, &a_), S_OK);  // the reference itself
    EXPECT_EQ(b_.vt, VT_ARRAY | VT_UI1 | VT_BYREF);
    EXPECT_EQ(b_.pparray, &array);
    // The destination still holds a reference at this point. Replacing it mustn't destroy the
    // array, which is also the source of the copy.
    ASSERT_EQ(VariantCopyInd(&b_, &a_), S_OK);  // a copy of the array it refers to
    EXPECT_EQ(b_.vt, VT_ARRAY | VT_UI1);
    ASSERT_NE(b_.parray, nullptr);
    EXPECT_NE(b_.parray, array);
    EXPECT_EQ(static_cast<BYTE*>(b_.parray->pvData)[2], 0x5A);
    ASSERT_EQ(VariantClear(&a_), S_OK);  // a reference owns nothing: the array stays
    EXPECT_EQ(a_.vt, VT_EMPTY);
    // The local code still owns the original and destroys it here. The copy in b_ is separate and
    // is freed by TearDown.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST_F(VariantTest, ClearRefusesALockedArrayAndKeepsIt) {
    a_.vt = VT_ARRAY | VT_UI1;
    a_.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    void* data = nullptr;
    // Access to the data locks the array, since destroying it would leave the caller with a
    // dangling pointer. VariantClear must then fail without changing the type, so that the owner
    // can try again.
    ASSERT_EQ(SafeArrayAccessData(a_.parray, &data), S_OK);
    EXPECT_EQ(VariantClear(&a_), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(a_.vt, VT_ARRAY | VT_UI1);
    // The lock is given back so that the clear in TearDown can free the array.
    ASSERT_EQ(SafeArrayUnaccessData(a_.parray), S_OK);
}

TEST_F(VariantTest, ClearRefusesAnInvalidType) {
    a_.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&a_), DISP_E_BADVARTYPE);
    // The type is put back by hand, because the refused clear left it as it was and the one in
    // TearDown would fail too.
    a_.vt = VT_EMPTY;
}

// A row holds a function that makes the source and not a ready VARIANT. A string variant owns its
// text, so each run needs one of its own that it can clear, and copying the row mustn't copy a
// pointer that someone frees.
struct Conversion {
    const char* name;
    VARIANT (*make)();
    VARTYPE to;
    HRESULT expected;
    std::string text;  // the result as text, checked when the conversion succeeds
};

void PrintTo(const Conversion& c, std::ostream* out) { *out << c.name; }

std::string AsText(VARIANT& v) {
    VARIANT text;
    VariantInit(&text);
    // The flag turns booleans into "True" and "False", which keeps them apart from the number -1
    // in the table. The question mark isn't an expected text in any row, so a failed conversion
    // can't pass unnoticed.
    if (FAILED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR))) return "?";
    std::string out = Utf8FromBstr(text.bstrVal);
    VariantClear(&text);
    return out;
}

class VariantChange : public ::testing::TestWithParam<Conversion> {};

TEST_P(VariantChange, GivesTheExpectedValueOrError) {
    const Conversion& c = GetParam();
    VARIANT source = c.make();
    VARIANT dest;
    VariantInit(&dest);
    // The destination starts as a known short, 99, so that a failed conversion can be shown to
    // have changed neither the type nor the value. It owns nothing, so a successful conversion may
    // simply replace it.
    dest.vt = VT_I2;
    dest.iVal = 99;
    EXPECT_EQ(VariantChangeType(&dest, &source, 0, c.to), c.expected);
    if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(dest.vt, c.to);
        EXPECT_EQ(AsText(dest), c.text);
    } else {
        EXPECT_EQ(dest.vt, VT_I2);  // a failed conversion leaves dest alone
        EXPECT_EQ(dest.iVal, 99);
    }
    VariantClear(&dest);
    VariantClear(&source);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and the text "6.5"
// gives 6. Range is checked against the target: 40000 exceeds the 32767 of a short and 3e9 the
// 2147483647 of a long. NaN counts as overflow. Text may have spaces around the number, but other
// characters after it are a type mismatch. True becomes -1, as the automation value has all bits
// set, while any conversion to a type that isn't supported gives DISP_E_BADVARTYPE.
INSTANTIATE_TEST_SUITE_P(
    Rules, VariantChange,
    ::testing::Values(
        Conversion{"i4_to_i2", [] { return I4(-300); }, VT_I2, S_OK, "-300"},
        Conversion{"i4_to_i2_overflow", [] { return I4(40000); }, VT_I2, DISP_E_OVERFLOW, ""},
        Conversion{"negative_to_ui1", [] { return I4(-1); }, VT_UI1, DISP_E_OVERFLOW, ""},
        Conversion{"r8_half_to_even_down", [] { return R8(2.5); }, VT_I4, S_OK, "2"},
        Conversion{"r8_half_to_even_up", [] { return R8(3.5); }, VT_I4, S_OK, "4"},
        Conversion{"r8_negative_half", [] { return R8(-2.5); }, VT_I2, S_OK, "-2"},
        Conversion{"r8_too_big_for_i4", [] { return R8(3e9); }, VT_I4, DISP_E_OVERFLOW, ""},
        Conversion{"r8_nan", [] { return R8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, ""},
        Conversion{"r8_to_text", [] { return R8(0.25); }, VT_BSTR, S_OK, "0.25"},
        Conversion{"text_to_i4", [] { return Text(" 1000 "); }, VT_I4, S_OK, "1000"},
        Conversion{"text_to_r8", [] { return Text("-1.5e2"); }, VT_R8, S_OK, "-150"},
        Conversion{"text_fraction_to_i2", [] { return Text("6.5"); }, VT_I2, S_OK, "6"},
        Conversion{"text_not_a_number", [] { return Text("12abc"); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
        Conversion{"text_empty", [] { return Text(""); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
        Conversion{"text_too_big", [] { return Text("99999999999999999999"); }, VT_I8, DISP_E_OVERFLOW, ""},
        Conversion{"text_to_bool_word", [] { return Text("true"); }, VT_BOOL, S_OK, "True"},
        Conversion{"text_to_bool_number", [] { return Text("0"); }, VT_BOOL, S_OK, "False"},
        Conversion{"bool_to_i4", [] { return Bool(true); }, VT_I4, S_OK, "-1"},
        Conversion{"i4_to_bool", [] { return I4(5); }, VT_BOOL, S_OK, "True"},
        Conversion{"empty_to_i4", [] { return Of(VT_EMPTY); }, VT_I4, S_OK, "0"},
        Conversion{"empty_to_text", [] { return Of(VT_EMPTY); }, VT_BSTR, S_OK, ""},
        Conversion{"null_to_i4", [] { return Of(VT_NULL); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
        Conversion{"i4_to_array", [] { return I4(1); }, VT_ARRAY | VT_UI1, DISP_E_TYPEMISMATCH, ""},
        Conversion{"to_currency", [] { return I4(1); }, VT_CY, DISP_E_BADVARTYPE, ""},
        Conversion{"null_dispatch_to_i4", [] { return Of(VT_DISPATCH); }, VT_I4, DISP_E_TYPEMISMATCH, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VariantTest, ChangeTypeInPlaceReleasesTheOldValue) {
    SetText(a_, "123");
    // Source and destination are one variant, so the text must be converted before it is freed,
    // and the number may be stored only after that. Storing first would overwrite the string
    // pointer.
    ASSERT_EQ(VariantChangeType(&a_, &a_, 0, VT_I4), S_OK);
    EXPECT_EQ(a_.vt, VT_I4);
    EXPECT_EQ(a_.lVal, 123);  // no leak of the string shows under the address sanitizer
}

TEST_F(VariantTest, ChangeTypeFollowsReferences) {
    SHORT value = 12;
    a_.vt = VT_I2 | VT_BYREF;
    a_.piVal = &value;
    ASSERT_EQ(VariantChangeType(&b_, &a_, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(b_.bstrVal), "12");
    // A reference can be a source but not a target: the function would have no variable for the
    // result to refer to.
    EXPECT_EQ(VariantChangeType(&b_, &a_, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

TEST_F(VariantTest, BooleanTextDependsOnTheFlag) {
    // A plain assignment is enough here, since a_ is empty and the boolean owns no memory. Over a
    // string it would lose the text.
    a_ = Bool(true);
    ASSERT_EQ(VariantChangeType(&b_, &a_, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(b_.bstrVal), "-1");
    ASSERT_EQ(VariantChangeType(&b_, &a_, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(b_.bstrVal), "True");
}

// ---- SAFEARRAY ------------------------------------------------------------------------------

TEST(SafeArray, VectorBoundsAndData) {
    // The arguments are the lower bound and the number of elements, so the upper bound is 0 + 5 -
    // 1 = 4.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 5);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    LONG low = -1, high = -1;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 4);
    // Dimensions are numbered from 1, so a vector has dimension 1 and nothing at 2.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &low), DISP_E_BADINDEX);
    BYTE* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i], 0) << "created zeroed";
    // The pointer from SafeArrayAccessData holds a lock, and a locked array can't be destroyed.
    // One unlock balances it, and a further one is an error that mustn't take the count below
    // zero.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, EmptyVectorHasUpperBoundBelowLower) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(array, nullptr);
    LONG high = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
    // The upper bound is lower + elements - 1, here 0 + 0 - 1 = -1, so a loop from the lower to
    // the upper bound runs no times.
    EXPECT_EQ(high, -1);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    // At either end of the LONG range an upper bound that does not fit is refused, never wrapped.
    const struct {
        LONG lower;
        ULONG elements;
    } ends[] = {{std::numeric_limits<LONG>::min(), 0}, {std::numeric_limits<LONG>::max(), 2}};
    // The first row would need -2147483648 + 0 - 1 and the second 2147483647 + 2 - 1. Both lie one
    // step outside a LONG. The arrays themselves are valid; just the question about the bound
    // fails.
    for (const auto& end : ends) {
        array = SafeArrayCreateVector(VT_UI1, end.lower, end.elements);
        ASSERT_NE(array, nullptr);
        // The marker shows that the refused call leaves the output alone.
        high = 12345;
        EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), DISP_E_OVERFLOW) << end.lower;
        EXPECT_EQ(high, 12345) << end.lower;
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }
}

TEST(SafeArray, RefusesSizesThatOverflowAndTypesItCannotHold) {
    // Three dimensions of nearly 2^32 elements, at 8 bytes each, come to about 2^99 bytes. The
    // product must be checked as it is formed, because a wrapped size could look small enough to
    // allocate.
    const SAFEARRAYBOUND huge[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 3, huge), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, huge), nullptr);
}

TEST(SafeArray, ElementsOfTwoDimensionsWithBounds) {
    // Each bound gives the element count first and the lower bound second.
    const SAFEARRAYBOUND bounds[] = {{3, 1}, {2, -1}};  // 1..3 by -1..0
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    for (LONG i = 1; i <= 3; ++i)
        for (LONG j = -1; j <= 0; ++j) {
            const LONG at[] = {i, j};
            // The value tells which indices wrote it: (1, -1) stores 9, (2, -1) stores 19 and (1,
            // 0) stores 10.
            const LONG value = i * 10 + j;
            ASSERT_EQ(SafeArrayPutElement(array, at, &value), S_OK);
        }
    // The first index runs from 1 to 3, so 4 is one too far. The second index is valid, which
    // leaves the first as the cause of the refusal.
    const LONG outside[] = {4, 0};
    const LONG value = 0;
    EXPECT_EQ(SafeArrayPutElement(array, outside, &value), DISP_E_BADINDEX);
    // The first dimension varies fastest.
    const LONG* data = static_cast<const LONG*>(array->pvData);
    // An element sits at (i - 1) + 3 * (j + 1). So (1, -1) is at 0, (2, -1) at 1 and (1, 0) at 3,
    // after the three elements with j = -1.
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[1], 19);
    EXPECT_EQ(data[3], 10);
    const LONG at[] = {2, 0};
    LONG read = 0;
    ASSERT_EQ(SafeArrayGetElement(array, at, &read), S_OK);
    EXPECT_EQ(read, 20);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, StringElementsAreOwnedCopies) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(array, nullptr);
    BSTR text = SysAllocString(u"one");
    const LONG first[] = {0};
    // For strings the BSTR itself is passed, not the address of a variable that holds it, unlike
    // the numbers above.
    ASSERT_EQ(SafeArrayPutElement(array, first, text), S_OK);
    SysFreeString(text);  // the array holds its own copy
    // Storing null must free the array's copy of "one", and the slot then takes a new string.
    ASSERT_EQ(SafeArrayPutElement(array, first, nullptr), S_OK);
    text = SysAllocString(u"two");
    ASSERT_EQ(SafeArrayPutElement(array, first, text), S_OK);
    SysFreeString(text);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    // The original goes first, so the read below works only if the copy has strings of its own and
    // doesn't share pointers.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    BSTR out = nullptr;
    // The element comes out as a new string that belongs to the caller, hence the SysFreeString
    // before the array is destroyed.
    ASSERT_EQ(SafeArrayGetElement(copy, first, &out), S_OK);
    EXPECT_EQ(Utf8FromBstr(out), "two");
    SysFreeString(out);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);  // frees the copies; leaks show under the sanitizer
}

TEST(SafeArray, VariantElementsAreClearedOnDestroy) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    ASSERT_NE(array, nullptr);
    VARIANT v = Text("inside");
    const LONG at[] = {0};
    ASSERT_EQ(SafeArrayPutElement(array, at, &v), S_OK);
    // The array took a deep copy, so clearing the local variant must leave the stored text
    // readable.
    VariantClear(&v);
    VARIANT out;
    // The output is initialised so that it is a valid empty variant when the element is copied
    // into it.
    VariantInit(&out);
    ASSERT_EQ(SafeArrayGetElement(array, at, &out), S_OK);
    EXPECT_EQ(Utf8FromBstr(out.bstrVal), "inside");
    VariantClear(&out);
    // Destroying the array has to clear each variant and not just free the block that holds them;
    // otherwise the text inside would leak.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

}  // namespace
