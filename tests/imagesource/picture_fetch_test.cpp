// Pictures fetched from a loopback camera: answers, sizes, failures, credentials and keep-alive.
#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/imagesource/orvisca_fixture.h"
#include "tests/support/camera_server.h"

namespace {

using namespace orvisca_test;
using rovovez::test::CameraServer;
using rovovez::test::RawReplyServer;

// Nearly every test compares fetched bytes with this one value. At 61440 bytes it stays well under
// the 1048576 that the answer cases below show as the largest picture accepted, so a failure with
// it is never about size.
const std::string kPicture = CameraServer::Pattern(61440); // a 60 KB picture

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort()
{
    // The port number is read before the local server is destroyed on return, so the caller gets a
    // number that was just in use and has been given up again.
    RawReplyServer gone("");
    return gone.Port();
}

// GoogleTest builds a new fixture object for each test, so every test has a camera of its own:
// request and connection counts start at zero, and a picture one test sets does not reach the
// next. A path without a picture of its own, such as /x or /after, answers with kPicture.
class PictureFetchTest : public testing::Test {
protected:
    void SetUp() override { camera_.SetPicture(kPicture); }
    CameraServer camera_;
};

TEST_F(PictureFetchTest, DeliversThePictureForTheUrlsObjectPath)
{
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/cgi/jpg/image.cgi?resolution=640x480&camera=2"));
    ASSERT_TRUE(source);
    const Fetch fetch = FetchOnce(source.get());
    EXPECT_EQ(fetch.result, S_OK);
    EXPECT_EQ(fetch.status, StatusImageReady);
    EXPECT_EQ(fetch.bytes, kPicture);
    EXPECT_EQ(camera_.LastRequestTarget(), "/cgi/jpg/image.cgi?resolution=640x480&camera=2");
    auto headers = camera_.LastRequestHeaders();
    EXPECT_EQ(headers["User-Agent"], "RADuverEvedozo");
    EXPECT_EQ(headers["Accept"], "*/*");
}

TEST_F(PictureFetchTest, EveryCallSendsAFreshGetOverTheKeptConnection)
{
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/image.jpg"));
    ASSERT_TRUE(source);
    for (int i = 0; i < 50; ++i) {
        // The change comes before the fetch with index 25, so fetches 0 to 24 must give the old
        // picture and 25 to 49 the new one. A source that handed out a remembered picture would
        // fail at 25.
        if (i == 25) camera_.SetPicture("a newer picture");
        ASSERT_EQ(FetchOnce(source.get()).bytes, i < 25 ? kPicture : "a newer picture") << i;
    }
    // Both counts are needed: 50 requests show that no call was answered without asking the camera
    // or asked twice, and one connection shows that none of them reconnected.
    EXPECT_EQ(camera_.RequestCount("/image.jpg"), 50);
    EXPECT_EQ(camera_.ConnectionCount(), 1);
}

// One row of the answer table. The status is either the HTTP code the camera sent, as with 404, or
// one of the Status constants when the outcome is not an HTTP error.
struct AnswerCase {
    const char* target;
    HRESULT result;
    LONG status;
    std::size_t bytes; // of Pattern(bytes), or the picture when kPictureBytes
};

// Test lists show a case by its target rather than the bytes of its pointer.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.target; }

constexpr std::size_t kNone = 0;
// The largest size_t serves as a marker because no picture can have that length. kNone needs no
// such treatment: it goes through Pattern(0) and so compares with no bytes.
constexpr std::size_t kPictureBytes = ~std::size_t{0};

// Names the cases after their targets in test lists.
std::string CaseName(const testing::TestParamInfo<AnswerCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and wants each one
    // unique. The leading slash is skipped and other characters become underscores, so
    // "/redirect?to=%2Fmoved.jpg" gives "redirect_to__2Fmoved_jpg". Two targets that differ only
    // in punctuation would clash.
    std::string name;
    for (const char* c = info.param.target + 1; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class AnswerTest : public PictureFetchTest, public testing::WithParamInterface<AnswerCase> {};

// Each answer leaves its status and result; the next call on the same object works again.
TEST_P(AnswerTest, GivesItsStatusAndTheSourceRecovers)
{
    const AnswerCase& c = GetParam();
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url(c.target));
    ASSERT_TRUE(source);
    const Fetch fetch = FetchOnce(source.get());
    EXPECT_EQ(fetch.result, c.result);
    EXPECT_EQ(fetch.status, c.status);
    EXPECT_EQ(fetch.bytes, c.bytes == kPictureBytes ? kPicture : CameraServer::Pattern(c.bytes));

    // The URL is replaced on the same object, without unregistering it first, so a failure that
    // stuck to the source or its connection would show in the second fetch.
    Variant good(camera_.Url("/after"));
    ASSERT_EQ(source->put_ParamValue(1, good), S_OK);
    const Fetch after = FetchOnce(source.get());
    EXPECT_EQ(after.status, StatusImageReady);
    EXPECT_EQ(after.bytes, kPicture);
}

// An HTTP error gives E_FAIL with its code as the status, while an answer that fails in its body
// gives S_OK with StatusFailed. The sizes come in pairs one byte apart: 1048576 bytes are
// delivered, 1048577 are refused whole rather than cut short. A redirect that never ends finishes
// as a plain 302.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    testing::Values(AnswerCase{"/status/404", E_FAIL, 404, kNone}, AnswerCase{"/status/500", E_FAIL, 500, kNone},
                    AnswerCase{"/status/302", E_FAIL, 302, kNone}, AnswerCase{"/redirect-loop", E_FAIL, 302, kNone},
                    AnswerCase{"/redirect?to=%2Fmoved.jpg", S_OK, StatusImageReady, kPictureBytes},
                    AnswerCase{"/empty", S_OK, StatusFailed, kNone},
                    AnswerCase{"/bytes/1", S_OK, StatusImageReady, 1},
                    AnswerCase{"/bytes/65536", S_OK, StatusImageReady, 65536},
                    AnswerCase{"/bytes/65537", S_OK, StatusImageReady, 65537},
                    AnswerCase{"/bytes/1048576", S_OK, StatusImageReady, 1048576},
                    AnswerCase{"/bytes/1048577", S_OK, StatusFailed, kNone},
                    AnswerCase{"/stream", S_OK, StatusFailed, kNone},
                    AnswerCase{"/truncated", S_OK, StatusFailed, kNone}),
    CaseName);

