#include "platform/inet/internet.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/kernel/pending_io.h"

namespace inet {

struct SessionSettings {
    std::string userAgent;
    long connectTimeoutMs = 0;
    long stallTimeoutMs = 0;    // the longest of the send, receive and data-receive time-outs
    long exchangeLimitMs = 0;   // the four time-outs together: the longest any exchange may take
    std::uint32_t sendTimeoutMs = 0;
    std::uint32_t receiveTimeoutMs = 0;
    std::uint32_t dataReceiveTimeoutMs = 0;
    std::string userName;
    std::string password;
    // Where OpenSSL programs take their trusted certificates from when the environment names a
    // place (SSL_CERT_FILE, SSL_CERT_DIR); empty means the system's store that libcurl was built with.
    std::string trustedCertificateFile;
    std::string trustedCertificateFolder;
    bool open = true;
};

namespace {

using Clock = std::chrono::steady_clock;

// Redirect hops followed before the last 3xx answer is handed to the caller as it is.
constexpr long kMaxRedirects = 5;
// Large enough for a camera picture in a few socket reads.
constexpr long kReceiveBufferSize = 128 * 1024;
// Body bytes kept for the caller beyond the buffer of its Read before the transfer pauses.
constexpr std::size_t kMaxPending = kReceiveBufferSize;

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Check(CURLcode code, Stage stage, const char* what)
{
    if (code != CURLE_OK)
        throw InternetException(stage, std::string(what) + ": " + curl_easy_strerror(code));
}

struct CurlSlist {
    curl_slist* list = nullptr;
    ~CurlSlist() { curl_slist_free_all(list); }
    void Append(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) throw InternetException(Stage::Open, "out of memory for request headers");
        list = grown;
    }
};

} // namespace

InternetException::InternetException(Stage stage, const std::string& message)
    : std::runtime_error(message), stage_(stage)
{
}

// ---------------------------------------------------------------------------------------------
// Connection: one easy handle in a multi handle of its own. The multi handle keeps the TCP
// connection between requests; driving it ourselves lets the caller pull the body chunk by chunk.

struct HttpConnection::State {
    std::shared_ptr<SessionSettings> settings;
    std::string server;
    std::uint16_t port = 0;
    std::string userName;
    std::string password;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool requestOpen = false;

    ~State()
    {
        if (multi) curl_multi_cleanup(multi);
        if (easy) curl_easy_cleanup(easy);
    }
};

HttpConnection::HttpConnection(std::shared_ptr<State> state) : state_(std::move(state)) {}
HttpConnection::~HttpConnection() = default;

void HttpConnection::Close()
{
    // A fresh multi handle starts with an empty connection cache; the old one closes its sockets.
    if (state_->requestOpen) return;
    if (state_->multi) curl_multi_cleanup(state_->multi);
    state_->multi = curl_multi_init();
}

// ---------------------------------------------------------------------------------------------

struct HttpRequest::State {
    std::shared_ptr<HttpConnection::State> connection;
    CurlSlist headers;
    std::string url;
    char errorText[CURL_ERROR_SIZE] = {};
    // Body bytes received but not read yet, about kMaxPending at most. Further bytes wait in the
    // socket (the transfer is paused) until a Read wants them, so an endless answer costs no more
    // memory than a short one and is never taken from the network faster than it is read.
    std::vector<char> pending;
    std::size_t pendingOffset = 0;
    char* reader = nullptr;     // the buffer of the Read in progress
    std::size_t readerRoom = 0;
    std::size_t readerFilled = 0;
    bool added = false;        // the easy handle is in the multi handle
    bool sent = false;
    bool done = false;
    bool paused = false;       // libcurl holds the body back until the kept bytes are read
    bool closing = false;      // the body is abandoned: whatever libcurl still delivers is dropped
    bool headersComplete = false; // the headers of the latest answer ended
    // The headers of the latest answer ended and libcurl will not go on to another answer (an
    // interim 1xx, a redirect it follows, a challenge it answers): the answer is the caller's.
    bool answerHeadersComplete = false;
    bool answerHasLocation = false;  // the latest answer names a place to go to
    bool offersCredentials = false;  // libcurl answers a 401 (or 407) with another request
    std::string headerText;       // the latest answer's status line and header lines, CR LF after each
    CURLcode result = CURLE_OK;
    long stallTimeoutMs = 0;
    long exchangeLimitMs = 0;
    Clock::time_point lastProgress; // when the last byte came in, or the caller began to wait
    Clock::time_point deadline;     // when the exchange ends whatever still comes in

