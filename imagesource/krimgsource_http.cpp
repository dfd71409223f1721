#include "imagesource/krimgsource_http.h"

#include <cstring>
#include <fstream>

#include "imagesource/trace.h"
#include "platform/inet/url.h"

namespace {

// Starting capacity and growth step of the receive buffer; a typical camera picture fits at once.
constexpr LONG kBufferStep = 65536;

constexpr LONG kImageFormat = 1;
constexpr LONG kSourceUuid = 257;
constexpr LONG kParamCount = 1;
constexpr INT kUrlParam = 1;
constexpr LONG kUrlParamType = 1;

HRESULT NewNumber(LONG value, LONG* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
}

HRESULT NewString(const char* text, BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = BstrFromUtf8(text);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

} // namespace

CKRImgSource_HTTP::CKRImgSource_HTTP() { Initialise(); }

// Releases everything the object still holds: a client may release it without UnregisterFeed.
CKRImgSource_HTTP::~CKRImgSource_HTTP()
{
    ReleaseConnection();
    SysFreeString(m_bstrURL);
    SysFreeString(m_bstrStatusText);
}

void CKRImgSource_HTTP::ReleaseConnection()
{
    m_pFile.reset();
    if (m_pConnection && m_bConnected) m_pConnection->Close();
    m_pConnection.reset();
    m_pSession.reset();
    m_bConnected = FALSE;
}

HRESULT CKRImgSource_HTTP::GetTypeInfoCount(UINT* count) { return Dispatch::GetTypeInfoCount(count); }

HRESULT CKRImgSource_HTTP::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info)
{
    return Dispatch::GetTypeInfo(index, lcid, info);
}

HRESULT CKRImgSource_HTTP::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return Dispatch::GetIDsOfNames(iid, names, count, lcid, ids);
}

HRESULT CKRImgSource_HTTP::Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return Dispatch::Invoke(member, iid, lcid, flags, params, result, exception, argError);
}

// A client calls Initialise on a new object or after UnregisterFeed. Whatever is still held from an
// earlier registration is released here rather than forgotten.
HRESULT CKRImgSource_HTTP::Initialise()
{
    com::ModuleStateGuard guard(com::CurrentModule());
    m_lGrowBy = kBufferStep;
    m_lBufferSize = kBufferStep;
    ReleaseConnection();
    m_pBuffer.reset();
    m_pszURL.reset();
    m_bRegistered = FALSE;
    m_lStatus = StatusImageReady;
    return S_OK;
}

HRESULT CKRImgSource_HTTP::RegisterFeed(VARIANT* feed_source)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    LogMessage("RegisterFeed() called", 0);
    if (!feed_source) {
        LogMessage("NULL feed_source", 0);
        m_bConnected = FALSE;
        m_bRegistered = TRUE;
        m_lStatus = StatusNoImage;
        return S_OK;
    }

    VARIANT source;
    VariantInit(&source);
    // A by-reference string counts as the string; a VARIANT without a string gives an empty URL.
    const HRESULT copied = VariantCopyInd(&source, feed_source);
    LogMessage("Check: Is Feed already registered: ", m_bRegistered);
    HRESULT result = S_OK;
    if (!m_bRegistered) {
        LogMessage("Check: Variant Type: ", feed_source->vt);
        const bool holdsString = SUCCEEDED(copied) && source.vt == VT_BSTR;
        SysFreeString(m_bstrURL);
        m_bstrURL = holdsString ? SysAllocString(source.bstrVal) : nullptr;
        result = CreateConnection();
        m_pBuffer.reset(static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(m_lBufferSize))));
        LogMessage("RegisterFeed() succeeded", 0);
        m_bRegistered = TRUE;
    }
    m_lStatus = StatusNoImage;
    VariantClear(&source);
    return result;
}

HRESULT CKRImgSource_HTTP::UnregisterFeed()
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (!m_bRegistered) {
        m_lStatus = StatusNoImage;
        return S_OK;
    }
    ReleaseConnection();
    m_pBuffer.reset();
    m_pszURL.reset();
    m_bRegistered = FALSE;
    m_lStatus = StatusImageReady;
    return S_OK;
}

HRESULT CKRImgSource_HTTP::get_ImageFormat(LONG* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return NewNumber(kImageFormat, pVal);
}

HRESULT CKRImgSource_HTTP::get_SourceDescription(BSTR* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return NewString("Retrieve image from a HTTP Server / IP Camera", pVal);
}

HRESULT CKRImgSource_HTTP::get_SourceName(BSTR* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return NewString("HTTP", pVal);
}

// The status is written, yet the result says E_NOTIMPL: clients take the value and ignore it.
HRESULT CKRImgSource_HTTP::get_StatusCode(LONG* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (!pVal) return E_POINTER;
    *pVal = m_lStatus;
    return E_NOTIMPL;
}

HRESULT CKRImgSource_HTTP::get_StatusText(BSTR* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (!pVal) return E_POINTER;
    *pVal = SysAllocStringLen(m_bstrStatusText, SysStringLen(m_bstrStatusText));
    return E_NOTIMPL;
}

HRESULT CKRImgSource_HTTP::get_UUID(LONG* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return NewNumber(kSourceUuid, pVal);
}

HRESULT CKRImgSource_HTTP::get_ParamCount(LONG* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return NewNumber(kParamCount, pVal);
}

HRESULT CKRImgSource_HTTP::get_ParamType(INT param, LONG* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (param != kUrlParam) return E_INVALIDARG;
    return NewNumber(kUrlParamType, pVal);
}

HRESULT CKRImgSource_HTTP::get_ParamName(INT param, BSTR* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (param != kUrlParam) return E_INVALIDARG;
    return NewString("URL", pVal);
}

HRESULT CKRImgSource_HTTP::get_ParamHelp(INT param, BSTR* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (param != kUrlParam) return E_INVALIDARG;
    return NewString("Enter the URL which accesses an MJPEG stream", pVal);
}

// The URL parameter has no list of choices to offer.
HRESULT CKRImgSource_HTTP::get_ParamValues(INT /*param*/, VARIANT* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    return pVal ? S_OK : E_POINTER;
}

HRESULT CKRImgSource_HTTP::get_ParamValue(INT param, VARIANT* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (param != kUrlParam) return E_INVALIDARG;
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    pVal->vt = VT_BSTR;
    pVal->bstrVal = SysAllocStringLen(m_bstrURL, SysStringLen(m_bstrURL));
    return S_OK;
}

// Changes the URL of a registered feed in place: the registration and the receive buffer stay, and
// a failed set-up shows in the status right away.
HRESULT CKRImgSource_HTTP::put_ParamValue(INT param, VARIANT newVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (param != kUrlParam || newVal.vt != VT_BSTR) return E_INVALIDARG;
    BSTR url = SysAllocStringLen(newVal.bstrVal, SysStringLen(newVal.bstrVal));
    if (!url && newVal.bstrVal) return E_OUTOFMEMORY;
    SysFreeString(m_bstrURL);
    m_bstrURL = url;
    LogMessage("put_ParamValue called", param);
    CreateConnection();
    return S_OK;
}

// Two lines a dump. The password is masked: the file is for reading, and may be shared.
HRESULT CKRImgSource_HTTP::DumpData(BSTR filename)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    std::ofstream out(Utf8FromBstr(filename), std::ios::app);
    out << "Starting dump of CKRImgSource_HTTP object\n"
        << "\tURL:" << (m_pszURL ? inet::MaskUrlPassword(m_pszURL.get()) : std::string()) << "\n";
    return S_OK;
}
