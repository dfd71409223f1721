// What real cameras do to a kept connection and to their answers: idle connections closed by the
// camera, bodies without a length, chunked bodies and Digest nonces that the camera rotates.
#include <chrono>
#include <functional>
#include <thread>

#include "tests/imagesource/orvisca_fixture.h"
#include "tests/support/camera_server.h"

namespace {

using namespace orvisca_test;
using rovovez::test::CameraServer;
using rovovez::test::RawReplyServer;

const std::string kPicture = CameraServer::Pattern(70000);

// Polls every 10 milliseconds for up to ten seconds. The condition is tested before the deadline,
// so one that already holds costs no sleep. The caller must check the result, as a time-out gives
// false and no failure of its own.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(CameraBehaviour, AFetchAfterTheCameraClosedAnIdleKeptConnectionOpensANewOne)
{
    CameraServer camera;
    camera.SetPicture(kPicture);
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/image.jpg"));
    ASSERT_TRUE(source);
    ASSERT_EQ(FetchOnce(source.get()).status, StatusImageReady);
    // The camera drops the connection the source keeps, without a word.
    ASSERT_TRUE(WaitUntil([&] { return camera.ClosedConnectionCount() == 1; }));
    // The first of these fetches finds the kept connection closed and has to open another within
    // the same call, without reporting an error. The next two reuse it, which gives 4 requests
    // over 2 connections in all.
    for (int i = 0; i < 3; ++i) {
        const Fetch fetch = FetchOnce(source.get());
        EXPECT_EQ(fetch.result, S_OK) << i;
        EXPECT_EQ(fetch.status, StatusImageReady) << i;
        EXPECT_EQ(fetch.bytes, kPicture) << i;
    }
    EXPECT_EQ(camera.RequestCount("/image.jpg"), 4);
    EXPECT_EQ(camera.ConnectionCount(), 2) << "one new connection, kept again";
}

// The reply is the whole answer as sent, headers included; the body is what the source must
// deliver from it.
struct WholeAnswerCase {
    const char* name;
    std::string reply;
    std::string body;
};

// Builds a complete chunked answer. The last chunk may be shorter: 100000 bytes in chunks of 4096
// make 24 full ones and one of 1696. The chunk size must not be 0, or the loop would not advance.
std::string Chunked(const std::string& body, std::size_t chunk)
{
    static const char* hex = "0123456789abcdef";
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::size_t n = std::min(chunk, body.size() - at);
        std::string size;
        // Takes the hexadecimal digits from the lowest up and puts each in front: 4096 becomes
        // 1000 and 999 becomes 3e7. The count n is at least 1 inside the loop, so the size line is
        // not empty; the zero chunk that ends the body is added after it.
        for (std::size_t v = n; v != 0; v >>= 4) size.insert(size.begin(), hex[v & 15]);
        out += size + "\r\n" + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(CameraBehaviour, BodiesWithoutALengthAreReadToTheCloseAndChunkedBodiesWhole)
{
    const std::string body = CameraServer::Pattern(100000);
    const WholeAnswerCase cases[] = {
        {"to the close, HTTP/1.1", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n" + body,
         body},
        {"to the close, HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" + body, body},
        {"chunked, 4 KB chunks", Chunked(body, 4096), body},
        {"chunked, odd chunk sizes", Chunked(body, 999), body},
        {"chunked, one chunk", Chunked("tiny", 4096), "tiny"},
    };
    for (const WholeAnswerCase& c : cases) {
        RawReplyServer camera(c.reply);
        Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/image.jpg"));
        ASSERT_TRUE(source);
        // The second fetch shows that an answer ended by a close leaves the source usable. It
        // needs a connection of its own, hence the 2 expected below.
        for (int i = 0; i < 2; ++i) {
            const Fetch fetch = FetchOnce(source.get());
            EXPECT_EQ(fetch.result, S_OK) << c.name;
            EXPECT_EQ(fetch.status, StatusImageReady) << c.name;
            EXPECT_EQ(fetch.bytes.size(), c.body.size()) << c.name;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both bodies, up to
            // 100000 bytes each.
            EXPECT_TRUE(fetch.bytes == c.body) << c.name;
        }
        EXPECT_EQ(camera.ConnectionCount(), 2) << c.name << ": the camera closes every connection";
    }
}

TEST(CameraBehaviour, DigestFollowsACameraThatRotatesItsNonce)
{
    CameraServer camera;
    camera.SetPicture(kPicture);
    camera.SetCredentials("admin", "secret");
    camera.SetDigestNonceRotation(true);
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/digest/image.jpg", "admin:secret"));
    ASSERT_TRUE(source);
    // The first fetch has no nonce yet and also takes two requests, a challenge and then the
    // picture. Four fetches therefore make the 8 requests counted below.
    for (int i = 0; i < 4; ++i) {
        const Fetch fetch = FetchOnce(source.get());
        EXPECT_EQ(fetch.result, S_OK) << i;
        EXPECT_EQ(fetch.status, StatusImageReady) << i;
        EXPECT_EQ(fetch.bytes, kPicture) << i;
    }
    // Each fetch after the first meets the retired nonce once: a stale challenge, then the picture.
    EXPECT_EQ(camera.RequestCount("/digest/image.jpg"), 8);
    // A wrong password still fails, stale nonce or not.
    Ref<IKRImgSource_HTTP> wrong = RegisteredSource(camera.Url("/digest/image.jpg", "admin:guess"));
    ASSERT_TRUE(wrong);
    // The call must end with 401 after a refused answer and not go on answering new challenges.
    EXPECT_EQ(FetchOnce(wrong.get()).status, 401);
}

} // namespace
