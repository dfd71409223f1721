#include "platform/inet/internet.h"
#include "platform/kernel/kernel.h"
#include "tests/support/camera_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using rovovez::test::CameraServer;
using rovovez::test::RawReplyServer;
using rovovez::test::ScopedEnv;
using rovovez::test::TestCertificateAuthority;
using rovovez::test::TlsIdentity;

const inet::RequestOptions kPictureRequest{{"*/*"}, "HTTP/1.1",
                                           inet::Reload | inet::NoCacheWrite | inet::KeepConnection};

struct Answer {
    unsigned status = 0;
    std::string body;
};

// Reads the whole body in small chunks, as the image source does.
std::string ReadBody(inet::HttpRequest& request)
{
    std::string body;
    char chunk[32768];
    while (std::size_t n = request.Read(chunk, sizeof chunk)) body.append(chunk, n);
    return body;
}

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stalls fail after 1 s; an exchange may last 6 s (the time-outs together), time enough
        // to read a few megabytes under a sanitizer on a busy machine.
        session_.SetOption(inet::SessionOption::ConnectTimeout, 5000);
        session_.SetOption(inet::SessionOption::ReceiveTimeout, 1000);
        camera_.SetPicture("picture bytes");
    }

    std::unique_ptr<inet::HttpConnection> Connect(std::uint16_t port, std::string user = {}, std::string password = {})
    {
        return session_.GetHttpConnection("127.0.0.1", port, std::move(user), std::move(password));
    }

    Answer Get(inet::HttpConnection& connection, std::string_view object,
               const inet::RequestOptions& options = kPictureRequest)
    {
        auto request = connection.OpenRequest("GET", object, options);
        request->SendRequest();
        Answer answer;
        answer.status = request->QueryStatusCode();
        answer.body = ReadBody(*request);
        return answer;
    }

    // The stage at which a GET fails, or nothing when it succeeds.
    std::optional<inet::Stage> FailingStage(inet::HttpConnection& connection, std::string_view object)
    {
        try {
            Get(connection, object);
        } catch (const inet::InternetException& error) {
            EXPECT_STRNE(error.what(), "");
            return error.stage();
        }
        return std::nullopt;
    }

    inet::InternetSession session_{"TestAgent/1"};
    CameraServer camera_;
};

TEST_F(HttpClientTest, GetSendsTheRequestHeadersAndDeliversTheBody)
{
    auto connection = Connect(camera_.Port());
    const Answer answer = Get(*connection, "/cam.jpg?resolution=640x480&x=a/../b");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.body, "picture bytes");
    EXPECT_EQ(camera_.LastRequestTarget(), "/cam.jpg?resolution=640x480&x=a/../b");
    auto headers = camera_.LastRequestHeaders();
    EXPECT_EQ(headers["User-Agent"], "TestAgent/1");
    EXPECT_EQ(headers["Accept"], "*/*");
    EXPECT_EQ(headers["Cache-Control"], "no-cache");
    EXPECT_EQ(headers.count("Authorization"), 0u);
}

TEST_F(HttpClientTest, ConsecutiveRequestsShareOneTcpConnectionOnlyWhenKeptAlive)
{
    auto connection = Connect(camera_.Port());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Get(*connection, "/a.jpg").body, "picture bytes");
    EXPECT_EQ(camera_.RequestCount("/a.jpg"), 20);
    EXPECT_EQ(camera_.ConnectionCount(), 1);

    const inet::RequestOptions closing{{"*/*"}, "HTTP/1.1", inet::Reload};
    for (int i = 0; i < 3; ++i) Get(*connection, "/b.jpg", closing);
    EXPECT_EQ(camera_.RequestCount("/b.jpg"), 3);
    // The first of them still uses the kept connection, and closes it.
    EXPECT_EQ(camera_.ConnectionCount(), 3);
}

TEST_F(HttpClientTest, ErrorStatusesAndEmptyAnswersArriveAsAnswers)
{
    auto connection = Connect(camera_.Port());
    const Answer missing = Get(*connection, "/status/404");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, "status 404");
    const Answer empty = Get(*connection, "/empty");
    EXPECT_EQ(empty.status, 204u);
    EXPECT_EQ(empty.body, "");
    const Answer unmoved = Get(*connection, "/status/302");
    EXPECT_EQ(unmoved.status, 302u);
    EXPECT_EQ(camera_.ConnectionCount(), 1);
}

