// The network half of CKRImgSource_HTTP: the connection set-up and the picture request.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "imagesource/krimgsource_http.h"
#include "imagesource/trace.h"
#include "platform/inet/url.h"

namespace {

constexpr const char* kUserAgent = "RADuverEvedozo";
constexpr std::uint32_t kTimeoutMs = 5000;
constexpr LONG kReadChunk = 32768;
// Larger bodies are no camera picture (an endless stream, a wrong URL): they are discarded.
constexpr LONG kMaxImageSize = 1048576;
constexpr unsigned kLastSuccessStatus = 299;

// Every request goes to the camera, nothing is cached, and the TCP connection is kept for the next.
// An "https://" feed goes over TLS with a verified certificate: the request carries the camera's
// credentials, and plain HTTP to port 443 would never reach a TLS camera anyway.
inet::RequestOptions PictureRequest(bool secure)
{
    return {{"*/*"}, "HTTP/1.1",
            inet::Reload | inet::NoCacheWrite | inet::KeepConnection | (secure ? inet::Secure : 0u)};
}

void ConfigureSession(inet::InternetSession& session)
{
    using inet::SessionOption;
    for (const auto& [option, value] : {std::pair{SessionOption::ConnectTimeout, kTimeoutMs},
                                        std::pair{SessionOption::SendTimeout, kTimeoutMs},
                                        std::pair{SessionOption::ReceiveTimeout, kTimeoutMs},
                                        std::pair{SessionOption::DataReceiveTimeout, kTimeoutMs},
                                        std::pair{SessionOption::ConnectRetries, std::uint32_t{0}}}) {
        if (!session.SetOption(option, value)) LogMessage("Failed to set CONNECT_TIMEOUT", 0);
    }
}

} // namespace

HRESULT CKRImgSource_HTTP::CreateConnection()
{
    LogMessage("CreateConnection() called", 0);
    const std::string converted = Utf8FromBstr(m_bstrURL);
    const char* url = converted.c_str(); // an 8-bit URL ends at its first NUL
    m_pszURL.reset(strdup(url));
    if (!*url) {
        LogMessage("No URL passed", 0);
        m_bConnected = FALSE;
        m_bRegistered = TRUE;
        m_lStatus = StatusFailed;
        return S_OK;
    }

    const inet::UrlParts parts = inet::SplitUrl(url);
    m_strServer = parts.server;
    m_strObject = parts.object;
    m_nPort = parts.port;
    m_bSecure = parts.service == inet::Service::Https;
    m_strUserName = parts.userName;
    m_strPassword = parts.password;

    try {
        // The old connection belongs to the old session: both go, neither is used again.
        m_pConnection.reset();
        m_pSession.reset();
        m_pSession = std::make_unique<inet::InternetSession>(kUserAgent);
        ConfigureSession(*m_pSession);

        if (m_strServer.empty()) {
            LogMessage("Invalid server or port", 0);
            LogMessage("Port ", m_nPort);
            m_pSession.reset();
            m_bConnected = FALSE;
            m_bRegistered = TRUE;
            m_lStatus = StatusFailed;
            return E_INVALIDARG;
        }

        try {
            m_pConnection = m_pSession->GetHttpConnection(m_strServer, m_nPort, m_strUserName, m_strPassword);
        } catch (const inet::InternetException&) {
            m_pConnection.reset();
        }
        if (!m_pConnection) {
            m_lStatus = StatusFailed;
            m_bConnected = FALSE;
            LogMessage("GetHttpConnection failed", 0);
        } else {
            m_pSession->SetOption(inet::SessionTextOption::UserName, m_strUserName);
            m_pSession->SetOption(inet::SessionTextOption::Password, m_strPassword);
            m_bConnected = TRUE;
            LogMessage("GetHttpConnection succeeded", 0);
        }
    } catch (const std::exception&) {
        // The flags stay as they were; get_Image finds no connection object and fails cleanly.
        LogMessage("Exception thrown", 0);
    }
    return S_OK;
}

