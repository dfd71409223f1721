// The HTTP image source's interface IKRImgSource_HTTP, its twin IKRImgSource, the class
// KRImgSource_HTTP and the type library ORVISCALib. One object fetches pictures of one feed: the
// client calls Initialise, RegisterFeed with the feed's URL (a VT_BSTR), then, again and again,
// get_Image followed by get_StatusCode. Calls on one object must never overlap.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_KRImgSource_HTTP = GuidFromString("{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}");
inline constexpr IID IID_IKRImgSource_HTTP = GuidFromString("{36FB905D-D0B2-42CB-83C3-507FC1CC3DD7}");
inline constexpr IID IID_IKRImgSource = GuidFromString("{99936288-49CE-42D8-A0A1-BD7BAFBF5510}");
inline constexpr GUID LIBID_ORVISCALib = GuidFromString("{B0743756-5E0A-49BE-9979-6D77360024EE}");
inline constexpr CATID CATID_KRImgSource = GuidFromString("{6E3C3998-E40E-427B-830D-7B3EEEDC0171}");

// Source status read through get_StatusCode. Below StatusFailed a source is usable; from 300 on the
// value is the HTTP status the server answered.
inline constexpr LONG StatusImageReady = 0; // the last get_Image delivered a picture
inline constexpr LONG StatusNoImage = 1;    // registered, no picture delivered yet
inline constexpr LONG StatusFailed = 255;   // no usable URL, an empty or oversized body, a broken read

enum KRImgSourceDispid : DISPID {
    DISPID_Initialise = 1,
    DISPID_RegisterFeed = 2,
    DISPID_UnregisterFeed = 3,
    DISPID_Image = 4,
    DISPID_ImageFormat = 5,
    DISPID_SourceDescription = 6,
    DISPID_SourceName = 7,
    DISPID_StatusCode = 8,
    DISPID_StatusText = 9,
    DISPID_UUID = 10,
    DISPID_ParamCount = 11,
    DISPID_ParamType = 12,
    DISPID_ParamName = 13,
    DISPID_ParamHelp = 14,
    DISPID_ParamValues = 15,
    DISPID_ParamValue = 16,
    DISPID_DumpData = 17,
};

// The eighteen members, in vtable order, shared by both interfaces.
#define ROVOVEZ_KRIMGSOURCE_MEMBERS                                                                     \
    /* Resets the object for a new registration. */                                                     \
    virtual HRESULT Initialise() = 0;                                                                   \
    /* Takes the URL from a VT_BSTR (anything else counts as an empty URL) and connects; the caller */  \
    /* keeps the VARIANT. E_INVALIDARG when the URL names no server; the status is StatusNoImage. */    \
    virtual HRESULT RegisterFeed(VARIANT* feed_source) = 0;                                             \
    /* Releases the connection and the receive buffer; the URL text stays. */                           \
    virtual HRESULT UnregisterFeed() = 0;                                                               \
    /* Fetches one picture: VT_ARRAY|VT_UI1, lower bound 0, 1 to 1,048,576 bytes, the caller's. */      \
    /* Without a picture only pVal->parray is written (NULL): test the array, not the type. */          \
    virtual HRESULT get_Image(VARIANT* pVal) = 0;                                                       \
    virtual HRESULT get_ImageFormat(LONG* pVal) = 0;                                                    \
    virtual HRESULT get_SourceDescription(BSTR* pVal) = 0;                                              \
    virtual HRESULT get_SourceName(BSTR* pVal) = 0;                                                     \
    /* Writes the status and answers E_NOTIMPL: take the value, ignore the result. */                   \
    virtual HRESULT get_StatusCode(LONG* pVal) = 0;                                                     \
    virtual HRESULT get_StatusText(BSTR* pVal) = 0;                                                     \
    virtual HRESULT get_UUID(LONG* pVal) = 0;                                                           \
    virtual HRESULT get_ParamCount(LONG* pVal) = 0;                                                     \
    /* Parameter 1 is the URL; any other index gives E_INVALIDARG. */                                   \
    virtual HRESULT get_ParamType(INT param, LONG* pVal) = 0;                                           \
    virtual HRESULT get_ParamName(INT param, BSTR* pVal) = 0;                                           \
    virtual HRESULT get_ParamHelp(INT param, BSTR* pVal) = 0;                                           \
    virtual HRESULT get_ParamValues(INT param, VARIANT* pVal) = 0;                                      \
    virtual HRESULT get_ParamValue(INT param, VARIANT* pVal) = 0;                                       \
    /* Replaces the URL (VT_BSTR only) and reconnects; the registration stays. */                       \
    virtual HRESULT put_ParamValue(INT param, VARIANT newVal) = 0;                                      \
    /* Appends a description of the object (the URL with its password masked) to a text file. */       \
    virtual HRESULT DumpData(BSTR filename) = 0;

struct IKRImgSource_HTTP : IDispatch {
    ROVOVEZ_KRIMGSOURCE_MEMBERS
};
ROVOVEZ_INTERFACE_IID(IKRImgSource_HTTP, IID_IKRImgSource_HTTP)

// The generic image-source interface; same members, same DISPIDs, same behaviour.
struct IKRImgSource : IDispatch {
    ROVOVEZ_KRIMGSOURCE_MEMBERS
};
ROVOVEZ_INTERFACE_IID(IKRImgSource, IID_IKRImgSource)

#undef ROVOVEZ_KRIMGSOURCE_MEMBERS

// The dispatch description of IKRImgSource_HTTP and the library ORVISCALib that holds it with the
// class. Defined in interfaces/krimgsource_http.cpp, which each module that needs them compiles.
const com::InterfaceDescription& DescribeIKRImgSource_HTTP();
const com::TypeLibraryDescription& DescribeOrviscaLibrary();