    std::size_t Available() const { return pending.size() - pendingOffset; }

    // Lets the body flow into a reader's buffer for the duration of one Read.
    struct DirectRead {
        State& state;
        DirectRead(State& s, char* buffer, std::size_t room) : state(s)
        {
            state.reader = buffer;
            state.readerRoom = room;
            state.readerFilled = 0;
        }
        ~DirectRead()
        {
            state.reader = nullptr;
            state.readerRoom = 0;
        }
    };

    // A redirect that was not followed (too many hops, or to another scheme): its 3xx answer stands.
    bool StoppedAtRedirect() const
    {
        if (result != CURLE_TOO_MANY_REDIRECTS && result != CURLE_UNSUPPORTED_PROTOCOL) return false;
        long code = 0;
        curl_easy_getinfo(connection->easy, CURLINFO_RESPONSE_CODE, &code);
        return headersComplete && code >= 300 && code <= 399;
    }

    // Body bytes go straight into the reader's buffer while a Read waits; what does not fit is kept
    // up to kMaxPending, and past that the transfer pauses (libcurl delivers the same bytes again
    // once it goes on). A delivery is always taken when nothing is kept, so a transfer never pauses
    // for a Read that has nothing left to take.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        std::size_t length = size * count;
        if (state->closing) return length;
        const std::size_t direct = std::min(length, state->readerRoom);
        if (state->Available() > 0 && state->Available() + (length - direct) > kMaxPending) {
            state->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        state->lastProgress = Clock::now();
        if (direct > 0) {
            std::memcpy(state->reader, data, direct);
            state->reader += direct;
            state->readerRoom -= direct;
            state->readerFilled += direct;
            data += direct;
            length -= direct;
        }
        if (length > 0) {
            if (state->Available() == 0) {
                state->pending.clear();
                state->pendingOffset = 0;
            }
            state->pending.insert(state->pending.end(), data, data + length);
        }
        return size * count;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        const std::string_view line(data, size * count);
        state->lastProgress = Clock::now();
        if (line.starts_with("HTTP/")) {
            state->headersComplete = false;
            state->answerHeadersComplete = false;
            state->answerHasLocation = false;
            state->headerText.clear(); // a challenge or redirect came before: only the last answer counts
        } else if (line == "\r\n" || line == "\n") {
            state->headersComplete = true;
            state->answerHeadersComplete = !state->LibcurlGoesOn();
            return size * count;
        } else if (!IsHeaderField(line)) {
            return 0; // garbage in the headers: the answer cannot be trusted, the exchange fails
        }
        if (line.size() > 9 && strncasecmp(line.data(), "Location:", 9) == 0) state->answerHasLocation = true;
        const std::string_view content = line.substr(0, line.find_last_not_of("\r\n") + 1);
        state->headerText.append(content).append("\r\n");
        return size * count;
    }

    // Whether libcurl may take the answer whose headers just ended as a step on its way to another
    // one. If it does not after all (too many hops, another scheme, no retry), the transfer ends
    // and the answer is still the caller's, as its body or its end says.
    bool LibcurlGoesOn() const
    {
        long code = 0;
        curl_easy_getinfo(connection->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code <= 199) return true;
        if (code >= 300 && code <= 399) return answerHasLocation;
        return (code == 401 || code == 407) && offersCredentials;
    }

    // "name: value" with a token for a name, or an old-style continuation line.
    static bool IsHeaderField(std::string_view line)
    {
        if (line.starts_with(' ') || line.starts_with('\t')) return true;
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return false;
        return std::ranges::all_of(line.substr(0, colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
        });
    }