HRESULT CKRImgSource_HTTP::get_Image(VARIANT* pVal)
{
    com::ModuleStateGuard guard(com::CurrentModule());
    if (!pVal) return E_POINTER;
    m_lImageSize = 0;
    pVal->parray = nullptr;
    if (!m_bRegistered || !m_bConnected) return S_OK;

    unsigned status = 0;
    try {
        LogMessage("Info: About to grab image", 0);
        if (!m_pConnection) {
            LogMessage("Fail: OpenRequest (else)", 0);
            return E_FAIL;
        }
        m_pFile = m_pConnection->OpenRequest("GET", m_strObject, PictureRequest(m_bSecure));
        m_pFile->SendRequest();
        status = m_pFile->QueryStatusCode();
        LogMessage("Info: Image captured", 0);
    } catch (const std::exception&) {
        // Unreachable or stalled servers end here: the status keeps telling the last answer.
        LogMessage("Fail: OpenRequest (exception)", 0);
        m_pFile.reset();
        return E_FAIL;
    }

    if (status > kLastSuccessStatus) {
        LogMessage("Error code : ", static_cast<LONG>(status));
        CloseRequest();
        m_lStatus = static_cast<LONG>(status);
        return E_FAIL;
    }

    try {
        ReadBody();
        CloseRequest();
        if (m_lImageSize == 0) {
            m_lStatus = StatusFailed;
            LogMessage("0-Size image", 0);
            return S_OK;
        }
        LogMessage("Writing Data", 0);
        MakeImageVariant(pVal);
        m_lStatus = StatusImageReady;
        return S_OK;
    } catch (const std::exception&) {
        LogMessage("Caught Exception", 0);
        m_pFile.reset();
        m_lImageSize = 0;
        m_lStatus = StatusFailed;
        return S_OK;
    }
}

void CKRImgSource_HTTP::ReadBody()
{
    // A URL set through put_ParamValue after a registration without a URL has no buffer yet.
    if (!m_pBuffer) m_pBuffer.reset(static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(m_lBufferSize))));
    if (!m_pBuffer) throw std::bad_alloc();

    std::size_t n = 0;
    do {
        const LONG chunk = std::min(kReadChunk, m_lBufferSize - m_lImageSize);
        n = m_pFile->Read(m_pBuffer.get() + m_lImageSize, static_cast<std::size_t>(chunk));
        m_lImageSize += static_cast<LONG>(n);
        if (m_lImageSize == m_lBufferSize) {
            const LONG grown = m_lBufferSize + m_lGrowBy;
            void* larger = std::realloc(m_pBuffer.get(), static_cast<std::size_t>(grown));
            if (!larger) throw std::bad_alloc();
            m_pBuffer.release();
            m_pBuffer.reset(static_cast<BYTE*>(larger));
            m_lBufferSize = grown;
        }
        if (m_lImageSize > kMaxImageSize) {
            n = 0;
            m_lImageSize = 0;
        }
    } while (n != 0);
}

void CKRImgSource_HTTP::CloseRequest()
{
    try {
        m_pFile->Close();
    } catch (const std::exception&) {
        // Nothing is left to tell about a request that is over.
    }
    m_pFile.reset();
}

void CKRImgSource_HTTP::MakeImageVariant(VARIANT* pVal)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(m_lImageSize));
    void* data = nullptr;
    if (!array || FAILED(SafeArrayAccessData(array, &data))) {
        if (array) SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    std::memcpy(data, m_pBuffer.get(), static_cast<std::size_t>(m_lImageSize));
    SafeArrayUnaccessData(array);
    VariantInit(pVal);
    pVal->vt = VT_ARRAY | VT_UI1;
    pVal->parray = array;
    LogMessage("Image size : ", m_lImageSize);
}
