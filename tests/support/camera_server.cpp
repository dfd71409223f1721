/*
 * Runs two kinds of loopback server for tests. CameraServer drives an httplib server from a
 * listener thread: worker threads enter Impl::Handle, which records the request and then picks the
 * answer by path, while the test thread changes settings and reads counters under the same mutex.
 * Slow and endless answers watch a stopping flag, and those that wait do so on a condition
 * variable, so the destructor has to raise the flag before it stops the server and joins.
 * RawReplyServer bypasses the HTTP library and serves one socket at a time from a polling thread.
 */
#include "tests/support/camera_server.h"
#include "tests/support/tcp_reads.h"
#include "tests/support/test_certificates.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace rovovez::test {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kRealm = "camera";
constexpr const char* kBoundary = "frame";
constexpr auto kDripTime = std::chrono::seconds(40);

// Writes two lowercase digits per byte, high half first, so 0x3F becomes "3f" and an MD5 digest
// becomes 32 characters. The case matters because CheckDigest hashes these strings again and
// compares the result as text.
std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// Parses the comma-separated key=value (optionally quoted) list of a Digest Authorization header.
std::map<std::string, std::string> DigestFields(std::string_view header)
{
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    // For username="user", nc=00000001 the first pass stores user without its quotes and stops
    // behind the closing quote; the second skips the comma and space and stores 00000001. An entry
    // without an equals sign or a closing quote ends the scan, and the fields found before it are
    // kept.
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ' ' || header[i] == ',')) ++i;
        const std::size_t eq = header.find('=', i);
        if (eq == std::string_view::npos) break;
        const std::string key(header.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        if (i < header.size() && header[i] == '"') {
            // A quoted value is cut at its closing quote and not at a comma, so a uri that
            // contains commas stays whole.
            const std::size_t close = header.find('"', i + 1);
            if (close == std::string_view::npos) break;
            value = header.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            // The last value has no comma behind it; find then returns npos, and the minimum turns
            // that into the end of the header.
            const std::size_t comma = std::min(header.find(',', i), header.size());
            value = header.substr(i, comma - i);
            i = comma;
        }
        fields[key] = value;
    }
    return fields;
}

// Counts the TCP connections: the server hands every accepted socket to its task queue once.
class CountingPool : public httplib::TaskQueue {
public:
    // A worker stays with its connection until that connection ends, so sixteen stalled or
    // streaming clients can be held at once, and further connections wait in the queue.
    CountingPool(std::atomic<int>& connections) : pool_(16), connections_(connections) {}
    void enqueue(std::function<void()> task) override
    {
        // Counted before the hand-over, so a connection still waiting for a free worker is
        // included.
        ++connections_;
        pool_.enqueue(std::move(task));
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    std::atomic<int>& connections_;
};

// Counts the connections the server has closed: a connection's task closes its socket as it ends.
class ClosingCount : public httplib::TaskQueue {
public:
    // Takes ownership of inner, which the factory creates with new.
    ClosingCount(httplib::TaskQueue* inner, std::atomic<int>& closed) : inner_(inner), closed_(closed) {}
    void enqueue(std::function<void()> task) override
    {
        // The wrapper captures this, so the object has to outlive its queued tasks; shutdown
        // passes through to the inner pool, which joins its workers before the queue is destroyed.
        inner_->enqueue([this, task = std::move(task)] {
            task();
            ++closed_;
        });
    }
    void shutdown() override { inner_->shutdown(); }

private:
    std::unique_ptr<httplib::TaskQueue> inner_;
    std::atomic<int>& closed_;
};

} // namespace

