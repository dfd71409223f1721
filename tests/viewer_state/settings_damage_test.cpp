// Damaged settings files are read as far as they are sound, and a save that dies half-way leaves
// either the old file or the new one.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "hand_made_file.h"
#include "settings_fixture.h"
#include "viewer/state/settings_file.h"

namespace viewer_test {
namespace {

using viewer::Common;
using viewer::LoadSettings;
using viewer::SaveSettings;
using viewer::WindowRect;

using SettingsDamageTest = SettingsFolderTest;

// Record indexes in the sample's version-12 file.
constexpr std::size_t kAudioFile = 6;
constexpr std::size_t kLegacyCount = 14;
constexpr std::size_t kQuadView = 19;
constexpr std::size_t kFeedCount = 20;
constexpr std::size_t kFirstFeedName = 21;
constexpr std::size_t kViewOneCount = 27;
constexpr std::size_t kViewThreeCount = 32;
constexpr std::size_t kViewTwoPosition = 46;
constexpr std::size_t kPassword = 57;
constexpr std::size_t kRecords = 64;

void ExpectLoads(const std::filesystem::path& file, const Expected& expected) {
  Common loaded = FreshRecord();
  const std::optional<WindowRect> window = LoadSettings(loaded, file);
  ExpectSameStoredFields(expected.record, loaded);
  EXPECT_EQ(expected.window, window);
}

// A file cut at any byte gives every value whose bytes remain, up to the first that does not.
TEST_F(SettingsDamageTest, FileCutAtEveryLengthKeepsWhatRemains) {
  const std::vector<Item> items = SampleItems();
  const std::vector<std::uint8_t> whole = Join(FileOfVersion(items, 12));
  ASSERT_EQ(whole.size(), kRecords * 128);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
    WriteFile(file_, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
    ExpectLoads(file_, ExpectedOfCut(items, 12, length));
    if (HasFailure()) break;
  }
}

// A record that cannot be sound ends the reading there: what came before is kept, the rest takes
// its defaults, as if the file ended at that record.
struct Damage {
  const char* name;
  std::size_t index;  // the record replaced
  Record record;
  std::size_t soundRecords;  // how far the file reads as before
  std::size_t keep = kRecords;  // the file's length in records after the damage
};
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class SettingsDamageCases : public SettingsFolderTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SettingsDamageCases, ReadAsFarAsSound) {
  const Damage& damage = GetParam();
  const std::vector<Item> items = SampleItems();
  Records file = FileOfVersion(items, 12);
  file[damage.index] = damage.record;
  file.resize(damage.keep);
  WriteFile(file_, Join(file));
  ExpectLoads(file_, ExpectedOfCut(items, 12, damage.soundRecords * 128));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDamageCases,
    ::testing::Values(
        Damage{"NegativeLegacyCount", kLegacyCount, Int(-1), kLegacyCount},
        // 32767 sources: the two pairs, then the quad switch's FF FF read as a text length.
        Damage{"HugeLegacyCount", kLegacyCount, Int(32767), kQuadView},
        Damage{"NegativeFeedCount", kFeedCount, Int(-5), kFeedCount},
        // 32767 feeds in a file that ends after the first: one feed.
        Damage{"HugeFeedCountInACutFile", kFeedCount, Int(32767), kFirstFeedName + 3, kFirstFeedName + 3},
        Damage{"NegativeViewCount", kViewThreeCount, Int(-2), kViewThreeCount},
        // 30000 entries in view 3 in a file that ends after two of them.
        Damage{"HugeViewCountInACutFile", kViewThreeCount, Int(30000), kViewThreeCount + 7, kViewThreeCount + 7},
        Damage{"NegativePosition", kViewTwoPosition, Int(-1), kViewTwoPosition - 1},
        Damage{"TextLength127", kAudioFile, TextHead(127), kAudioFile},
        Damage{"TextLength65535", kFirstFeedName, TextHead(65535), kFirstFeedName},
        // Bytes that are no UTF-8 would load as replacement characters three bytes long each: a text
        // the next save could not keep.
        Damage{"TextNotUtf8", kFirstFeedName, Text(std::string(126, '\xFF')), kFirstFeedName},
        Damage{"TextCutInsideACharacter", kAudioFile, Text("bell\xC3"), kAudioFile},
        Damage{"PasswordOfOddLength", kPassword, Text("HJGKFXGTGUK"), kPassword},
        Damage{"PasswordLetterBelowTheSecondRange", kPassword, Text("HJGKFXGTGUKA"), kPassword},
        Damage{"PasswordLetterAboveTheFirstRange", kPassword, Text("VJGKFXGTGUKK"), kPassword},
        Damage{"PasswordNotALetter", kPassword, Text("HJ\x01K"), kPassword},
        Damage{"BrokenHash", kPassword, Text("$argon2id$v=19$m=65536,t=2,p=1$broken"), kPassword}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Counts far beyond the file's length read no more entries than the file holds, and allocate
// nothing for the rest.
TEST_F(SettingsDamageTest, HugeCountsReadOnlyWhatTheFileHolds) {
  for (const std::size_t index : {kFeedCount, kViewOneCount, kViewThreeCount}) {
    SCOPED_TRACE(index);
    Records file = FileOfVersion(SampleItems(), 12);
    file[index] = Int(32767);
    WriteFile(file_, Join(file));
    Common loaded = FreshRecord();
    LoadSettings(loaded, file_);
    EXPECT_LE(loaded.FeedCount, static_cast<int>(kRecords / 3));
    EXPECT_LE(loaded.Feeds.size(), kRecords / 3 + 1);
    if (loaded.FeedCount > 0) {
      EXPECT_EQ(loaded.Feeds.size(), static_cast<std::size_t>(loaded.FeedCount) + 1);
    }
    EXPECT_LE(loaded.ViewFeeds.UBound(), static_cast<int>(kRecords / 3));
    for (int v = 1; v <= 4; ++v) {
      EXPECT_LE(loaded.ViewFeedCount[v], loaded.ViewFeeds.UBound());
      EXPECT_LE(loaded.CurrentPos[v], std::max<int>(loaded.ViewFeedCount[v], 1));
    }
    EXPECT_TRUE(SaveSettings(loaded, {}, file_));  // whatever was read can be written back
  }
}

// Something other than a file at the settings file's place reads as a file of defaults, without waiting.
TEST_F(SettingsDamageTest, PipeInPlaceOfTheFileGivesDefaults) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  Common loaded = FreshRecord();
  EXPECT_EQ(LoadSettings(loaded, file_), std::nullopt);
  ExpectDefaultsOfAFoundFile(loaded);
}

// A child process saves two different settings again and again and is killed at random moments:
// the file is always one of the two, whole.
TEST_F(SettingsDamageTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  Common small = FreshRecord();
  Common large = FreshRecord();
  large.FeedCount = 200;
  large.Feeds.resize(201);
  for (int i = 1; i <= 200; ++i)
    large.Feeds[static_cast<std::size_t>(i)] = {QString("Feed %1").arg(i), QString("http://10.1.0.%1/image.jpg").arg(i), 0};
  ASSERT_TRUE(SaveSettings(small, {}, folder_ / "small"));
  ASSERT_TRUE(SaveSettings(large, {}, folder_ / "large"));
  const std::vector<std::uint8_t> smallBytes = ReadFile(folder_ / "small");
  const std::vector<std::uint8_t> largeBytes = ReadFile(folder_ / "large");
  // The kills fall anywhere within about three rounds of the child's loop.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(SaveSettings(large, {}, file_));
  ASSERT_TRUE(SaveSettings(small, {}, file_));
  const auto round = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261219);
  std::uniform_int_distribution<long> delay(0, 3 * std::max<long>(round.count(), 100));
  // At least 40 kills, and on until both files have turned up (a loaded machine stretches the saves).
  int sawLarge = 0;
  int sawSmall = 0;
  for (int attempt = 0; attempt < 40 || (attempt < 400 && (sawLarge == 0 || sawSmall == 0)); ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        (void)SaveSettings(large, {}, file_);
        (void)SaveSettings(small, {}, file_);
      }
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::vector<std::uint8_t> now = ReadFile(file_);
    ASSERT_TRUE(now == smallBytes || now == largeBytes) << "attempt " << attempt << ": " << now.size() << " bytes";
    sawLarge += now == largeBytes;
    sawSmall += now == smallBytes;
  }
  // Both files turned up, so the kills fell into the saves and not only before or between them.
  EXPECT_GT(sawLarge, 0);
  EXPECT_GT(sawSmall, 0);
  // The killed writers' temporary files, copies of the settings with their camera passwords, are
  // gone after the next save.
  ASSERT_TRUE(SaveSettings(small, {}, file_));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Rovovez.set", "large", "small"}));
}

}  // namespace
}  // namespace viewer_test
