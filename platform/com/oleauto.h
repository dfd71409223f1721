// Automation data types: BSTR strings, VARIANT values and SAFEARRAY arrays, with the ownership
// rules the components follow (what a function returns belongs to the caller; VariantClear frees
// what a VARIANT owns, VariantCopy makes a deep copy).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/guid.h"

struct IUnknown;
struct IDispatch;

// A BSTR points at UTF-16 text that is preceded by its length in bytes (4 bytes) and followed by a
// NUL; it may hold embedded NULs. A NULL BSTR is the empty string everywhere.
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;

BSTR SysAllocString(const OLECHAR* text);                  // NULL text gives NULL
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // NULL text gives `length` zeroed chars
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
void SysFreeString(BSTR text);     // NULL is fine
UINT SysStringLen(BSTR text);      // characters, 0 for NULL
UINT SysStringByteLen(BSTR text);  // bytes, 0 for NULL
// Replace *target with a copy of text (freeing the old one); FALSE when out of memory, *target kept.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);

// The platform's 8-bit code page is UTF-8. Malformed input becomes U+FFFD, never an error.
BSTR BstrFromUtf8(std::string_view text);
std::string Utf8FromBstr(BSTR text);  // the whole BSTR, embedded NULs included
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

typedef WORD VARTYPE;
typedef std::int16_t VARIANT_BOOL;
typedef LONG SCODE;
typedef DOUBLE DATE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef DISPID MEMBERID;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// fFeatures bits.
inline constexpr USHORT FADF_BSTR = 0x0100;      // elements are BSTRs, freed on destroy
inline constexpr USHORT FADF_UNKNOWN = 0x0200;   // elements are IUnknown*, released on destroy
inline constexpr USHORT FADF_DISPATCH = 0x0400;  // elements are IDispatch*, released on destroy
inline constexpr USHORT FADF_VARIANT = 0x0800;   // elements are VARIANTs, cleared on destroy

// An array of cDims dimensions. rgsabound holds cDims entries in the order the dimensions were
// given to SafeArrayCreate (rgsabound[0] is the first, leftmost dimension). Elements are stored
// with the first dimension varying fastest.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    VARTYPE vt;  // the element type
    SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

// The value union follows vt and three reserved words, as in every automation VARIANT.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } record;  // records are not supported; the member gives the union its full width
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

void VariantInit(VARIANT* v);
// Frees what v owns (BSTR, array, interface reference) and makes it VT_EMPTY. Not for NULL.
HRESULT VariantClear(VARIANT* v);
// Clears dest, then deep-copies src into it (a by-reference src is copied as a reference).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Like VariantCopy but a by-reference src is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;  // Booleans become "True"/"False", not "-1"/"0"

// Converts src to the type vt into dest (dest may be src: it is converted in place). Numbers are
// rounded half to even when they lose their fraction. Results: S_OK; DISP_E_TYPEMISMATCH when
// there is no conversion (text that is no number, NULL, an interface, an array to a scalar);
// DISP_E_OVERFLOW when the value does not fit; DISP_E_BADVARTYPE for types this platform does not
// hold (VT_CY, VT_DECIMAL, ...). On failure dest is left unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// Arrays of VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8, VT_R4,
// VT_R8, VT_BOOL, VT_ERROR, VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH. Data are zeroed on
// creation. Element counts whose total size overflows give NULL.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// DISP_E_ARRAYISLOCKED while data are accessed or locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);                   // E_UNEXPECTED when not locked
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);  // locks
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);             // unlocks
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// dim counts from 1; DISP_E_BADINDEX for a dimension the array lacks.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lowerBound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* upperBound);
// indices: one per dimension, in the order of the dimensions. DISP_E_BADINDEX outside the bounds. Get copies out (a
// BSTR or VARIANT is deep-copied, an interface AddRef'ed); Put copies in, freeing the old element.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