std::string CameraServer::Pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    // Multiples of 7 alone would repeat every 256 bytes; the i / 251 term shifts each later
    // stretch. Byte 0 is 0, for example, while byte 256 is (1792 + 1) & 0xFF = 1.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct CameraServer::Impl {
    explicit Impl(std::unique_ptr<httplib::Server> owned) : ownedServer(std::move(owned)), server(*ownedServer) {}
    // Must stay declared above the reference, which is bound to *ownedServer during construction.
    std::unique_ptr<httplib::Server> ownedServer; // plain or TLS
    httplib::Server& server;
    const char* scheme = "http";
    std::thread listener;
    int port = 0;
    std::atomic<int> connections{0};

    // Guards the plain fields below that change while the server runs; the two connection counters
    // are atomic and are read without it. It is not recursive, so a method that locks it must not
    // be called with it held.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::string picture;
    std::map<std::string, std::string, std::less<>> pictures;
    std::string userName = "user";
    std::string password = "password";
    // Built from the object's address, so two servers alive at the same time hand out different
    // nonces.
    std::string nonce = "n" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    bool rotateNonce = false;
    int noncesIssued = 1;
    // Only one retired nonce is remembered; an answer to an older one is refused without the stale
    // mark.
    std::string retiredNonce; // the nonce before the current one, when rotating
    std::atomic<int> closedConnections{0};
    int requests = 0;
    std::map<std::string, int, std::less<>> requestsPerTarget;
    httplib::Headers lastHeaders;
    std::string lastTarget;

    // Returns a copy, so the lock is gone before the bytes are sent and SetPicture can replace the
    // picture meanwhile. A target explicitly set to empty bytes gives empty here even if a default
    // exists, and ServePicture turns that into a 404.
    std::string PictureFor(const std::string& target) const
    {
        std::lock_guard lock(mutex);
        const auto found = pictures.find(target);
        return found != pictures.end() ? found->second : picture;
    }

    // Locks the mutex itself; the wait predicates below already hold it and therefore read the
    // flag directly.
    bool Stopping() const
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void ServePicture(const httplib::Request& request, httplib::Response& response) const
    {
        std::string bytes = PictureFor(request.target);
        if (bytes.empty()) {
            response.status = 404;
            response.set_content("no picture", "text/plain");
            return;
        }
        response.set_content(std::move(bytes), "image/jpeg");
    }

    // Builds the header a client with the current pair would send and compares the whole text. A
    // request without the header yields an empty string and fails.
    bool BasicAccepted(const httplib::Request& request) const
    {
        std::lock_guard lock(mutex);
        return request.get_header_value("Authorization") ==
               httplib::make_basic_authentication_header(userName, password).second;
    }

    enum class DigestAnswer { Accepted, Stale, Refused };

    // Stale: the request is right but answers a nonce this server has retired.
    DigestAnswer CheckDigest(const httplib::Request& request)
    {
        const std::string header = request.get_header_value("Authorization");
        if (!header.starts_with("Digest ")) return DigestAnswer::Refused;
        auto fields = DigestFields(std::string_view(header).substr(7));
        std::lock_guard lock(mutex);
        // The reference stays valid while later lookups insert absent fields, because std::map
        // does not move its nodes. An absent field reads as empty text.
        const std::string& answered = fields["nonce"];
        // The uri field must equal the full target including its query, so an answer computed for
        // one target does not pass for another.
        if (fields["username"] != userName || fields["realm"] != kRealm ||
            (answered != nonce && answered != retiredNonce) || fields["uri"] != request.target ||
            fields["qop"] != "auth")
            return DigestAnswer::Refused;
        const std::string ha1 = Md5Hex(userName + ":" + kRealm + ":" + password);
        const std::string ha2 = Md5Hex(request.method + ":" + fields["uri"]);
        // Uses the nonce the client answered and not the current one; otherwise a correct answer
        // to the retired nonce would fail here and never reach the stale check.
        const std::string expected =
            Md5Hex(ha1 + ":" + answered + ":" + fields["nc"] + ":" + fields["cnonce"] + ":auth:" + ha2);
        if (fields["response"] != expected) return DigestAnswer::Refused;
        // Comes after the digest comparison, so stale is reported only to a client that proved it
        // knows the password; a wrong password gets a plain refusal.
        if (answered != nonce) return DigestAnswer::Stale;
        if (rotateNonce) {
            // The current nonce has to be saved before it is replaced. The first accepted request
            // raises noncesIssued from 1 to 2, so the new nonce ends in "-2", and repeating the
            // old one now yields Stale.
            retiredNonce = nonce;
            nonce = "n" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" + std::to_string(++noncesIssued);
        }
        return DigestAnswer::Accepted;
    }

    // Locks the mutex because the nonce may rotate on another worker; CheckDigest has already
    // released it when Handle calls this.
    void Challenge(httplib::Response& response, bool digest, bool stale = false) const
    {
        std::lock_guard lock(mutex);
        response.status = 401;
        response.set_header("WWW-Authenticate", digest ? std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" +
                                                             nonce + "\", algorithm=MD5" + (stale ? ", stale=true" : "")
                                                       : std::string("Basic realm=\"") + kRealm + "\"");
        response.set_content("authentication required", "text/plain");
    }

    void Stall()
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a stop that came before this wait is not
        // missed. The worker stays occupied until then.
        stopped.wait(lock, [this] { return stopping; });
    }

    void Stream(httplib::Response& response, const std::string& target)
    {
        // Picture and part header are fixed when the request arrives; a later SetPicture affects
        // new streams but not this one. Without a picture the stream sends 60000 pattern bytes
        // instead of a 404.
        std::string part = PictureFor(target);
        if (part.empty()) part = Pattern(60000);
        const std::string head = std::string("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                 std::to_string(part.size()) + "\r\n\r\n";
        response.set_chunked_content_provider(
            std::string("multipart/x-mixed-replace;boundary=") + kBoundary,
            [this, head, part](std::size_t, httplib::DataSink& sink) {
                // The library calls the provider again after each part, so a stop takes effect
                // between parts. Returning false, here or after a failed write, ends the stream.
                if (Stopping()) return false;
                return sink.write(head.data(), head.size()) && sink.write(part.data(), part.size()) &&
                       sink.write("\r\n", 2);
            });
    }

    // A body of 1 MiB whose bytes after `sentAtOnce` come `perSecond` a second (never, when 0); a
    // dripping answer breaks off after kDripTime, so that a client without a limit of its own ends.
    void SlowBody(httplib::Response& response, std::size_t sentAtOnce, int perSecond)
    {
        constexpr std::size_t kAnnounced = 1048576;
        const auto start = std::chrono::steady_clock::now();
        response.set_content_provider(
            kAnnounced, "application/octet-stream",
            [this, sentAtOnce, perSecond, start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                static const std::string body = Pattern(kAnnounced);
                // The first call has offset 0 and sends the whole initial block, so the next one
                // starts at sentAtOnce and falls through to the waiting part. With sentAtOnce 5,
                // bytes 0 to 4 leave at once and the call at offset 5 waits.
                if (offset < sentAtOnce) return sink.write(body.data() + offset, sentAtOnce - offset);
                std::unique_lock lock(mutex);
                if (perSecond == 0) {
                    // Returning false after the wait ends the answer short of its announced
                    // length, so the client sees a broken body and not a complete one.
                    stopped.wait(lock, [this] { return stopping; });
                    return false;
                }
                // The condition variable doubles as an interruptible sleep: with perSecond 2 each
                // call waits 500 ms and then sends one byte, about 80 bytes before the time limit,
                // while a stop wakes it immediately.
                if (stopped.wait_for(lock, std::chrono::milliseconds(1000 / perSecond), [this] { return stopping; }) ||
                    std::chrono::steady_clock::now() - start > kDripTime)
                    return false;
                // A write can block on a client that does not read; holding the mutex through it
                // would block the other workers and the destructor.
                lock.unlock();
                return sink.write(body.data() + offset, 1);
            });
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        {
            // Recorded before the answer is chosen, so a request that stalls is counted as well.
            // The lock ends with this block because the branches below lock the same mutex again.
            std::lock_guard lock(mutex);
            ++requests;
            ++requestsPerTarget[request.target];
            lastHeaders = request.headers;
            lastTarget = request.target;
        }
        const std::string& path = request.path;
        if (path.starts_with("/status/")) {
            // Skips the 8 characters of "/status/"; the number becomes the status as it stands.
            response.status = std::atoi(path.c_str() + 8);
            response.set_content("status " + path.substr(8), "text/plain");
        } else if (path == "/empty") {
            response.status = 204;
        } else if (path.starts_with("/bytes/")) {
            response.set_content(Pattern(std::stoul(path.substr(7))), "application/octet-stream");
        } else if (path == "/stream") {
            Stream(response, request.target);
        } else if (path == "/stall") {
            Stall();
        } else if (path.starts_with("/stall-after/")) {
            // The cap keeps at least one announced byte back: /stall-after/2000000 sends 1048575
            // bytes and then stalls on the last one, so the answer cannot complete.
            SlowBody(response, std::min<std::size_t>(std::stoul(path.substr(13)), 1048575), 0);
        } else if (path == "/flood") {
            response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                static const std::string block = Pattern(262144);
                return !Stopping() && sink.write(block.data(), block.size());
            });
        } else if (path == "/drip") {
            SlowBody(response, 0, 2);
        } else if (path == "/truncated") {
            response.set_content_provider(1000, "application/octet-stream",
                                          [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // The first call, at offset 0, sends 500 bytes; the
                                              // second arrives with offset 500 and gives up,
                                              // leaving the other half of the announced length
                                              // unsent.
                                              if (offset >= 500) return false; // drops the connection
                                              const std::string half = Pattern(1000).substr(0, 500);
                                              return sink.write(half.data(), half.size());
                                          });
        } else if (path.starts_with("/basic/")) {
            if (BasicAccepted(request))
                ServePicture(request, response);
            else
                Challenge(response, false);
        } else if (path.starts_with("/digest/")) {
            const DigestAnswer answer = CheckDigest(request);
            if (answer == DigestAnswer::Accepted)
                ServePicture(request, response);
            else
                Challenge(response, true, answer == DigestAnswer::Stale);
        } else if (path == "/redirect") {
            // The target comes from the test's query, so a redirect can lead to another path or to
            // a different server.
            response.set_redirect(request.get_param_value("to"), 302);
        } else if (path == "/redirect-loop") {
            response.set_redirect("/redirect-loop", 302);
        } else {
            ServePicture(request, response);
        }
    }
};