    // Called before each request that the handle sends, also for redirect hops and auth retries.
    static int OnNewRequest(void* self, char*, char*, int, int)
    {
        static_cast<State*>(self)->headersComplete = false;
        static_cast<State*>(self)->answerHeadersComplete = false;
        return CURL_PREREQFUNC_OK;
    }

    void CollectResult()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(connection->multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == connection->easy) {
                done = true;
                result = message->data.result;
            }
        }
    }

    // How long to wait for the socket before the time-outs are judged again; throws when one has
    // passed. The stall time counts from the last byte (a header line or a piece of body), or from
    // when the caller began to wait, so bytes that came before a stall never lengthen it.
    int WaitBudgetMs(Stage stage) const
    {
        const Clock::time_point now = Clock::now();
        long budget = 1000;
        if (stallTimeoutMs > 0) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress).count();
            if (quiet >= stallTimeoutMs)
                throw InternetException(stage, "no data for " + std::to_string(stallTimeoutMs) + " ms");
            budget = std::min(budget, stallTimeoutMs - static_cast<long>(quiet));
        }
        if (exchangeLimitMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            if (left <= 0)
                throw InternetException(stage, "the exchange took longer than " + std::to_string(exchangeLimitMs) + " ms");
            budget = std::min(budget, static_cast<long>(left));
        }
        return static_cast<int>(std::max(budget, 1L));
    }

    bool BodyWaiting() const { return Available() > 0 || readerFilled > 0; }

    // Drives the transfer until `ready` holds or the transfer has ended. CancelSynchronousIo on the
    // waiting thread wakes the wait and fails it.
    template <class Ready>
    void Drive(Stage stage, Ready ready)
    {
        lastProgress = Clock::now();
        const kernel::PendingIo pendingIo([multi = connection->multi] { curl_multi_wakeup(multi); });
        while (!done && !ready()) {
            if (pendingIo.Cancelled()) throw InternetException(stage, "the request was cancelled");
            int running = 0;
            CURLMcode code = curl_multi_perform(connection->multi, &running);
            if (code != CURLM_OK) throw InternetException(stage, curl_multi_strerror(code));
            CollectResult();
            if (done || ready()) return;
            code = curl_multi_poll(connection->multi, nullptr, 0, WaitBudgetMs(stage), nullptr);
            if (code != CURLM_OK) throw InternetException(stage, curl_multi_strerror(code));
        }
    }

    // Lets a paused transfer go on; libcurl may hand over held-back bytes before it returns.
    void Resume(Stage stage)
    {
        if (!paused) return;
        paused = false;
        const CURLcode code = curl_easy_pause(connection->easy, CURLPAUSE_CONT);
        if (code != CURLE_OK) throw InternetException(stage, std::string("cannot resume: ") + curl_easy_strerror(code));
    }

    std::string Failure(const char* what) const
    {
        const char* detail = errorText[0] ? errorText : curl_easy_strerror(result);
        return std::string(what) + ": " + detail;
    }

    void Detach()
    {
        if (!added) return;
        // The handle serves the next request too: it must not stay paused. Unfinished, the transfer
        // costs its TCP connection, so an endless body is never drained.
        closing = true;
        if (paused) {
            paused = false;
            curl_easy_pause(connection->easy, CURLPAUSE_CONT);
        }
        curl_multi_remove_handle(connection->multi, connection->easy);
        added = false;
    }
};

HttpRequest::HttpRequest(std::unique_ptr<State> state) : state_(std::move(state)) {}

void HttpRequest::ConfigureHandle(void* handle)
{
    CURL* easy = handle;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::OnBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::OnHeader);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &State::OnNewRequest);
}

HttpRequest::~HttpRequest() { Close(); }

