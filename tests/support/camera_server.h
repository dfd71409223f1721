// A network camera on the loopback interface for tests: an HTTP/1.1 server with keep-alive that
// listens on 127.0.0.1 at a port of its own choosing and stops when destroyed.
//
//   rovovez::test::CameraServer camera;
//   camera.SetPicture(jpegBytes);
//   std::string url = camera.Url("/image.jpg");       // "http://127.0.0.1:<port>/image.jpg"
//   ... fetch ...
//   EXPECT_EQ(camera.RequestCount("/image.jpg"), 1);
//   EXPECT_EQ(camera.ConnectionCount(), 1);
//
// What it answers (GET, request target = path with query):
//   /status/<code>        that status with a short text body and no Location (404, 302, 500...)
//   /empty                204 without a body
//   /bytes/<n>            200 with exactly n bytes of Pattern(n)
//   /stream               an endless multipart/x-mixed-replace stream of the picture
//   /flood                an endless body, sent as fast as the network takes it
//   /stall                accepts the request and answers nothing until the server stops
//   /stall-after/<n>      announces 1048576 bytes of Pattern(1048576), sends the first n at once
//                         and then nothing until the server stops
//   /drip                 announces 1048576 bytes, sends two of them a second and breaks off
//                         after 40 s
//   /truncated            announces 1000 bytes, sends the first 500 of Pattern(1000) and closes
//   /basic/...            the picture, after Basic authentication with SetCredentials' pair
//   /digest/...           the picture, after Digest (MD5, qop=auth) authentication; with
//                         SetDigestNonceRotation(true) each accepted request retires its nonce, and
//                         a request that answers a retired one gets a fresh challenge with stale=true
//   /redirect?to=<url>    302 to the (percent-decoded) url or path
//   /redirect-loop        302 to itself, for ever
//   anything else         the picture set for that exact target, else the default picture,
//                         else 404
// Every answer is counted, per target and in total, and each TCP connection once when accepted and
// once when the server closed it (an idle kept connection is closed after one second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace rovovez::test {

struct TlsIdentity;

class CameraServer {
public:
    CameraServer();  // listening when it returns
    // The same camera over TLS with that certificate and key; Url() then gives "https://...".
    explicit CameraServer(const TlsIdentity& identity);
    ~CameraServer(); // releases stalled answers and streams, then stops
    CameraServer(const CameraServer&) = delete;
    CameraServer& operator=(const CameraServer&) = delete;

    std::uint16_t Port() const;
    // "http://127.0.0.1:<port>" (or "https://") followed by target; userInfo ("user:password") goes
    // before the host.
    std::string Url(std::string_view target, std::string_view userInfo = {}) const;

    // The picture for every target that has none of its own; may change while the server runs.
    void SetPicture(std::string bytes);
    // The picture for one exact target ("/cam?id=2"), ahead of the default picture.
    void SetPicture(std::string target, std::string bytes);
    // The pair /basic/ and /digest/ accept; "user" and "password" until set.
    void SetCredentials(std::string userName, std::string password);
    // Whether /digest/ hands out a new nonce after every request it accepted, as some cameras do.
    void SetDigestNonceRotation(bool rotate);

    int RequestCount() const;                       // all answered requests
    int RequestCount(std::string_view target) const; // requests for this exact target
    int ConnectionCount() const;                    // TCP connections accepted
    // Bytes this process's connections to the server have read from their sockets so far: what the
    // kernel delivered to them less what still waits there unread.
    std::size_t BytesClientsTook() const;
    // Headers of the most recent request (names as sent), and its target.
    std::map<std::string, std::string> LastRequestHeaders() const;
    std::string LastRequestTarget() const;
    // Of the connections accepted, those that the server has closed.
    int ClosedConnectionCount() const;

    // n bytes of a fixed, position-dependent pattern (so a lost or repeated chunk is visible).
    static std::string Pattern(std::size_t n);

private:
    explicit CameraServer(std::unique_ptr<httplib::Server> server);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A server that answers every connection with fixed bytes and closes it: for malformed status lines
// and garbage headers that no HTTP library would produce. Listens on 127.0.0.1 like CameraServer.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::uint16_t Port() const;
    std::string Url(std::string_view target) const;
    int ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rovovez::test
