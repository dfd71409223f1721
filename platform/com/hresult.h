// Result codes of every component method: negative values are failures.
#pragma once

#include "platform/base/wintypes.h"

// Signed 32 bits wide, so the top bit of a code is its sign and the two tests below need only
// compare with zero.
typedef std::int32_t HRESULT;

// True for S_FALSE as well as S_OK, so code that must tell the two apart has to compare with S_OK
// itself.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The numeric values are the conventional ones so that codes read from logs and written by
// other tools mean the same thing.
#define ROVOVEZ_HR(value) static_cast<HRESULT>(static_cast<std::uint32_t>(value))

inline constexpr HRESULT S_OK = 0;
// A success code that carries a "no": Module::CanUnloadNow returns it while objects or locks
// remain.
inline constexpr HRESULT S_FALSE = 1;
// Codes from here on have the top bit set and turn negative in the cast: 0x80004001 becomes
// -2147467263, which FAILED recognises.
inline constexpr HRESULT E_NOTIMPL = ROVOVEZ_HR(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = ROVOVEZ_HR(0x80004002u);
inline constexpr HRESULT E_POINTER = ROVOVEZ_HR(0x80004003u);
inline constexpr HRESULT E_ABORT = ROVOVEZ_HR(0x80004004u);
inline constexpr HRESULT E_FAIL = ROVOVEZ_HR(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = ROVOVEZ_HR(0x8000FFFFu);
// This code and the three after it equal what HRESULT_FROM_WIN32 yields for 5, 6, 14 and 87, so a
// converted system error compares equal to the named constant.
inline constexpr HRESULT E_ACCESSDENIED = ROVOVEZ_HR(0x80070005u);
inline constexpr HRESULT E_HANDLE = ROVOVEZ_HR(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = ROVOVEZ_HR(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = ROVOVEZ_HR(0x80070057u);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = ROVOVEZ_HR(0x80040110u);
// Module::GetClassObject gives this for a CLSID its class table lacks; a known class without the
// requested interface gives E_NOINTERFACE instead.
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ROVOVEZ_HR(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = ROVOVEZ_HR(0x80040150u);
// Module registration reports this when its own steps succeeded but the registry transaction
// around them did not.
inline constexpr HRESULT REGDB_E_WRITEREGDB = ROVOVEZ_HR(0x80040151u);
inline constexpr HRESULT REGDB_E_KEYMISSING = ROVOVEZ_HR(0x80040152u);
inline constexpr HRESULT REGDB_E_INVALIDVALUE = ROVOVEZ_HR(0x80040153u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = ROVOVEZ_HR(0x80040154u);
inline constexpr HRESULT REGDB_E_IIDNOTREG = ROVOVEZ_HR(0x80040155u);
// Covers malformed interface identifiers too, since CLSIDFromString and IIDFromString share one
// parser.
inline constexpr HRESULT CO_E_CLASSSTRING = ROVOVEZ_HR(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = ROVOVEZ_HR(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = ROVOVEZ_HR(0x800401F9u);
inline constexpr HRESULT SELFREG_E_TYPELIB = ROVOVEZ_HR(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = ROVOVEZ_HR(0x80040201u);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = ROVOVEZ_HR(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = ROVOVEZ_HR(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = ROVOVEZ_HR(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = ROVOVEZ_HR(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = ROVOVEZ_HR(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = ROVOVEZ_HR(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = ROVOVEZ_HR(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = ROVOVEZ_HR(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = ROVOVEZ_HR(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = ROVOVEZ_HR(0x8002000Bu);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = ROVOVEZ_HR(0x8002000Cu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = ROVOVEZ_HR(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = ROVOVEZ_HR(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = ROVOVEZ_HR(0x8002000Fu);

inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = ROVOVEZ_HR(0x8002802Bu);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = ROVOVEZ_HR(0x8002801Du);
inline constexpr HRESULT TYPE_E_INVALIDSTATE = ROVOVEZ_HR(0x80028029u);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = ROVOVEZ_HR(0x80029C4Au);
inline constexpr HRESULT TYPE_E_INVDATAREAD = ROVOVEZ_HR(0x80028018u);

// A Win32 error code (GetLastError, registry results) as an HRESULT.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
    // Zero stays S_OK and a negative value, already a failure HRESULT, passes through unchanged. A
    // positive code keeps its low 16 bits under 0x80070000: 5 becomes 0x80070005, which is
    // E_ACCESSDENIED.
    return error <= 0 ? static_cast<HRESULT>(error)
                      : ROVOVEZ_HR((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}