CameraServer::CameraServer() : CameraServer(std::make_unique<httplib::Server>()) {}

CameraServer::CameraServer(const TlsIdentity& identity)
    : CameraServer(std::make_unique<httplib::SSLServer>(identity.certificateFile.c_str(), identity.keyFile.c_str()))
{
}

// Both public constructors end here. The handlers capture a reference to Impl, which lives on the
// heap and does not move. Handlers and options are set before the port is bound, and the port is
// known before the listener starts, so no request can meet a half-configured server.
CameraServer::CameraServer(std::unique_ptr<httplib::Server> server) : impl_(std::make_unique<Impl>(std::move(server)))
{
    Impl& impl = *impl_;
    if (!impl.server.is_valid()) throw std::runtime_error("camera server: the certificate or key does not load");
    // The scheme follows from the type of server passed in, so Url needs no separate TLS flag.
    if (dynamic_cast<httplib::SSLServer*>(&impl.server)) impl.scheme = "https";
    impl.server.new_task_queue = [&impl] { return new CountingPool(impl.connections); };
    // The library closes a connection after a limited number of requests; this high limit keeps
    // that from disturbing tests that count connections.
    impl.server.set_keep_alive_max_count(1000000);
    impl.server.set_keep_alive_timeout(1);
    // Without it, the tail of each answer waits for the client's delayed acknowledgement (~40 ms).
    impl.server.set_tcp_nodelay(true);
    // The closed connections are counted around the accepted ones.
    impl.server.new_task_queue = [&impl, accepting = impl.server.new_task_queue] {
        // The capture copied the earlier factory before the assignment replaced it, so accepting()
        // creates the CountingPool and this wraps it. The library owns and deletes the outer
        // queue, which in turn deletes the inner one.
        return new ClosingCount(accepting(), impl.closedConnections);
    };
    impl.server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Handle(request, response);
    });
    impl.port = impl.server.bind_to_any_port(kHost);
    if (impl.port <= 0) throw std::runtime_error("camera server: cannot bind to 127.0.0.1");
    // The loop after this line holds the constructor until the server runs, so a test can connect
    // right away and an early destructor finds a running server to stop.
    impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
    while (!impl.server.is_running()) std::this_thread::yield();
}