void HttpRequest::Close()
{
    if (!state_ || !state_->connection) return;
    State& s = *state_;
    s.Detach();
    // The easy handle outlives this request; leave it pointing at nothing of ours.
    curl_easy_setopt(s.connection->easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(s.connection->easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(s.connection->easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(s.connection->easy, CURLOPT_PREREQDATA, nullptr);
    curl_easy_setopt(s.connection->easy, CURLOPT_ERRORBUFFER, nullptr);
    s.connection->requestOpen = false;
    s.connection.reset();
}

void HttpRequest::SendRequest()
{
    State& s = *state_;
    if (!s.connection) throw InternetException(Stage::Send, "request is closed");
    if (s.sent) throw InternetException(Stage::Send, "request was already sent");
    s.sent = true;
    s.deadline = Clock::now() + std::chrono::milliseconds(s.exchangeLimitMs);
    if (curl_multi_add_handle(s.connection->multi, s.connection->easy) != CURLM_OK)
        throw InternetException(Stage::Send, "cannot start the transfer");
    s.added = true;
    // Send is over once the answer's headers are in: a body that stalls or breaks off after them
    // fails the reads.
    s.Drive(Stage::Send, [&s] { return s.answerHeadersComplete || s.BodyWaiting(); });
    if (s.done && s.result != CURLE_OK && !s.headersComplete) throw InternetException(Stage::Send, s.Failure("no answer"));
}

unsigned HttpRequest::QueryStatusCode() const
{
    const State& s = *state_;
    long code = 0;
    if (!s.connection || !s.sent || curl_easy_getinfo(s.connection->easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK ||
        code <= 0)
        throw InternetException(Stage::Status, "the answer carries no status");
    return static_cast<unsigned>(code);
}

std::string HttpRequest::QueryHeaders() const
{
    const State& s = *state_;
    if (!s.sent || !s.headersComplete) throw InternetException(Stage::Status, "the answer carries no headers");
    return s.headerText;
}

std::size_t HttpRequest::Read(void* buffer, std::size_t count)
{
    State& s = *state_;
    if (!s.connection || !s.sent) throw InternetException(Stage::Read, "request is not sent");
    if (count == 0) return 0;
    if (s.Available() > 0) {
        const std::size_t n = std::min(count, s.Available());
        std::memcpy(buffer, s.pending.data() + s.pendingOffset, n);
        s.pendingOffset += n;
        return n;
    }
    const State::DirectRead direct(s, static_cast<char*>(buffer), count);
    s.Resume(Stage::Read);
    if (s.readerFilled == 0) s.Drive(Stage::Read, [&s] { return s.BodyWaiting(); });
    if (s.readerFilled > 0) return s.readerFilled;
    if (s.result != CURLE_OK && !s.StoppedAtRedirect()) throw InternetException(Stage::Read, s.Failure("body broke off"));
    return 0;
}

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(std::string_view verb, std::string_view object,
                                                         const RequestOptions& options)
{
    State& c = *state_;
    const SessionSettings& settings = *c.settings;
    if (!settings.open) throw InternetException(Stage::Open, "the session is closed");
    if (c.requestOpen) throw InternetException(Stage::Open, "another request is open on this connection");
    if (!c.multi) throw InternetException(Stage::Open, "no transfer handle");

    auto state = std::make_unique<HttpRequest::State>();
    HttpRequest::State& r = *state;
    r.connection = state_;
    r.stallTimeoutMs = settings.stallTimeoutMs;
    r.exchangeLimitMs = settings.exchangeLimitMs;
    CURL* easy = c.easy;

    const bool secure = (options.flags & Secure) != 0;
    const char* scheme = secure ? "https" : "http";
    const bool ipv6Literal = c.server.find(':') != std::string::npos && !c.server.starts_with('[');
    const std::string host = ipv6Literal ? "[" + c.server + "]" : c.server;
    const std::uint16_t port = c.port ? c.port : (secure ? 443 : 80);
    r.url = std::string(scheme) + "://" + host + ":" + std::to_string(port) + std::string(object);

    if (!options.acceptTypes.empty()) {
        std::string accept = "Accept: ";
        for (std::size_t i = 0; i < options.acceptTypes.size(); ++i)
            accept += (i ? ", " : "") + options.acceptTypes[i];
        r.headers.Append(accept);
    }
    if (options.flags & Reload) {
        r.headers.Append("Cache-Control: no-cache");
        r.headers.Append("Pragma: no-cache");
    }

    const std::string& user = c.userName.empty() && c.password.empty() ? settings.userName : c.userName;
    const std::string& password = c.userName.empty() && c.password.empty() ? settings.password : c.password;
    const bool withCredentials = !user.empty() || !password.empty();

    // The options that never change were set when the connection was made (ConfigureHandle).
    // Redirects keep the request's scheme: a secure request never falls back to plain HTTP.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    // Setting either to null would leave libcurl without the system's store: only replace them.
    if (!settings.trustedCertificateFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.trustedCertificateFile.c_str());
    if (!settings.trustedCertificateFolder.empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, settings.trustedCertificateFolder.c_str());
    Check(curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str()), Stage::Open, "bad request target");
    Check(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb == "GET" ? nullptr : std::string(verb).c_str()),
          Stage::Open, "bad verb");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     options.version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r.headers.list);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, (options.flags & KeepConnection) ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    r.offersCredentials = withCredentials;
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                     withCredentials ? static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST) : static_cast<long>(CURLAUTH_NONE));
    curl_easy_setopt(easy, CURLOPT_USERNAME, withCredentials ? user.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, withCredentials ? password.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &r);

    c.requestOpen = true;
    return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(state)));
}