TEST_F(HttpClientTest, BodiesArriveWholeWhateverTheirSize)
{
    auto connection = Connect(camera_.Port());
    for (std::size_t size : {std::size_t{1}, std::size_t{65536}, std::size_t{1048576}, std::size_t{1048577}}) {
        const Answer answer = Get(*connection, "/bytes/" + std::to_string(size));
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.body, CameraServer::Pattern(size)) << size;
    }
}

TEST_F(HttpClientTest, CredentialsAnswerBasicAndDigestChallenges)
{
    camera_.SetCredentials("admin", "p@ss:w/rd");
    struct Case {
        const char* object;
        const char* user;
        const char* password;
        unsigned status;
    };
    for (const Case& c : {Case{"/basic/x.jpg", "admin", "p@ss:w/rd", 200}, Case{"/digest/x.jpg?q=1", "admin", "p@ss:w/rd", 200},
                          Case{"/basic/x.jpg", "admin", "wrong", 401}, Case{"/digest/x.jpg", "admin", "wrong", 401},
                          Case{"/digest/x.jpg", "", "", 401}}) {
        auto connection = Connect(camera_.Port(), c.user, c.password);
        const Answer answer = Get(*connection, c.object);
        EXPECT_EQ(answer.status, c.status) << c.object << " " << c.password;
        if (c.status == 200) {
            EXPECT_EQ(answer.body, "picture bytes");
        }
    }
}

TEST_F(HttpClientTest, HeadersOfTheLastAnswerArriveAsTextWithTheStatusLineFirst)
{
    camera_.SetCredentials("admin", "secret");
    struct Case {
        const char* object;
        const char* statusLine;
    };
    // After a Digest challenge only the answer to the authenticated request counts.
    for (const Case& c : {Case{"/image.jpg", "HTTP/1.1 200 OK\r\n"}, Case{"/status/404", "HTTP/1.1 404 Not Found\r\n"},
                          Case{"/digest/x.jpg", "HTTP/1.1 200 OK\r\n"}}) {
        auto connection = Connect(camera_.Port(), "admin", "secret");
        auto request = connection->OpenRequest("GET", c.object, kPictureRequest);
        request->SendRequest();
        const std::string headers = request->QueryHeaders();
        EXPECT_TRUE(headers.starts_with(c.statusLine)) << c.object << ": " << headers;
        EXPECT_TRUE(headers.ends_with("\r\n")) << c.object;
        EXPECT_EQ(headers.find("WWW-Authenticate"), std::string::npos) << c.object;
        EXPECT_NE(headers.find("Content-Length: "), std::string::npos) << c.object;
        EXPECT_EQ(headers.find("\r\n\r\n"), std::string::npos) << "no empty line: " << c.object;
        ReadBody(*request);
    }
}

TEST_F(HttpClientTest, SessionCredentialsStandInForAConnectionWithoutAny)
{
    auto connection = Connect(camera_.Port());
    session_.SetOption(inet::SessionTextOption::UserName, "user");
    session_.SetOption(inet::SessionTextOption::Password, "password");
    EXPECT_EQ(Get(*connection, "/basic/x").status, 200u);
}

TEST_F(HttpClientTest, RedirectsAreFollowedAFewHopsOverHttpOnly)
{
    auto connection = Connect(camera_.Port());
    const Answer followed = Get(*connection, "/redirect?to=%2Fother.jpg");
    EXPECT_EQ(followed.status, 200u);
    EXPECT_EQ(followed.body, "picture bytes");
    EXPECT_EQ(camera_.RequestCount("/other.jpg"), 1);

    EXPECT_EQ(Get(*connection, "/redirect-loop").status, 302u);
    EXPECT_LE(camera_.RequestCount("/redirect-loop"), 10);
    EXPECT_EQ(Get(*connection, "/redirect?to=https%3A%2F%2F127.0.0.1%2Fx").status, 302u);
    EXPECT_EQ(Get(*connection, "/redirect?to=file%3A%2F%2F%2Fetc%2Fpasswd").status, 302u);
}

TEST_F(HttpClientTest, CredentialsStayWithTheOriginalServerAcrossRedirects)
{
    CameraServer other;
    other.SetPicture("other picture");
    auto connection = Connect(camera_.Port(), "user", "password");
    const std::string elsewhere = other.Url("/basic/x");
    std::string escaped;
    for (char ch : elsewhere) escaped += (ch == ':' || ch == '/') ? (ch == ':' ? "%3A" : "%2F") : std::string(1, ch);
    EXPECT_EQ(Get(*connection, "/redirect?to=" + escaped).status, 401u);
    EXPECT_EQ(other.LastRequestHeaders().count("Authorization"), 0u);
    EXPECT_EQ(Get(*connection, "/redirect?to=%2Fbasic%2Fy").status, 200u);
}

