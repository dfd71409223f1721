#include "platform/inet/url.h"

#include <gtest/gtest.h>

namespace {

using inet::Service;

struct SplitCase {
    const char* url;
    Service service;
    const char* server;
    const char* object;
    std::uint16_t port;
    const char* userName;
    const char* password;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class SplitUrlTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrlTest, GivesEveryPart)
{
    const SplitCase& c = GetParam();
    const inet::UrlParts parts = inet::SplitUrl(c.url);
    EXPECT_EQ(parts.service, c.service);
    EXPECT_EQ(parts.server, c.server);
    if (*c.server) {
        EXPECT_EQ(parts.object, c.object);
        EXPECT_EQ(parts.port, c.port);
    }
    EXPECT_EQ(parts.userName, c.userName);
    EXPECT_EQ(parts.password, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitUrlTest,
    testing::Values(
        SplitCase{"http://cam/image.jpg", Service::Http, "cam", "/image.jpg", 80, "", ""},
        SplitCase{"HTTP://Cam", Service::Http, "Cam", "/", 80, "", ""},
        SplitCase{"https://cam", Service::Https, "cam", "/", 443, "", ""},
        SplitCase{"ftp://cam/x", Service::Ftp, "cam", "/x", 21, "", ""},
        SplitCase{"rtsp://cam/x", Service::Unknown, "cam", "/x", 0, "", ""},
        // Taken as written: dot segments, repeated slashes and the whole query stay.
        SplitCase{"http://cam:8080/a/../b.jpg?x=1&y=%41", Service::Http, "cam", "/a/../b.jpg?x=1&y=%41", 8080, "", ""},
        SplitCase{"http://cam?snap", Service::Http, "cam", "/?snap", 80, "", ""},
        SplitCase{"http://cam:/x", Service::Http, "cam", "/x", 80, "", ""},
        SplitCase{"http://cam:0/x", Service::Http, "cam", "/x", 0, "", ""},
        SplitCase{"http://cam:65535/x", Service::Http, "cam", "/x", 65535, "", ""},
        SplitCase{"http://[::1]:81/x", Service::Http, "[::1]", "/x", 81, "", ""},
        SplitCase{"http://user:secret@cam/x", Service::Http, "cam", "/x", 80, "user", "secret"},
        SplitCase{"http://user@cam/x", Service::Http, "cam", "/x", 80, "user", ""},
        SplitCase{"http://:@cam/x", Service::Http, "cam", "/x", 80, "", ""},
        // Percent-escapes in the user information are decoded, so encoded "@", ":", "/" and "%" survive.
        SplitCase{"http://us%3Aer:p%40s%2Fs%25@cam/x", Service::Http, "cam", "/x", 80, "us:er", "p@s/s%"},
        // An unescaped "@" in the password: the last "@" ends the user information.
        SplitCase{"http://user:p@ss@cam:82/x", Service::Http, "cam", "/x", 82, "user", "p@ss"},
        // No server: a bare word, a scheme followed by the path, an empty host, a bad port.
        SplitCase{"camera", Service::Unknown, "", "", 0, "", ""},
        SplitCase{"", Service::Unknown, "", "", 0, "", ""},
        SplitCase{"http:/image.jpg", Service::Unknown, "", "", 0, "", ""},
        SplitCase{"http:///image.jpg", Service::Http, "", "", 0, "", ""},
        SplitCase{"http://u:p@/image.jpg", Service::Http, "", "", 0, "u", "p"},
        SplitCase{"http://cam:65536/x", Service::Http, "", "", 0, "", ""},
        SplitCase{"http://cam:8o/x", Service::Http, "", "", 0, "", ""},
        SplitCase{"http://[::1/x", Service::Http, "", "", 0, "", ""}));

TEST(PercentDecodeTest, DecodesValidEscapesAndKeepsBrokenOnes)
{
    EXPECT_EQ(inet::PercentDecode("%41%62%2f%2F"), "Ab//");
    EXPECT_EQ(inet::PercentDecode("100%"), "100%");
    EXPECT_EQ(inet::PercentDecode("%4"), "%4");
    EXPECT_EQ(inet::PercentDecode("%zz%4g"), "%zz%4g");
    EXPECT_EQ(inet::PercentDecode("%00x"), std::string("\0x", 2));
}

} // namespace

namespace {

TEST(MaskUrlPasswordTest, HidesOnlyThePassword)
{
    struct Case {
        const char* url;
        const char* masked;
    };
    for (const Case& c : {Case{"http://user:secret@cam/x?pw=1", "http://user:***@cam/x?pw=1"},
                          Case{"http://user:p@ss@cam:81/", "http://user:***@cam:81/"},
                          Case{"http://us%3Aer:p%40ss@cam", "http://us%3Aer:***@cam"},
                          Case{"http://user@cam/a:b@c", "http://user@cam/a:b@c"},
                          Case{"http://user:@cam/", "http://user:@cam/"},
                          Case{"http://cam/x", "http://cam/x"},
                          Case{"admin:secret@cam/img.jpg", "admin:***@cam/img.jpg"},
                          Case{"admin:secret@cam", "admin:***@cam"},
                          Case{"//admin:secret@cam/x", "//admin:***@cam/x"},
                          Case{"HTTPS://admin:secret@[::1]:8443/x", "HTTPS://admin:***@[::1]:8443/x"},
                          Case{"http:admin:secret@cam/x", "http:***@cam/x"},
                          Case{"http://admin:se/cret@cam/x?to=a@b", "http://admin:***@cam/x?to=a@b"},
                          Case{"admin:se/cr@t@cam/x", "admin:***@cam/x"},
                          Case{"http://cam:8080/snap@2x.jpg", "http://cam:8080/snap@2x.jpg"},
                          Case{"cam/x?next=http://a:b@c", "cam/x?next=http://a:b@c"},
                          Case{"", ""}}) {
        EXPECT_EQ(inet::MaskUrlPassword(c.url), c.masked) << c.url;
    }
}

} // namespace

namespace {

// URLs come from operators and from camera servers' feed lists: any text must split without harm.
TEST(UrlRobustnessTest, ArbitraryTextSplitsSafely)
{
    const std::string alphabet = "hHtTp:/@[]%?#.:0123456789aAfF ";
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 20000; ++round) {
        std::string url = round % 2 ? "http://" : "";
        const std::size_t length = next() % 24;
        for (std::size_t i = 0; i < length; ++i) url += alphabet[next() % alphabet.size()];
        const inet::UrlParts parts = inet::SplitUrl(url);
        if (!parts.server.empty()) {
            EXPECT_TRUE(parts.object.starts_with('/')) << url;
            EXPECT_EQ(parts.server.find_first_of("/?#@"), std::string::npos) << url;
        }
        const std::string masked = inet::MaskUrlPassword(url);
        EXPECT_EQ(masked.find("***") == std::string::npos, masked == url) << url;
    }
}

} // namespace
