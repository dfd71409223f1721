/*
 * Downloads over HTTP through an InternetTransfer control on a form that these tests do not show,
 * mostly against the fixture's own CameraServer. OpenURL blocks and returns the body, and
 * GetHeader then gives the status line and headers of that same download, so it is read after the
 * call. A server's refusal such as 404 counts as an answer. Where no acceptable answer comes,
 * OpenURL raises a numbered error, which ErrorOf turns into a value to compare.
 */
#include "platform/forms/internet_transfer.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <string>

#include "platform/forms/form.h"
#include "tests/forms/expect_error.h"
#include "tests/forms/qt_app.h"
#include "tests/support/camera_server.h"

namespace forms {
namespace {

using rovovez::test::CameraServer;
using test::ErrorOf;

class InternetTransferTest : public ::testing::Test {
 protected:
  std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

  QApplication& app_ = test::EnsureApplication();  // before any widget
  // Members are built in this order and destroyed in reverse: the control needs the form to exist
  // first and is gone before it.
  Form form_{"Host"};
  InternetTransfer inet_{form_, "Inet1"};
  CameraServer camera_;
};

TEST_F(InternetTransferTest, AnyAnsweredStatusIsACompletedDownloadWithItsHeaders) {
  camera_.SetPicture("Front Door,Back\r\n");
  camera_.SetCredentials("admin", "s@cret");
  struct Case {
    std::string url;
    const char* statusLine;
  };
  for (const Case& c : {Case{camera_.Url("/feedlist.txt"), "HTTP/1.1 200 OK\r\n"},
                        Case{camera_.Url("/status/404"), "HTTP/1.1 404 Not Found\r\n"},
                        Case{camera_.Url("/basic/list"), "HTTP/1.1 401 Unauthorized\r\n"},
                        Case{camera_.Url("/basic/feedlist.txt", "admin:s%40cret"), "HTTP/1.1 200 OK\r\n"},
                        Case{camera_.Url("/digest/feedlist.txt", "admin:s%40cret"), "HTTP/1.1 200 OK\r\n"}}) {
    const auto body = inet_.OpenURL(c.url);
    EXPECT_TRUE(inet_.GetHeader().starts_with(c.statusLine)) << c.url << ": " << inet_.GetHeader();
    // The body is compared for the 200 answers alone; for 401 and 404 the status line is what
    // counts. In the addresses with credentials, %40 stands for an @, which would otherwise end
    // the user part.
    if (std::string(c.statusLine).find("200") != std::string::npos) {
      EXPECT_EQ(Text(body), "Front Door,Back\r\n") << c.url;
    }
  }
}

TEST_F(InternetTransferTest, DownloadsThatCannotBeMadeRaiseTheirError) {
  inet_.SetRequestTimeout(2);
  // The server is destroyed when the lambda returns, which leaves a port number that nothing
  // listens on.
  const std::uint16_t closedPort = [] {
    CameraServer gone;
    return gone.Port();
  }();
  struct Case {
    std::string url;
    int error;
  };
  for (const Case& c : {Case{"http://127.0.0.1:" + std::to_string(closedPort) + "/feedlist.xml", kInetCannotConnect},
                        Case{"127.0.0.1/feedlist.xml", kInetUrlMalformed},
                        Case{"ftp://127.0.0.1/feedlist.xml", kInetUrlMalformed},
                        Case{"http://:@/feedlist.xml", kInetUrlMalformed},
                        Case{camera_.Url("/bytes/20971520"), kInetAnswerTooLarge}}) {
    EXPECT_EQ(ErrorOf([&] { inet_.OpenURL(c.url); }), c.error) << c.url;
  }
  // 16777216 is 16 * 1024 * 1024, so the limit itself is allowed, while the 20 MiB answer above is
  // refused.
  EXPECT_EQ(Text(inet_.OpenURL(camera_.Url("/bytes/16777216"))).size(), 16777216u) << "16 MiB is still accepted";
}

TEST_F(InternetTransferTest, ASilentServerTimesOutWhileTheWindowsGoOn) {
  inet_.SetRequestTimeout(2);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(100);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf([&] { inet_.OpenURL(camera_.Url("/stall")); }), kInetTimedOut);
  const auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the call really waited; the upper one is twice the time-out of 2
  // seconds.
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, std::chrono::milliseconds(4000)) << "the request time-out bounds the download";
  EXPECT_GE(ticks, 3) << "the timers kept ticking during the download";
}

TEST_F(InternetTransferTest, RequestTimeoutIsAPositiveNumberOfSeconds) {
  EXPECT_EQ(inet_.RequestTimeout(), 60);
  // A refused value must leave the old setting of 60 in place.
  EXPECT_EQ(ErrorOf([&] { inet_.SetRequestTimeout(0); }), kInvalidPropertyValue);
  EXPECT_EQ(inet_.RequestTimeout(), 60);
}

}  // namespace
}  // namespace forms