CameraServer::~CameraServer()
{
    {
        // Setting the flag under the mutex closes the gap between a waiter's check of it and its
        // sleep, in which the notification would otherwise be lost.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    // The order matters: the listener thread returns only after the pool has finished its tasks,
    // so a worker still waiting in Stall or SlowBody would make the join hang.
    impl_->server.stop();
    impl_->listener.join();
}

std::uint16_t CameraServer::Port() const { return static_cast<std::uint16_t>(impl_->port); }

std::string CameraServer::Url(std::string_view target, std::string_view userInfo) const
{
    std::string url = std::string(impl_->scheme) + "://";
    // The user info is inserted as given, without percent-encoding, so the caller must escape
    // characters such as "@" in it.
    if (!userInfo.empty()) url.append(userInfo).append("@");
    return url + kHost + ":" + std::to_string(impl_->port) + std::string(target);
}

void CameraServer::SetPicture(std::string bytes)
{
    std::lock_guard lock(impl_->mutex);
    impl_->picture = std::move(bytes);
}

void CameraServer::SetPicture(std::string target, std::string bytes)
{
    std::lock_guard lock(impl_->mutex);
    impl_->pictures[std::move(target)] = std::move(bytes);
}

void CameraServer::SetCredentials(std::string userName, std::string password)
{
    std::lock_guard lock(impl_->mutex);
    impl_->userName = std::move(userName);
    impl_->password = std::move(password);
}

void CameraServer::SetDigestNonceRotation(bool rotate)
{
    std::lock_guard lock(impl_->mutex);
    impl_->rotateNonce = rotate;
}

int CameraServer::RequestCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int CameraServer::RequestCount(std::string_view target) const
{
    std::lock_guard lock(impl_->mutex);
    // The map's transparent comparison lets find take the string_view without building a string.
    // An unseen target gives 0 and adds no entry.
    const auto found = impl_->requestsPerTarget.find(target);
    return found == impl_->requestsPerTarget.end() ? 0 : found->second;
}

int CameraServer::ConnectionCount() const { return impl_->connections; }

std::size_t CameraServer::BytesClientsTook() const { return BytesReadFromPort(impl_->port); }

std::map<std::string, std::string> CameraServer::LastRequestHeaders() const
{
    std::lock_guard lock(impl_->mutex);
    // The library's header container allows repeated names, the returned map does not: of headers
    // spelled alike the first is kept. Lookups in the result are case-sensitive.
    return {impl_->lastHeaders.begin(), impl_->lastHeaders.end()};
}

std::string CameraServer::LastRequestTarget() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastTarget;
}

