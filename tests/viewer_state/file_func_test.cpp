// The small file routines and the per-user folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hand_made_file.h"
#include "settings_fixture.h"
#include "tests/support/scoped_env.h"
#include "viewer/state/file_func.h"
#include "viewer/state/user_folder.h"

namespace viewer_test {
namespace {

using FileFuncTest = SettingsFolderTest;

// Follows links, as stat does, and masks off the file type, so the result compares directly with
// an octal literal. The mask keeps the set-id and sticky bits too: a file with mode 04600 would
// not pass as 0600. When stat fails the test is marked failed but runs on, with mode 0 from the
// zeroed struct.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(FileFuncTest, FileExistsOnlyForReadableFiles) {
  WriteFile(folder_ / "present", {1, 2, 3});
  EXPECT_TRUE(viewer::FileExists(folder_ / "present"));
  EXPECT_FALSE(viewer::FileExists(folder_ / "absent"));
  EXPECT_FALSE(viewer::FileExists(folder_));  // a folder is no file
  EXPECT_FALSE(viewer::FileExists(folder_ / "absent" / "deeper"));
  EXPECT_FALSE(viewer::FileExists(""));
}

TEST_F(FileFuncTest, RemoveFileCountsAMissingFileAsRemoved) {
  WriteFile(folder_ / "present", {1});
  EXPECT_TRUE(viewer::RemoveFile(folder_ / "present"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "present"));
  EXPECT_TRUE(viewer::RemoveFile(folder_ / "present"));  // gone already
  // unlink reports ENOENT both for a missing file and for a missing parent folder, yet only the
  // first counts as removed, so the error code alone cannot decide the result.
  EXPECT_FALSE(viewer::RemoveFile(folder_ / "no such folder" / "file"));
  // The folder is empty on purpose: std::filesystem::remove would delete it, whereas RemoveFile
  // has to refuse.
  std::filesystem::create_directory(folder_ / "folder");
  EXPECT_FALSE(viewer::RemoveFile(folder_ / "folder"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "folder"));
}

TEST_F(FileFuncTest, WriteBytesToFileCreatesOrEmpties) {
  const std::filesystem::path file = folder_ / "tmplist.txt";
  EXPECT_TRUE(viewer::WriteBytesToFile(file, {}));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);

  // The long contents come before the short ones so that a missing truncation shows: the file
  // would still hold 100000 bytes, with just the first three replaced.
  const std::vector<std::uint8_t> long_(100000, 'x');
  EXPECT_TRUE(viewer::WriteBytesToFile(file, long_));
  EXPECT_EQ(ReadFile(file), long_);
  const std::vector<std::uint8_t> short_{'a', ',', 'b'};
  EXPECT_TRUE(viewer::WriteBytesToFile(file, short_));
  EXPECT_EQ(ReadFile(file), short_);  // emptied first

  EXPECT_FALSE(viewer::WriteBytesToFile(folder_ / "missing" / "tmplist.txt", short_));
  EXPECT_FALSE(viewer::WriteBytesToFile(folder_, short_));
}

// The acquisition's tmplist files: whoever plants a link where one will be written gets nothing
// written through it, neither over the file it names nor as a new file where it points.
TEST_F(FileFuncTest, WriteBytesToFileNeverWritesThroughAPlantedLink) {
  const std::vector<std::uint8_t> list{'<', 'f', '/', '>'};
  const std::vector<std::uint8_t> precious{'k', 'e', 'e', 'p'};
  struct Plant {
    const char* name;
    bool targetExists;
  };
  for (const Plant& plant : {Plant{"a link to a file", true}, Plant{"a link to where no file is yet", false}}) {
    SCOPED_TRACE(plant.name);
    const std::filesystem::path target = folder_ / "target";
    const std::filesystem::path file = folder_ / "tmplist.xml";
    // Clears what the previous pass left. Removing a link removes the link itself, not its target,
    // and symlink fails with EEXIST if the name is still taken.
    std::filesystem::remove(target);
    std::filesystem::remove(file);
    if (plant.targetExists) WriteFile(target, precious);
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
    EXPECT_FALSE(viewer::WriteBytesToFile(file, list));
    // In the second case a plain create would follow the dangling link and make the target, so its
    // absence shows that nothing went through.
    EXPECT_EQ(std::filesystem::exists(target), plant.targetExists);
    if (plant.targetExists) {
      EXPECT_EQ(ReadFile(target), precious);
    }
    // is_symlink looks at the link itself, so it holds for the dangling link too, where
    // exists(file) would be false.
    EXPECT_TRUE(std::filesystem::is_symlink(file)) << "left as it was";
  }
}

TEST_F(FileFuncTest, ReplaceFileContentsLeavesTheOldFileWhenItFails) {
  const std::filesystem::path file = folder_ / "data";
  std::string problem;
  ASSERT_TRUE(viewer::ReplaceFileContents(file, std::vector<std::uint8_t>{1, 2}, problem)) << problem;
  EXPECT_EQ(ModeOf(file), 0600u);
  // A folder standing where the file should go: the rename fails, nothing else changes.
  std::filesystem::create_directories(folder_ / "taken" / "inside");
  EXPECT_FALSE(viewer::ReplaceFileContents(folder_ / "taken", std::vector<std::uint8_t>{3}, problem));
  EXPECT_NE(problem.find("taken"), std::string::npos) << problem;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++entries;
  // The iterator does not descend, so "inside" is not counted; a temporary file left beside the
  // target would make this 3.
  EXPECT_EQ(entries, 2u);  // the file and the folder; no temporary file left
  EXPECT_EQ(ReadFile(file), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(FileFuncTest, UserFolderFollowsXdgConfigHome) {
  const std::filesystem::path config = folder_ / "config";
  {
    rovovez::test::ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
    EXPECT_EQ(viewer::UserFolder(), config / "rovovez");
  }
  // The test never makes "config" itself: UserFolder creates both levels, each open to the owner
  // alone.
  EXPECT_EQ(ModeOf(config / "rovovez"), 0700u);
  EXPECT_EQ(ModeOf(config), 0700u);

  // Unset, or not an absolute path: the home's .config.
  const std::filesystem::path home = folder_ / "home";
  std::filesystem::create_directory(home);
  rovovez::test::ScopedEnv homeEnv("HOME", home.string());
  // The cast gives the braced list one element type; a bare nullptr beside string literals would
  // not deduce.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/config", ""}) {
    rovovez::test::ScopedEnv xdg("XDG_CONFIG_HOME", value);
    EXPECT_EQ(viewer::UserFolder(), home / ".config" / "rovovez");
  }
  // The first pass creates the folder, and the later ones find it already there and must return
  // the same path.
  EXPECT_EQ(ModeOf(home / ".config" / "rovovez"), 0700u);
}

}  // namespace
}  // namespace viewer_test