// ---------------------------------------------------------------------------------------------

InternetSession::InternetSession(std::string userAgent) : settings_(std::make_shared<SessionSettings>())
{
    InitialiseCurlOnce();
    settings_->userAgent = std::move(userAgent);
    // The variables by which OpenSSL lets a system or a user name another certificate store.
    settings_->trustedCertificateFile = EnvironmentText("SSL_CERT_FILE");
    settings_->trustedCertificateFolder = EnvironmentText("SSL_CERT_DIR");
}

InternetSession::~InternetSession() { Close(); }

void InternetSession::Close() { settings_->open = false; }

bool InternetSession::SetOption(SessionOption option, std::uint32_t value)
{
    SessionSettings& s = *settings_;
    switch (option) {
    case SessionOption::ConnectTimeout: s.connectTimeoutMs = static_cast<long>(value); break;
    case SessionOption::ConnectRetries: return value == 0;
    case SessionOption::SendTimeout: s.sendTimeoutMs = value; break;
    case SessionOption::ReceiveTimeout: s.receiveTimeoutMs = value; break;
    case SessionOption::DataReceiveTimeout: s.dataReceiveTimeoutMs = value; break;
    default: return false;
    }
    s.stallTimeoutMs = static_cast<long>(std::max({s.sendTimeoutMs, s.receiveTimeoutMs, s.dataReceiveTimeoutMs}));
    // Each step may take its time-out, but a server that drips a byte now and then must not hold a
    // caller for longer than all the steps together.
    s.exchangeLimitMs = s.stallTimeoutMs > 0 ? s.connectTimeoutMs + static_cast<long>(s.sendTimeoutMs) +
                                                   static_cast<long>(s.receiveTimeoutMs) +
                                                   static_cast<long>(s.dataReceiveTimeoutMs)
                                             : 0;
    return true;
}

bool InternetSession::SetOption(SessionTextOption option, std::string_view value)
{
    switch (option) {
    case SessionTextOption::UserName: settings_->userName = value; return true;
    case SessionTextOption::Password: settings_->password = value; return true;
    }
    return false;
}

std::unique_ptr<HttpConnection> InternetSession::GetHttpConnection(std::string server, std::uint16_t port,
                                                                   std::string userName, std::string password)
{
    if (!settings_->open) throw InternetException(Stage::Open, "the session is closed");
    auto state = std::make_shared<HttpConnection::State>();
    state->settings = settings_;
    state->server = std::move(server);
    state->port = port;
    state->userName = std::move(userName);
    state->password = std::move(password);
    state->easy = curl_easy_init();
    state->multi = curl_multi_init();
    if (!state->easy || !state->multi) throw InternetException(Stage::Open, "cannot create a transfer handle");
    HttpRequest::ConfigureHandle(state->easy);
    return std::unique_ptr<HttpConnection>(new HttpConnection(std::move(state)));
}

} // namespace inet
