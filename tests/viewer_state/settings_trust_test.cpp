// The settings are used only where no other local user could have put them or could still change
// them, and by one program at a time.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

#include "hand_made_file.h"
#include "settings_fixture.h"
#include "tests/support/file_owner.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/settings_lock.h"

namespace viewer_test {
namespace {

using viewer::SettingsLock;

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A settings file of one feed in folder <case>/rovovez, the folder <case> standing for the
// configuration folder above it.
class SettingsTrustTest : public SettingsFolderTest {
 protected:
  void MakeSettings(const std::string& name) {
    parent_ = folder_ / name;
    settings_ = parent_ / "rovovez";
    file_ = settings_ / "Rovovez.set";
    std::filesystem::create_directories(settings_);
    std::filesystem::permissions(settings_, std::filesystem::perms::owner_all);
    viewer::Common record = FreshRecord();
    record.FeedCount = 1;
    record.Feeds.resize(2);
    record.Feeds[1] = {QStringLiteral("Gate"), QStringLiteral("http://admin:secret@10.0.0.1/image.jpg"), 0};
    ASSERT_TRUE(viewer::SaveSettings(record, {}, file_));
  }

  std::filesystem::path parent_;
  std::filesystem::path settings_;
};

struct Standing {
  const char* name;
  // Gives the fresh settings that standing; false when it cannot be made here (not root).
  std::function<bool(const std::filesystem::path& parent, const std::filesystem::path& folder,
                     const std::filesystem::path& file)>
      change;
  // The path the refusal names; "" when the settings are used.
  std::function<std::string(const std::filesystem::path& parent, const std::filesystem::path& folder,
                            const std::filesystem::path& file)>
      refused;
};

bool Mode(const std::filesystem::path& path, mode_t bits) { return ::chmod(path.c_str(), bits) == 0; }

TEST_F(SettingsTrustTest, SettingsOthersCouldChangeAreNeitherReadNorWritten) {
  using P = const std::filesystem::path&;
  auto used = [](P, P, P) { return std::string(); };
  auto folder = [](P, P f, P) { return f.string(); };
  auto file = [](P, P, P f) { return f.string(); };
  const Standing standings[] = {
      {"a private folder", [](P, P, P) { return true; }, used},
      // The user's own folder, open to more than the user: narrowed to 0700, then used.
      {"a folder readable by all", [](P, P f, P) { return Mode(f, 0755); }, used},
      {"a folder writable by its owner's group", [](P, P f, P) { return Mode(f, 0770); }, used},
      {"a folder writable by all", [](P, P f, P) { return Mode(f, 0777); }, used},
      {"a folder writable by all with the sticky bit", [](P, P f, P) { return Mode(f, 01777); }, used},
      {"a folder writable by a group of other users",
       [](P, P f, P) { return ::chown(f.c_str(), static_cast<uid_t>(-1), 4321) == 0 && Mode(f, 0770); }, used},
      // What is not the user's to narrow is refused.
      {"a folder of another user", [](P, P f, P) { return rovovez::test::GiveToAnotherUser(f); }, folder},
      {"a folder above writable by all", [](P p, P, P) { return Mode(p, 0777); }, [](P p, P, P) { return p.string(); }},
      {"a file writable by others", [](P, P, P f) { return Mode(f, 0646); }, file},
      {"a file of another user", [](P, P, P f) { return rovovez::test::GiveToAnotherUser(f); }, file},
      {"a file that is a link to another",
       [](P, P folder, P f) {
         std::filesystem::rename(f, folder / "elsewhere");
         return ::symlink((folder / "elsewhere").c_str(), f.c_str()) == 0;
       },
       file},
  };
  std::string notSetUp;
  int index = 0;
  for (const Standing& standing : standings) {
    SCOPED_TRACE(standing.name);
    MakeSettings("case-" + std::to_string(++index));
    const std::vector<std::uint8_t> before = ReadFile(file_);
    if (!standing.change(parent_, settings_, file_)) {
      notSetUp += std::string(" ") + standing.name + ";";
      continue;
    }
    const std::string named = standing.refused(parent_, settings_, file_);
    const mode_t folderMode = ModeOf(settings_);
    const std::set<std::string> entries = Entries(settings_);

    const SettingsLock lock("rovovez", file_);
    viewer::Common loaded = FreshRecord();
    (void)viewer::LoadSettings(loaded, file_);
    const viewer::SettingsSaveResult saved = viewer::SaveSettings(loaded, {}, file_);
    if (named.empty()) {
      EXPECT_TRUE(lock.Held()) << lock.Problem();
      EXPECT_EQ(ModeOf(settings_), 0700u) << "narrowed to its owner";
      EXPECT_EQ(loaded.FeedCount, 1);
      EXPECT_TRUE(saved) << saved.error.toStdString();
      continue;
    }
    EXPECT_EQ(lock.state(), SettingsLock::State::kUntrusted);
    EXPECT_NE(lock.Problem().find(named), std::string::npos) << lock.Problem();
    EXPECT_EQ(loaded.FeedCount, 0) << "nothing is read";
    EXPECT_TRUE(loaded.SettingsMissing);
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.error.toStdString().find(named), std::string::npos) << saved.error.toStdString();
    EXPECT_EQ(ReadFile(file_), before) << "nothing is written";
    EXPECT_EQ(Entries(settings_), entries) << "no file is added";
    EXPECT_EQ(ModeOf(settings_), folderMode) << "a folder that is not the user's is left as it is";
  }
  if (!notSetUp.empty()) GTEST_SKIP() << "not tried, as only root can give files away:" << notSetUp;
}

TEST_F(SettingsTrustTest, OneProgramAtATimeHoldsTheSettings) {
  MakeSettings("held");
  {
    const SettingsLock viewer("rovovez", file_);
    ASSERT_TRUE(viewer.Held()) << viewer.Problem();
    const SettingsLock tool("rovovez-feeds", file_);
    EXPECT_EQ(tool.state(), SettingsLock::State::kInUse);
    EXPECT_EQ(tool.Holder(), "rovovez");
    EXPECT_EQ(tool.HolderProcess(), ::getpid());
    EXPECT_NE(tool.Problem().find(file_.string() + " are in use by rovovez (process " + std::to_string(::getpid())),
              std::string::npos)
        << tool.Problem();
  }
  const SettingsLock after("rovovez-feeds", file_);
  EXPECT_TRUE(after.Held()) << "free again once the holder let go: " << after.Problem();
}

TEST_F(SettingsTrustTest, TheLockGoesWithAHolderThatIsKilled) {
  MakeSettings("killed");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const SettingsLock lock("rovovez", file_);
    const char held = lock.Held() ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  {
    const SettingsLock second("rovovez", file_);
    EXPECT_EQ(second.state(), SettingsLock::State::kInUse);
    EXPECT_EQ(second.HolderProcess(), holder);
  }
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  ::close(ready[0]);
  ::close(ready[1]);
  const SettingsLock next("rovovez", file_);
  EXPECT_TRUE(next.Held()) << next.Problem();
}

TEST_F(SettingsTrustTest, APlantedLockFileLinkIsNotFollowed) {
  MakeSettings("planted");
  const std::filesystem::path victim = settings_ / "precious";
  WriteFile(victim, {'k', 'e', 'e', 'p'});
  ASSERT_EQ(::symlink(victim.c_str(), (file_.string() + ".lock").c_str()), 0);
  const SettingsLock lock("rovovez", file_);
  EXPECT_EQ(lock.state(), SettingsLock::State::kUntrusted);
  EXPECT_NE(lock.Problem().find(file_.string() + ".lock"), std::string::npos) << lock.Problem();
  EXPECT_EQ(ReadFile(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace viewer_test
