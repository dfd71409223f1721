// HTTP client objects for picture requests: an internet session holds the settings, an HTTP
// connection talks to one server and keeps its TCP connection alive between requests, and an HTTP
// request is one exchange on that connection, read in chunks as the caller wants them.
//
//   inet::InternetSession session("agent");
//   session.SetOption(inet::SessionOption::ConnectTimeout, 5000);
//   auto connection = session.GetHttpConnection("camera", 80, "user", "password");
//   auto request = connection->OpenRequest("GET", "/image.jpg", {{"*/*"}, "HTTP/1.1", inet::KeepConnection});
//   request->SendRequest();
//   unsigned status = request->QueryStatusCode();
//   while (std::size_t n = request->Read(buffer, sizeof buffer)) ...
//
// Failures throw InternetException, whose stage tells where the exchange broke. There is no proxy and
// no cache. Credentials are only sent in answer to the server's challenge (Basic or Digest).
// Redirects are followed for a few hops, to addresses of the request's own scheme only, and
// credentials go to the original server only; a redirect that is not followed arrives as an answer
// with its 3xx status.
//
// Time-outs: an exchange fails when no byte arrives for the longest of the send, receive and
// data-receive time-outs (counted while a call waits; a header line counts when it is complete),
// and when it has lasted as long as the connect, send, receive and data-receive time-outs together.
// The body is taken from the network only as fast as the caller reads it.
//
// CancelSynchronousIo (the kernel's) on a thread that waits in SendRequest or Read ends the wait at
// once: the call throws, at its stage, and the request is good only for Close.
//
// Secure requests go over TLS; the server's certificate and host name are checked against the
// system's trusted certificates (or the file and folder that SSL_CERT_FILE and SSL_CERT_DIR name,
// as for other OpenSSL programs). A failed check fails the request at Send.
// Objects are not thread-safe: one thread at a time may use a session and what it created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

enum class Stage { Open, Send, Status, Read };

class InternetException : public std::runtime_error {
public:
    InternetException(Stage stage, const std::string& message);
    Stage stage() const { return stage_; }

private:
    Stage stage_;
};

// Numeric session options; the values follow the option numbers the image source sets.
enum class SessionOption : std::uint32_t {
    ConnectTimeout = 2,     // milliseconds, 0 = library default
    ConnectRetries = 3,     // only 0 is accepted: connects are never retried
    SendTimeout = 5,        // milliseconds without progress before the exchange fails
    ReceiveTimeout = 6,     // as SendTimeout
    DataReceiveTimeout = 8, // as SendTimeout
};

// Credentials a connection falls back to when it was opened without any.
enum class SessionTextOption : std::uint32_t { UserName = 28, Password = 29 };

enum RequestFlags : unsigned {
    Reload = 1u << 0,         // ask every cache on the way to fetch anew
    NoCacheWrite = 1u << 1,   // this client never caches; accepted for completeness
    KeepConnection = 1u << 2, // keep the TCP connection for the next request
    Secure = 1u << 3,         // HTTPS: TLS with a verified certificate, port 443 by default
};

struct RequestOptions {
    std::vector<std::string> acceptTypes;
    std::string version = "HTTP/1.1"; // "HTTP/1.0" or "HTTP/1.1"
    unsigned flags = KeepConnection;
};

struct SessionSettings;
class HttpRequest;

class HttpConnection {
public:
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Only one request may be open at a time; the TCP connection is shared by consecutive requests.
    std::unique_ptr<HttpRequest> OpenRequest(std::string_view verb, std::string_view object,
                                             const RequestOptions& options);
    // Drops the kept TCP connection; a later request opens a new one.
    void Close();

private:
    friend class InternetSession;
    friend class HttpRequest;
    struct State;
    explicit HttpConnection(std::shared_ptr<State> state);
    std::shared_ptr<State> state_; // shared with an open request, which may outlive the connection
};

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sends the request and waits until the answer's headers are in: those of the answer that ends
    // the exchange, after any redirect followed or challenge answered.
    void SendRequest();
    // The HTTP status of the answer; throws (stage Status) when there is none.
    unsigned QueryStatusCode() const;
    // The answer's status line and header lines as received, each followed by CR LF; throws (stage
    // Status) when the headers are not complete. Only the last answer counts after a challenge or redirect.
    std::string QueryHeaders() const;
    // Reads up to count body bytes; 0 at the end of the body. Throws (stage Read) when the body
    // breaks off, times out or is malformed.
    std::size_t Read(void* buffer, std::size_t count);
    // Ends the exchange; an unfinished body costs the kept TCP connection.
    void Close();

private:
    friend class HttpConnection;
    friend class InternetSession;
    struct State;
    explicit HttpRequest(std::unique_ptr<State> state);
    // Sets the options that every request on a connection's handle shares.
    static void ConfigureHandle(void* handle);
    std::unique_ptr<State> state_;
};

class InternetSession {
public:
    // A session with direct access (no proxy) that identifies itself with the given user agent.
    explicit InternetSession(std::string userAgent);
    ~InternetSession();
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    // Return false when the value is refused; the setting then stays as it was.
    bool SetOption(SessionOption option, std::uint32_t value);
    bool SetOption(SessionTextOption option, std::string_view value);

    // A connection to server:port (port 0 = 80, or 443 for secure requests). Nothing goes over the
    // network until a request is sent.
    std::unique_ptr<HttpConnection> GetHttpConnection(std::string server, std::uint16_t port,
                                                      std::string userName, std::string password);
    // Connections made by a closed session refuse new requests.
    void Close();

private:
    std::shared_ptr<SessionSettings> settings_;
};

} // namespace inet