// The multiplexer's pattern: registration on the creating thread, fetches on a worker thread, a
// change of source on the creating thread while the worker is idle.
TEST_F(PictureFetchTest, FetchesOnAWorkerThreadBetweenRegistrationsOnTheCreatingThread)
{
    camera_.SetPicture("/second", "second source");
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/first"));
    ASSERT_TRUE(source);
    ASSERT_EQ(Status(source.get()), StatusNoImage);
    // Each round fetches from the source registered before it, then registers /second for the
    // next. The first round therefore sees kPicture and the second "second source"; the
    // registration after the last round is not fetched from.
    for (const char* expected : {"first", "second"}) {
        std::vector<Fetch> fetches;
        std::thread worker([&] {
            for (int i = 0; i < 5; ++i) fetches.push_back(FetchOnce(source.get()));
        });
        // The join must come before the vector is read and before the source is changed: the
        // worker uses both by reference and nothing else keeps the two threads apart.
        worker.join();
        for (const Fetch& fetch : fetches) {
            EXPECT_EQ(fetch.status, StatusImageReady) << expected;
            EXPECT_EQ(fetch.bytes, std::string_view(expected) == "first" ? kPicture : "second source");
        }
        EXPECT_EQ(source->UnregisterFeed(), S_OK);
        EXPECT_EQ(source->Initialise(), S_OK);
        Variant next(camera_.Url("/second"));
        EXPECT_EQ(source->RegisterFeed(&next), S_OK);
    }
}

// However a client lets go of a source, its TCP connection closes with it.
TEST_F(PictureFetchTest, LettingGoOfASourceClosesItsConnection)
{
    struct Way {
        const char* name;
        void (*letGo)(Ref<IKRImgSource_HTTP>&);
    };
    for (const Way& way : {Way{"release without UnregisterFeed", [](Ref<IKRImgSource_HTTP>& s) { s.Reset(); }},
                           Way{"UnregisterFeed", [](Ref<IKRImgSource_HTTP>& s) { s->UnregisterFeed(); }},
                           Way{"Initialise without UnregisterFeed", [](Ref<IKRImgSource_HTTP>& s) { s->Initialise(); }}}) {
        Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/x"));
        ASSERT_TRUE(source);
        ASSERT_EQ(FetchOnce(source.get()).bytes, kPicture);
        // Seeing one open socket first gives the zero below its meaning; without it, a source that
        // never kept its connection would pass as well. The second count follows at once, so the
        // socket has to be closed by the time letGo returns.
        EXPECT_EQ(OpenSocketsTo(camera_.Port()), 1) << way.name;
        way.letGo(source);
        EXPECT_EQ(OpenSocketsTo(camera_.Port()), 0) << way.name;
    }
}

TEST_F(PictureFetchTest, TheBufferKeepsWorkingAfterGrowing)
{
    camera_.SetPicture("/big", CameraServer::Pattern(1048576));
    camera_.SetPicture("/small", "small");
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/big"));
    ASSERT_TRUE(source);
    // The small picture follows the large one to show that the length is that of the latest
    // answer: 5 bytes, not the 1048576 the buffer held before. The second large fetch shows that
    // it can still take the full size afterwards.
    for (const char* target : {"/big", "/small", "/big"}) {
        Variant url(camera_.Url(target));
        source->put_ParamValue(1, url);
        EXPECT_EQ(FetchOnce(source.get()).bytes.size(), std::string_view(target) == "/big" ? 1048576u : 5u);
    }
}