TEST_F(HttpClientTest, BrokenExchangesFailAtTheStageWhereTheyBreak)
{
    auto connection = Connect(camera_.Port());
    EXPECT_EQ(FailingStage(*connection, "/truncated"), inet::Stage::Read);
    EXPECT_EQ(FailingStage(*connection, "/a.jpg"), std::nullopt) << "the connection recovers";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailingStage(*connection, "/stall"), inet::Stage::Send);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

    std::uint16_t closedPort = 0;
    {
        RawReplyServer gone("");
        closedPort = gone.Port();
    }
    auto refused = Connect(closedPort);
    EXPECT_EQ(FailingStage(*refused, "/a.jpg"), inet::Stage::Send);
}

TEST_F(HttpClientTest, MalformedAnswersFailWithoutHarm)
{
    for (const char* reply : {"", "garbage\r\n\r\n", "HTTP/1.1 abc OK\r\n\r\n", "HTTP/1.1 99999999999 OK\r\n\r\n",
                              "HTTP/1.1 200 OK\r\nthis is no header\r\nContent-Length: 4\r\n\r\nbody",
                              "HTTP/1.1 200 OK\r\n\x01\x02\xff: x\r\n\r\nbody",
                              "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nbody",
                              "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
                              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nbody\r\n"}) {
        RawReplyServer server(reply);
        auto connection = Connect(server.Port());
        EXPECT_TRUE(FailingStage(*connection, "/x").has_value()) << reply;
    }
}

// Feed names from a camera's list end up in request targets: line breaks must not smuggle headers in.
TEST_F(HttpClientTest, TargetsWithLineBreaksAreRefused)
{
    auto connection = Connect(camera_.Port());
    for (const char* object : {"/image.jpg?feed=a\r\nX-Injected: 1", "/image.jpg?feed=a\nX-Injected: 1"})
        EXPECT_TRUE(FailingStage(*connection, object).has_value()) << object;
    EXPECT_EQ(camera_.RequestCount(), 0);
}

TEST_F(HttpClientTest, AnEndlessBodyCanBeAbandonedAndTheConnectionReused)
{
    auto connection = Connect(camera_.Port());
    {
        auto request = connection->OpenRequest("GET", "/stream", kPictureRequest);
        request->SendRequest();
        EXPECT_EQ(request->QueryStatusCode(), 200u);
        std::size_t total = 0;
        char chunk[32768];
        while (total <= 2 * 1048576) total += request->Read(chunk, sizeof chunk);
        request->Close();
    }
    EXPECT_EQ(Get(*connection, "/a.jpg").body, "picture bytes");
    EXPECT_EQ(camera_.ConnectionCount(), 2);
}

// The receive time-out (1000 ms here) counts from the last byte, in every phase of the exchange.
TEST_F(HttpClientTest, AStallFailsAfterTheTimeOutWhateverCameBefore)
{
    struct Case {
        const char* object;
        inet::Stage stage;
    };
    // Once the headers are in, the exchange is past Send: the silence after them is the body's.
    for (const Case& c : {Case{"/stall", inet::Stage::Send}, Case{"/stall-after/0", inet::Stage::Read},
                          Case{"/stall-after/900000", inet::Stage::Read}}) {
        auto connection = Connect(camera_.Port());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FailingStage(*connection, c.object), c.stage) << c.object;
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(900)) << c.object;
        EXPECT_LT(waited, std::chrono::milliseconds(1600)) << c.object;
    }
}

// One GET on a worker thread of the kernel's, so that CancelSynchronousIo can reach it.
struct GetOnWorker {
    inet::HttpConnection* connection;
    const char* object;
    std::optional<inet::Stage> failed;
    std::chrono::steady_clock::time_point ended;

    static DWORD Run(void* parameter)
    {
        auto& get = *static_cast<GetOnWorker*>(parameter);
        try {
            auto request = get.connection->OpenRequest("GET", get.object, kPictureRequest);
            request->SendRequest();
            ReadBody(*request);
        } catch (const inet::InternetException& error) {
            get.failed = error.stage();
        }
        get.ended = std::chrono::steady_clock::now();
        return 0;
    }
};