int CameraServer::ClosedConnectionCount() const { return impl_->closedConnections; }

// ---------------------------------------------------------------------------------------------

struct RawReplyServer::Impl {
    std::string reply;
    int listenSocket = -1;
    std::uint16_t port = 0;
    // Atomic because the destructor sets it while the serving thread polls it; no mutex is used in
    // this server.
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::thread thread;

    // Waits up to 100 ms for fd to become readable, so that the loops notice a stop promptly.
    static bool Readable(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 100) > 0;
    }

    void Answer(int client)
    {
        // Read the request head first so that the client never sees a reset before its request is out.
        std::string head;
        char chunk[4096];
        // The head may arrive in pieces, so they are collected until the blank line shows up. A
        // client that closes early or fails ends the loop too, and the reply is still attempted.
        while (!stopping && head.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(client)) continue;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            head.append(chunk, static_cast<std::size_t>(n));
        }
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_WR);
        // The write side is already shut, so the client sees the end of the reply. Closing with
        // unread input could reset the connection and discard reply bytes in transit, so leftovers
        // are drained until the client closes or stays silent for 100 ms.
        while (!stopping && Readable(client) && ::recv(client, chunk, sizeof chunk, 0) > 0) {
        }
        ::close(client);
    }

    void Run()
    {
        while (!stopping) {
            // A timeout leads back to the stop check, which a blocking accept would not allow.
            if (!Readable(listenSocket)) continue;
            const int client = ::accept(listenSocket, nullptr, nullptr);
            if (client < 0) continue;
            ++connections;
            // Clients are served one after another on this thread; a second one waits in the
            // listen backlog until the first is finished.
            Answer(client);
        }
    }
};

RawReplyServer::RawReplyServer(std::string reply) : impl_(std::make_unique<Impl>())
{
    Impl& impl = *impl_;
    impl.reply = std::move(reply);
    impl.listenSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one; getsockname
    // below then writes the chosen port back into this structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (impl.listenSocket < 0 || ::bind(impl.listenSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(impl.listenSocket, 8) != 0 ||
        ::getsockname(impl.listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (impl.listenSocket >= 0) ::close(impl.listenSocket);
        throw std::runtime_error("raw reply server: cannot listen on 127.0.0.1");
    }
    impl.port = ntohs(address.sin_port);
    // Started last, because Run reads the reply and the listening socket without a lock.
    impl.thread = std::thread([&impl] { impl.Run(); });
}

RawReplyServer::~RawReplyServer()
{
    impl_->stopping = true;
    // An idle loop notices the flag within about 100 ms. The listening socket is closed only after
    // the join, so the thread cannot poll a descriptor that is already closed or reused.
    impl_->thread.join();
    ::close(impl_->listenSocket);
}

std::uint16_t RawReplyServer::Port() const { return impl_->port; }

std::string RawReplyServer::Url(std::string_view target) const
{
    return std::string("http://") + kHost + ":" + std::to_string(impl_->port) + std::string(target);
}

int RawReplyServer::ConnectionCount() const { return impl_->connections; }

} // namespace rovovez::test