TEST_F(PictureFetchTest, AnUnreachableServerLeavesTheStatusAsItWas)
{
    Ref<IKRImgSource_HTTP> neverReached = RegisteredSource("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    ASSERT_TRUE(neverReached);
    const Fetch refused = FetchOnce(neverReached.get());
    EXPECT_EQ(refused.result, E_FAIL);
    EXPECT_EQ(refused.status, StatusNoImage);
    EXPECT_EQ(refused.bytes, "");

    auto camera = std::make_unique<CameraServer>();
    camera->SetPicture("before");
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera->Url("/x"));
    ASSERT_EQ(FetchOnce(source.get()).status, StatusImageReady);
    // The source still holds its connection when the server goes. The next call reports E_FAIL,
    // yet the status stays StatusImageReady from the earlier fetch, so the status alone does not
    // tell a caller that this call failed.
    camera.reset();
    const Fetch gone = FetchOnce(source.get());
    EXPECT_EQ(gone.result, E_FAIL);
    EXPECT_EQ(gone.status, StatusImageReady);
}

struct MalformedCase {
    const char* reply;
    HRESULT result;
    LONG status;
};

TEST_F(PictureFetchTest, MalformedAnswersFailThatCallOnly)
{
    // Broken before the status (the status line or a header): E_FAIL and the status unchanged; broken in
    // the body: StatusFailed.
    for (const MalformedCase& c :
         {MalformedCase{"garbage\r\n\r\n", E_FAIL, StatusNoImage},
          MalformedCase{"HTTP/1.1 abc OK\r\n\r\n", E_FAIL, StatusNoImage},
          MalformedCase{"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nbody", E_FAIL, StatusNoImage},
          MalformedCase{"HTTP/1.1 200 OK\r\nthis is no header\r\nContent-Length: 4\r\n\r\nbody", E_FAIL, StatusNoImage},
          MalformedCase{"", E_FAIL, StatusNoImage},
          MalformedCase{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", S_OK, StatusFailed},
          MalformedCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nbody\r\n", S_OK, StatusFailed}}) {
        // Each reply gets a new server and a new source, so StatusNoImage really means that the
        // status was never touched. The server is declared first and so outlives the source that
        // connects to it.
        RawReplyServer server(c.reply);
        Ref<IKRImgSource_HTTP> source = RegisteredSource(server.Url("/x"));
        ASSERT_TRUE(source);
        const Fetch fetch = FetchOnce(source.get());
        EXPECT_EQ(fetch.bytes, "") << c.reply;
        EXPECT_EQ(fetch.result, c.result) << c.reply;
        EXPECT_EQ(fetch.status, c.status) << c.reply;
    }
}

struct CredentialCase {
    const char* target;
    const char* userInfo;
    LONG status;
};

TEST_F(PictureFetchTest, CredentialsFromTheUrlAnswerTheServersChallenge)
{
    camera_.SetCredentials("admin", "p@ss:w/rd%");
    // The password holds characters that separate the parts of a URL, so it is written
    // percent-encoded: @ as %40, : as %3A, / as %2F and % as %25. The 200 rows pass only if the
    // source decodes it before answering the challenge.
    for (const CredentialCase& c : {CredentialCase{"/basic/image.jpg", "admin:p%40ss%3Aw%2Frd%25", StatusImageReady},
                                    CredentialCase{"/digest/image.jpg?size=2", "admin:p%40ss%3Aw%2Frd%25", StatusImageReady},
                                    CredentialCase{"/basic/image.jpg", "admin:wrong", 401},
                                    CredentialCase{"/digest/image.jpg", "admin:wrong", 401},
                                    CredentialCase{"/digest/image.jpg", "", 401}}) {
        Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url(c.target, c.userInfo));
        ASSERT_TRUE(source);
        const Fetch fetch = FetchOnce(source.get());
        EXPECT_EQ(fetch.status, c.status) << c.target << " " << c.userInfo;
        EXPECT_EQ(fetch.bytes, c.status == StatusImageReady ? kPicture : "") << c.target;
        if (c.status == StatusImageReady) {
            EXPECT_EQ(camera_.LastRequestTarget(), c.target) << "the user information is not part of the request";
        }
    }
}

TEST_F(PictureFetchTest, UrlsWithoutAServerRegisterButNeverFetch)
{
    for (const char* url : {"camera", "image.jpg", "http:/image.jpg", "http:///image.jpg", "http://user:pw@/image.jpg",
                            "http://127.0.0.1:99999/image.jpg"}) {
        // The variable starts with a value other than the expected one, here and for the empty URL
        // below, so a result that was never written cannot pass.
        HRESULT registered = S_OK;
        Ref<IKRImgSource_HTTP> source = RegisteredSource(url, &registered);
        ASSERT_TRUE(source);
        EXPECT_EQ(registered, E_INVALIDARG) << url;
        EXPECT_EQ(Status(source.get()), StatusNoImage) << url;
        // Fetching without a usable server is no error: the call returns S_OK with no bytes and
        // leaves the status alone, unlike the refused connection above, which gives E_FAIL.
        const Fetch fetch = FetchOnce(source.get());
        EXPECT_EQ(fetch.result, S_OK) << url;
        EXPECT_EQ(fetch.bytes, "") << url;
        EXPECT_EQ(fetch.status, StatusNoImage) << url;
    }
    HRESULT registered = E_FAIL;
    Ref<IKRImgSource_HTTP> empty = RegisteredSource("", &registered);
    EXPECT_EQ(registered, S_OK) << "an empty URL is no error, only no source";
    EXPECT_EQ(FetchOnce(empty.get()).bytes, "");
    EXPECT_EQ(camera_.RequestCount(), 0);
}

TEST_F(PictureFetchTest, ImageWithoutAnOutPointerFails)
{
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/x"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->get_Image(nullptr), E_POINTER);
    EXPECT_EQ(camera_.RequestCount(), 0);
}

struct StallCase {
    const char* target;
    HRESULT result;
    LONG status;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.target; }

class StallTest : public PictureFetchTest, public testing::WithParamInterface<StallCase> {};

// Five seconds without a byte end the call, in whichever step the camera falls silent and however
// much it sent before. Once the status line and headers are in, the silence is the body's: the
// status says so.
TEST_P(StallTest, EndsTheCallAfterFiveSecondsWithoutAByte)
{
    const StallCase& c = GetParam();
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url(c.target));
    ASSERT_TRUE(source);
    const auto start = std::chrono::steady_clock::now();
    const Fetch fetch = FetchOnce(source.get());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fetch.result, c.result);
    EXPECT_EQ(fetch.status, c.status);
    EXPECT_EQ(fetch.bytes, "");
    // The lower bound catches a call that fails at once for another reason, the upper one a call
    // that waits through a second time-out.
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_LT(waited, std::chrono::milliseconds(6500));
}

