// CKRImgSource_HTTP: the image source of one feed. It keeps an HTTP connection to the feed's
// server between requests, fetches one picture per get_Image into a receive buffer that only
// grows, and hands it over as a byte array together with a status number.
//
// The object has no lock: its client never calls it from two threads at once. The status and the
// two state flags are atomic because the client reads and sets them from its creating thread and
// from its worker thread in turn.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "interfaces/krimgsource_http.h"
#include "platform/com/com.h"
#include "platform/inet/internet.h"

class CKRImgSource_HTTP
    : public com::Object<CKRImgSource_HTTP, com::DispatchImpl<IKRImgSource_HTTP, &DescribeIKRImgSource_HTTP>,
                         IKRImgSource> {
public:
    CKRImgSource_HTTP();
    ~CKRImgSource_HTTP();

    // IKRImgSource is dispatched through the same description: same members, same DISPIDs.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    HRESULT Initialise() override;
    HRESULT RegisterFeed(VARIANT* feed_source) override;
    HRESULT UnregisterFeed() override;
    HRESULT get_Image(VARIANT* pVal) override;
    HRESULT get_ImageFormat(LONG* pVal) override;
    HRESULT get_SourceDescription(BSTR* pVal) override;
    HRESULT get_SourceName(BSTR* pVal) override;
    HRESULT get_StatusCode(LONG* pVal) override;
    HRESULT get_StatusText(BSTR* pVal) override;
    HRESULT get_UUID(LONG* pVal) override;
    HRESULT get_ParamCount(LONG* pVal) override;
    HRESULT get_ParamType(INT param, LONG* pVal) override;
    HRESULT get_ParamName(INT param, BSTR* pVal) override;
    HRESULT get_ParamHelp(INT param, BSTR* pVal) override;
    HRESULT get_ParamValues(INT param, VARIANT* pVal) override;
    HRESULT get_ParamValue(INT param, VARIANT* pVal) override;
    HRESULT put_ParamValue(INT param, VARIANT newVal) override;
    HRESULT DumpData(BSTR filename) override;

private:
    struct FreeDeleter {
        void operator()(void* block) const { std::free(block); }
    };
    using Dispatch = com::DispatchImpl<IKRImgSource_HTTP, &DescribeIKRImgSource_HTTP>;

    // Splits the URL and replaces the session and connection (http_fetch.cpp, with get_Image).
    HRESULT CreateConnection();
    // Reads the answer's body into the receive buffer; m_lImageSize 0 when it was discarded.
    void ReadBody();
    void CloseRequest();
    void MakeImageVariant(VARIANT* pVal);
    void ReleaseConnection();

    BSTR m_bstrStatusText = nullptr;
    BSTR m_bstrURL = nullptr;
    std::atomic<LONG> m_lStatus{StatusImageReady};
    std::atomic<BOOL> m_bRegistered{FALSE};
    std::atomic<BOOL> m_bConnected{FALSE};
    std::unique_ptr<inet::HttpConnection> m_pConnection;
    std::unique_ptr<inet::InternetSession> m_pSession;
    std::unique_ptr<inet::HttpRequest> m_pFile;
    LONG m_lGrowBy = 0;
    LONG m_lBufferSize = 0;
    LONG m_lImageSize = 0;
    std::unique_ptr<BYTE, FreeDeleter> m_pBuffer;
    std::unique_ptr<char, FreeDeleter> m_pszURL;
    std::string m_strServer;
    std::string m_strObject;
    std::string m_strUserName;
    std::string m_strPassword;
    USHORT m_nPort = 0;
    bool m_bSecure = false; // the URL's scheme is https
};
