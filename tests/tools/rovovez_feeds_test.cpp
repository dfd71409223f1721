// rovovez-feeds run as a program on a settings folder of the test's own: what it shows, what it
// takes from standard input, and what it refuses to write.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/settings_lock.h"
#include "viewer/state/user_folder.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Outcome RunFeeds(const QStringList& arguments, const std::string& input = {}) {
  QProcess tool;
  tool.start(QStringLiteral(ROVOVEZ_FEEDS_PATH), arguments);  // standard input is a pipe, not a terminal
  EXPECT_TRUE(tool.waitForStarted());
  tool.write(input.data(), static_cast<qint64>(input.size()));
  tool.closeWriteChannel();
  EXPECT_TRUE(tool.waitForFinished(60000));
  Outcome outcome;
  outcome.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  outcome.out = tool.readAllStandardOutput().toStdString();
  outcome.err = tool.readAllStandardError().toStdString();
  return outcome;
}

viewer::Common Stored() {
  viewer::Common record;
  (void)viewer::LoadSettings(record);
  return record;
}

class RovovezFeedsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string home = (std::filesystem::temp_directory_path() / "rovovez-feeds-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    home_ = home;
    config_.emplace("XDG_CONFIG_HOME", (home_ / "config").string());
  }
  void TearDown() override {
    config_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  std::filesystem::path home_;
  std::optional<rovovez::test::ScopedEnv> config_;
};

