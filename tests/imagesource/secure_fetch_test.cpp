// Pictures from "https://" feeds: fetched over TLS from a camera whose certificate the system's
// trusted certificates vouch for (here a test authority that SSL_CERT_FILE adds to them).
#include <cstdlib>

#include "tests/imagesource/orvisca_fixture.h"
#include "tests/support/camera_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace orvisca_test;
using rovovez::test::CameraServer;
using rovovez::test::ScopedEnv;
using rovovez::test::TestCertificateAuthority;

const std::string kPicture = CameraServer::Pattern(61440);

class SecureFetchTest : public testing::Test {
protected:
    LONG FetchStatus(IKRImgSource_HTTP* source, HRESULT& result, std::string& bytes)
    {
        Variant picture;
        result = source->get_Image(&picture);
        bytes = PictureBytes(picture);
        return Status(source);
    }

    const std::string folder_ = std::getenv("ROVOVEZ_TEST_HOME");
    TestCertificateAuthority trusted_{folder_, "trusted"};
    ScopedEnv trust_{"SSL_CERT_FILE", trusted_.CertificateFile()};
};

TEST_F(SecureFetchTest, AnHttpsFeedIsFetchedOverTlsWithItsCredentialsOnOneConnection)
{
    CameraServer camera(trusted_.Issue("IP:127.0.0.1", "camera"));
    camera.SetPicture(kPicture);
    camera.SetCredentials("admin", "secret");
    const std::string url = camera.Url("/basic/image.jpg", "admin:secret");
    ASSERT_TRUE(url.starts_with("https://"));
    Ref<IKRImgSource_HTTP> source = RegisteredSource(url);
    ASSERT_TRUE(source);
    for (int i = 0; i < 3; ++i) {
        HRESULT result = E_FAIL;
        std::string bytes;
        EXPECT_EQ(FetchStatus(source.get(), result, bytes), StatusImageReady);
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(bytes, kPicture);
    }
    EXPECT_EQ(camera.ConnectionCount(), 1);
}

// A camera whose certificate does not check out is treated as one that cannot be reached: the
// call fails, the status stays, and no request (with the credentials) is sent to it.
TEST_F(SecureFetchTest, AFailedVerificationFailsTheCallLikeAnUnreachableCamera)
{
    const TestCertificateAuthority stranger(folder_, "stranger");
    for (const auto& identity : {stranger.Issue("IP:127.0.0.1", "impostor"), trusted_.Issue("DNS:camera.invalid", "elsewhere")}) {
        CameraServer camera(identity);
        camera.SetPicture(kPicture);
        Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/image.jpg", "admin:secret"));
        ASSERT_TRUE(source);
        HRESULT result = S_OK;
        std::string bytes;
        EXPECT_EQ(FetchStatus(source.get(), result, bytes), StatusNoImage) << identity.certificateFile;
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(camera.RequestCount(), 0);
    }
}

} // namespace