INSTANTIATE_TEST_SUITE_P(Stalls, StallTest,
                         testing::Values(StallCase{"/stall", E_FAIL, StatusNoImage},
                                         StallCase{"/stall-after/0", S_OK, StatusFailed},
                                         StallCase{"/stall-after/600000", S_OK, StatusFailed}),
                         [](const testing::TestParamInfo<StallCase>& info) {
                             // Names go by position, so they must be kept in step with the order
                             // of the values. A fourth case would also be called "InTheBody" and
                             // clash.
                             return info.index == 0 ? std::string("BeforeTheAnswer")
                                                    : info.index == 1 ? "AfterTheHeaders" : "InTheBody";
                         });

// Two bytes a second never trip the stall time-out; the call still ends after the four five-second
// steps together, as a stalled read does.
TEST_F(PictureFetchTest, ADrippingCameraHoldsACallForTwentySecondsAtMost)
{
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/drip"));
    ASSERT_TRUE(source);
    const auto start = std::chrono::steady_clock::now();
    const Fetch fetch = FetchOnce(source.get());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fetch.result, S_OK);
    EXPECT_EQ(fetch.status, StatusFailed);
    // Four steps of five seconds make 20 seconds; the bounds leave half a second below and two
    // above.
    EXPECT_GE(waited, std::chrono::milliseconds(19500));
    EXPECT_LT(waited, std::chrono::milliseconds(22000));
}

// An endless answer (an MJPEG URL) is cut off at the size limit: the call drops that connection
// (the HTTP layer's tests show that it took little more than the limit from the network) and the
// next call works on a new one.
TEST_F(PictureFetchTest, AnEndlessAnswerIsCutOffAtTheLimit)
{
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera_.Url("/flood"));
    ASSERT_TRUE(source);
    const Fetch fetch = FetchOnce(source.get());
    EXPECT_EQ(fetch.result, S_OK);
    EXPECT_EQ(fetch.status, StatusFailed);
    // This is counted before the next fetch, which opens a connection to the same port and would
    // hide a leaked one.
    EXPECT_EQ(OpenSocketsTo(camera_.Port()), 0) << "the connection of the cut-off answer is dropped";

    Variant good(camera_.Url("/after"));
    ASSERT_EQ(source->put_ParamValue(1, good), S_OK);
    EXPECT_EQ(FetchOnce(source.get()).bytes, kPicture);
}

} // namespace