// What a list may carry, from a hostile feed server or a careless hand, and how it shows.
TEST_F(RovovezFeedsTest, ListShowsNoPasswordAndNoControlCharacter) {
  struct Case {
    const char* name;
    const char* url;
    const char* shown;  // the line as printed
  };
  const Case cases[] = {
      {"Gate", "http://admin:s3cret@10.0.0.1/image.jpg", "  Gate  http://admin:***@10.0.0.1/image.jpg"},
      {"Yard", "http://10.0.0.2/image.jpg", "  Yard  http://10.0.0.2/image.jpg"},
      {"Red\x1b[31mAlert\x1b]0;owned\x07", "http://u:p@cam/a", "  Red\\x1b[31mAlert\\x1b]0;owned\\x07  http://u:***@cam/a"},
      {"Back\xe2\x80\xaeslash\\x1b", "http://cam/\r\xc2\x9b", "  Back\\u202eslash\\\\x1b  http://cam/\\x0d\\x9b"},
      {"Isolate\xe2\x81\xa6.exe", "http://cam/b\x7f", "  Isolate\\u2066.exe  http://cam/b\\x7f"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunFeeds({QStringLiteral("add"), QString::fromUtf8(c.name), QStringLiteral("-")}, std::string(c.url) + "\n")
                  .exitCode,
              0)
        << c.name;
  }
  const Outcome listed = RunFeeds({QStringLiteral("list")});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  for (const Case& c : cases) EXPECT_NE(listed.out.find(std::string(c.shown) + "\n"), std::string::npos) << c.shown;
  EXPECT_EQ(listed.out.find("s3cret"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(listed.out.find("\xe2\x80\xae"), std::string::npos);
}

// The address, password and all, never stands on the command line, where every local user can
// read it (ps, /proc/<pid>/cmdline): "-" takes it from standard input.
TEST_F(RovovezFeedsTest, AddTakesTheAddressFromStandardInput) {
  const Outcome added = RunFeeds({"add", "Gate", "-", "2"}, "http://admin:p%40ss word@10.0.0.1/image.jpg\r\n");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.err.find("p%40ss"), std::string::npos) << added.err;
  const viewer::Common record = Stored();
  ASSERT_EQ(record.FeedCount, 1);
  EXPECT_EQ(record.Feeds[1].URL.toStdString(), "http://admin:p%40ss word@10.0.0.1/image.jpg");
  ASSERT_EQ(record.ViewFeedCount[2], 1);
  EXPECT_EQ(record.ViewFeeds(2, 1).Name, QStringLiteral("Gate"));

  const Outcome none = RunFeeds({"add", "Yard", "-"}, "");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no address"), std::string::npos) << none.err;
  EXPECT_EQ(Stored().FeedCount, 1) << "nothing written";
}

// The tool run on a terminal of its own: `reply` is typed once the address prompt is there.
struct TerminalRun {
  std::string shown;          // everything the terminal showed until the tool ended
  int status = 0;             // as waitpid gives it
  bool echoesAfter = false;   // the terminal echoes typed text again once the tool has gone
};
TerminalRun RunOnTerminal(const std::vector<const char*>& args, const std::string& reply) {
  TerminalRun run;
  int terminal = -1;
  const pid_t tool = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (tool < 0) return run;
  if (tool == 0) {
    std::vector<char*> argv{const_cast<char*>("rovovez-feeds")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    ::execv(ROVOVEZ_FEEDS_PATH, argv.data());
    ::_exit(127);
  }
  bool sent = false;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // the tool has ended (EIO)
    run.shown.append(buffer, static_cast<std::size_t>(n));
    if (!sent && run.shown.find("(not shown): ") != std::string::npos) {
      sent = ::write(terminal, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
    }
  }
  ::waitpid(tool, &run.status, 0);
  termios after{};
  run.echoesAfter = ::tcgetattr(terminal, &after) == 0 && (after.c_lflag & ECHO) != 0;
  ::close(terminal);
  return run;
}

// From a terminal the address is asked for, and what is typed is not echoed.
TEST_F(RovovezFeedsTest, AddAsksForTheAddressWithoutEchoingIt) {
  const TerminalRun run = RunOnTerminal({"add", "Gate", "-"}, "http://admin:s3cret@10.0.0.1/image.jpg\n");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.shown;
  EXPECT_NE(run.shown.find("Address of feed \"Gate\" (not shown): "), std::string::npos) << run.shown;
  EXPECT_EQ(run.shown.find("s3cret"), std::string::npos) << "echoed: " << run.shown;
  EXPECT_TRUE(run.echoesAfter);
  const viewer::Common record = Stored();
  ASSERT_EQ(record.FeedCount, 1);
  EXPECT_EQ(record.Feeds[1].URL.toStdString(), "http://admin:s3cret@10.0.0.1/image.jpg");
}

// Ctrl+C at the prompt ends the tool, writes nothing and leaves the terminal echoing as it was.
TEST_F(RovovezFeedsTest, InterruptingThePromptGivesTheTerminalItsEchoBack) {
  const TerminalRun run = RunOnTerminal({"add", "Gate", "-"}, "http://admin:s3\x03");
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.shown;
  EXPECT_TRUE(run.echoesAfter) << "the terminal was left without echo";
  EXPECT_EQ(Stored().FeedCount, 0) << "nothing written";
}

TEST_F(RovovezFeedsTest, NothingIsWrittenWhileAViewerHoldsTheSettings) {
  ASSERT_EQ(RunFeeds({"add", "Gate", "http://10.0.0.1/image.jpg"}).exitCode, 0);
  const auto before = std::filesystem::last_write_time(viewer::SettingsFilePath());
  {
    const viewer::SettingsLock viewer("rovovez");
    ASSERT_TRUE(viewer.Held()) << viewer.Problem();
    for (const QStringList& change : {QStringList{"add", "Yard", "http://10.0.0.2/image.jpg"}, QStringList{"quad", "on"}}) {
      const Outcome refused = RunFeeds(change);
      EXPECT_EQ(refused.exitCode, 1) << change.join(' ').toStdString();
      EXPECT_NE(refused.err.find("in use by rovovez (process " + std::to_string(::getpid()) + "); close the viewer first"),
                std::string::npos)
          << refused.err;
    }
    EXPECT_EQ(RunFeeds({"list"}).exitCode, 0) << "reading is harmless";
  }
  EXPECT_EQ(std::filesystem::last_write_time(viewer::SettingsFilePath()), before);
  EXPECT_EQ(Stored().FeedCount, 1);
  EXPECT_EQ(RunFeeds({"quad", "on"}).exitCode, 0) << "free again once the viewer has ended";
  EXPECT_TRUE(Stored().QuadView);
}

TEST_F(RovovezFeedsTest, AFullListIsRefusedWithAMessage) {
  viewer::Common record;
  record.FeedCount = 32767;
  record.Feeds.resize(32768);
  for (int i = 1; i <= 32767; ++i) record.Feeds[static_cast<std::size_t>(i)] = {QString::number(i), QString(), 0};
  record.ViewFeeds.ReDimPreserve(32767);
  record.ViewFeedCount[3] = 32767;
  for (int i = 1; i <= 32767; ++i) record.ViewFeeds(3, i) = record.Feeds[1];
  (void)viewer::UserFolder();
  ASSERT_TRUE(viewer::SaveSettings(record, {}));
  const auto before = std::filesystem::last_write_time(viewer::SettingsFilePath());
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"add", "One more", "http://10.0.0.9/image.jpg"}, "the master feed list is full (32767 feeds)"},
      {{"add", "1", "http://10.0.0.9/image.jpg", "3"}, "the list of view 3 is full (32767 entries)"},
  };
  for (const Case& c : cases) {
    const Outcome refused = RunFeeds(c.arguments);
    EXPECT_EQ(refused.exitCode, 1) << c.message;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  }
  EXPECT_EQ(std::filesystem::last_write_time(viewer::SettingsFilePath()), before);
  // A feed already in the list takes its new address without growing it.
  EXPECT_EQ(RunFeeds({"add", "2", "http://10.0.0.2/image.jpg"}).exitCode, 0);
  EXPECT_EQ(Stored().Feeds[2].URL, QStringLiteral("http://10.0.0.2/image.jpg"));
}

}  // namespace