// CancelSynchronousIo ends a request that waits for a camera at once, in whichever stage it waits,
// long before the camera's time-out.
TEST_F(HttpClientTest, CancelSynchronousIoEndsAWaitingRequestAtOnce)
{
    session_.SetOption(inet::SessionOption::ReceiveTimeout, 5000);
    struct Case {
        const char* object;
        inet::Stage stage;
    };
    for (const Case& c : {Case{"/stall", inet::Stage::Send}, Case{"/stall-after/0", inet::Stage::Read},
                          Case{"/stall-after/100000", inet::Stage::Read}, Case{"/drip", inet::Stage::Read}}) {
        auto connection = Connect(camera_.Port());
        const int asked = camera_.RequestCount(c.object);
        GetOnWorker get{connection.get(), c.object, std::nullopt, {}};
        HANDLE worker = CreateThread(nullptr, 0, &GetOnWorker::Run, &get, 0, nullptr);
        ASSERT_NE(worker, nullptr);
        while (camera_.RequestCount(c.object) == asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the request waits for the camera
        const auto cancelled = std::chrono::steady_clock::now();
        EXPECT_TRUE(CancelSynchronousIo(worker)) << c.object;
        ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0) << c.object;
        CloseHandle(worker);
        EXPECT_EQ(get.failed, c.stage) << c.object;
        EXPECT_LT(get.ended - cancelled, std::chrono::milliseconds(1000)) << c.object << ": well before the 5 s time-out";
        EXPECT_EQ(Get(*connection, "/a.jpg").body, "picture bytes") << c.object << ": the connection recovers";
    }
}

// A server that drips a byte now and then never trips the stall time-out, yet the exchange ends
// once it has lasted as long as all the time-outs together (1000 + 1000 ms here).
TEST_F(HttpClientTest, ADrippingServerHoldsTheCallerNoLongerThanAllTimeOutsTogether)
{
    session_.SetOption(inet::SessionOption::ConnectTimeout, 1000);
    auto connection = Connect(camera_.Port());
    auto request = connection->OpenRequest("GET", "/drip", kPictureRequest);
    const auto start = std::chrono::steady_clock::now();
    std::optional<inet::Stage> failed;
    std::size_t received = 0;
    try {
        request->SendRequest();
        char chunk[64];
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) received += request->Read(chunk, sizeof chunk);
    } catch (const inet::InternetException& error) {
        failed = error.stage();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failed, inet::Stage::Read);
    EXPECT_GE(received, 2u) << "the bytes that came were delivered";
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

// Bytes the caller has not asked for yet stay in the network: however much the server has pushed
// into the kernel's buffers, the client takes little more than it has read.
TEST_F(HttpClientTest, AnEndlessBodyIsTakenFromTheNetworkOnlyAsFastAsItIsRead)
{
    auto connection = Connect(camera_.Port());
    auto request = connection->OpenRequest("GET", "/flood", kPictureRequest);
    request->SendRequest();
    std::size_t total = 0;
    char chunk[32768];
    while (total < 1048576) {
        total += request->Read(chunk, sizeof chunk);
        // Now and then the caller is slow, and the buffers between it and the server fill up.
        if (total % (256 * 1024) < sizeof chunk) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t taken = camera_.BytesClientsTook();
    EXPECT_GE(taken, total) << "what was read came from the network";
    EXPECT_LT(taken, total + 512 * 1024) << "read " << total << " bytes, took " << taken << " from the network";
    request->Close();
}

// Secure requests check the server's certificate and name against the trusted certificates, here
// a test authority that SSL_CERT_FILE adds, as it does for any OpenSSL program.
TEST(SecureRequestTest, GoOverTlsToAServerWithAVerifiedCertificateOnly)
{
    const std::string folder = std::getenv("ROVOVEZ_TEST_HOME");
    const TestCertificateAuthority trusted(folder, "trusted"), stranger(folder, "stranger");
    const ScopedEnv trust("SSL_CERT_FILE", trusted.CertificateFile());
    struct Case {
        const char* name;
        TlsIdentity identity;
        bool delivered;
    };
    for (const Case& c : {Case{"trusted", trusted.Issue("IP:127.0.0.1", "camera"), true},
                          Case{"unknown authority", stranger.Issue("IP:127.0.0.1", "impostor"), false},
                          Case{"another name", trusted.Issue("DNS:camera.invalid", "elsewhere"), false}}) {
        CameraServer camera(c.identity);
        camera.SetPicture("secret picture");
        inet::InternetSession session("TestAgent/1");
        session.SetOption(inet::SessionOption::ReceiveTimeout, 2000);
        auto connection = session.GetHttpConnection("127.0.0.1", camera.Port(), "", "");
        auto request = connection->OpenRequest("GET", "/x.jpg", {{"*/*"}, "HTTP/1.1", inet::KeepConnection | inet::Secure});
        if (c.delivered) {
            request->SendRequest();
            EXPECT_EQ(request->QueryStatusCode(), 200u);
            EXPECT_EQ(ReadBody(*request), "secret picture");
        } else {
            try {
                request->SendRequest();
                ADD_FAILURE() << c.name << ": the request went through";
            } catch (const inet::InternetException& error) {
                EXPECT_EQ(error.stage(), inet::Stage::Send) << c.name;
            }
            EXPECT_EQ(camera.RequestCount(), 0) << c.name << ": no request reaches an unverified server";
        }
    }
}

TEST(SecureRequestTest, KeepTheirConnectionAndNeverFallBackToPlainHttp)
{
    const std::string folder = std::getenv("ROVOVEZ_TEST_HOME");
    const TestCertificateAuthority trusted(folder, "trusted");
    const ScopedEnv trust("SSL_CERT_FILE", trusted.CertificateFile());
    CameraServer secure(trusted.Issue("IP:127.0.0.1", "camera"));
    CameraServer plain;
    secure.SetPicture("secure picture");
    secure.SetCredentials("admin", "secret");
    inet::InternetSession session("TestAgent/1");
    session.SetOption(inet::SessionOption::ReceiveTimeout, 2000);
    auto connection = session.GetHttpConnection("127.0.0.1", secure.Port(), "admin", "secret");
    const inet::RequestOptions options{{"*/*"}, "HTTP/1.1", inet::KeepConnection | inet::Secure};
    const auto get = [&](const std::string& object) {
        auto request = connection->OpenRequest("GET", object, options);
        request->SendRequest();
        Answer answer{request->QueryStatusCode(), ReadBody(*request)};
        return answer;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/digest/x.jpg").body, "secure picture");
    EXPECT_EQ(secure.ConnectionCount(), 1);

    std::string downgrade = "/redirect?to=";
    for (char ch : plain.Url("/x")) downgrade += (ch == ':' || ch == '/') ? (ch == ':' ? "%3A" : "%2F") : std::string(1, ch);
    EXPECT_EQ(get(downgrade).status, 302u);
    EXPECT_EQ(plain.RequestCount(), 0);

    // A plain request to the TLS server gets no answer.
    auto plainConnection = session.GetHttpConnection("127.0.0.1", secure.Port(), "", "");
    auto request = plainConnection->OpenRequest("GET", "/x.jpg", kPictureRequest);
    EXPECT_THROW(request->SendRequest(), inet::InternetException);
}

TEST_F(HttpClientTest, MisuseIsRefusedAtOpen)
{
    auto connection = Connect(camera_.Port());
    auto first = connection->OpenRequest("GET", "/a.jpg", kPictureRequest);
    EXPECT_THROW(connection->OpenRequest("GET", "/a.jpg", kPictureRequest), inet::InternetException);
    first.reset();
    EXPECT_NO_THROW(connection->OpenRequest("GET", "/a.jpg", kPictureRequest));

    session_.Close();
    try {
        connection->OpenRequest("GET", "/a.jpg", kPictureRequest);
        ADD_FAILURE() << "a closed session still opens requests";
    } catch (const inet::InternetException& error) {
        EXPECT_EQ(error.stage(), inet::Stage::Open);
    }
    EXPECT_THROW(session_.GetHttpConnection("127.0.0.1", camera_.Port(), "", ""), inet::InternetException);
}

TEST_F(HttpClientTest, ARequestMayOutliveItsConnection)
{
    auto connection = Connect(camera_.Port());
    auto request = connection->OpenRequest("GET", "/a.jpg", kPictureRequest);
    connection.reset();
    request->SendRequest();
    EXPECT_EQ(ReadBody(*request), "picture bytes");
}

TEST(SessionOptionTest, RefusesConnectRetries)
{
    inet::InternetSession session("agent");
    EXPECT_TRUE(session.SetOption(inet::SessionOption::ConnectRetries, 0));
    EXPECT_FALSE(session.SetOption(inet::SessionOption::ConnectRetries, 2));
    EXPECT_FALSE(session.SetOption(static_cast<inet::SessionOption>(99), 1));
}

} // namespace
