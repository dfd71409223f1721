// Loading settings files of every version made by hand, the first-run file, round trips, the legacy
// fix-up and the refusal of texts that do not fit a record.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "hand_made_file.h"
#include "settings_fixture.h"
#include "viewer/state/settings_file.h"

namespace viewer_test {
namespace {

using viewer::Common;
using viewer::LoadSettings;
using viewer::SaveSettings;
using viewer::WindowRect;

using SettingsFileTest = SettingsFolderTest;

constexpr std::size_t kAll = SIZE_MAX;

// What a saved record loads back as: found, and each position at most its list's length (a record
// that never came from a file keeps the start position 1 also for empty views).
Common AsLoaded(Common record) {
  record.SettingsMissing = false;
  for (int v = 1; v <= 4; ++v) record.CurrentPos[v] = std::min(record.CurrentPos[v], record.ViewFeedCount[v]);
  return record;
}

TEST_F(SettingsFileTest, EveryVersionLoadsTheItemsItHolds) {
  const std::vector<Item> items = SampleItems();
  // The file's length as the format counts it: 42 + 2n + 3m + 3 (c1 + c2 + c3 + c4) records.
  ASSERT_EQ(Join(FileOfVersion(items, 12)).size(), (42u + 2 * 2 + 3 * 2 + 3 * (1 + 0 + 3 + 0)) * 128);
  for (int version = 1; version <= 13; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    Records file = FileOfVersion(items, version);
    if (version == 13) file.insert(file.end(), {Text("a later item"), Int(1)});  // read as far as version 12
    WriteFile(file_, Join(file));
    Common loaded = FreshRecord();
    const std::optional<WindowRect> window = LoadSettings(loaded, file_);
    const Expected expected = ExpectedOfCut(items, version, kAll);
    ExpectSameStoredFields(expected.record, loaded);
    EXPECT_EQ(expected.window, window);
    EXPECT_EQ(loaded.ViewFeeds.UBound(), version >= 5 ? 3 : 1);  // the longest list
  }
}

TEST_F(SettingsFileTest, EarlyVersionsKeepTheStartValuesAndCycleViewOneOnly) {
  WriteFile(file_, Join(FileOfVersion(SampleItems(), 5)));
  Common loaded = FreshRecord();
  LoadSettings(loaded, file_);
  for (int v = 1; v <= 4; ++v) {
    EXPECT_EQ(loaded.CurrentPos[v], 1) << v;
    EXPECT_EQ(loaded.ViewInterval[v], 200) << v;
    EXPECT_EQ(loaded.CycleEnabled[v], v != 1) << v;  // the sample switches view 1 off; 2 to 4 take True
  }
}

TEST_F(SettingsFileTest, VersionBelowOneGivesEveryDefaultButCountsAsFound) {
  for (const Record& version : {Lng(0), Lng(-1), Lng(INT32_MIN)}) {
    Records file = FileOfVersion(SampleItems(), 12);
    file[0] = version;
    WriteFile(file_, Join(file));
    Common loaded = FreshRecord();
    EXPECT_EQ(LoadSettings(loaded, file_), std::nullopt);
    ExpectDefaultsOfAFoundFile(loaded);
  }
}

// The first run: no file, every default; the save then writes the 54 records below.
TEST_F(SettingsFileTest, FirstRunSavesFiftyFourRecords) {
  Common record = FreshRecord();
  EXPECT_EQ(LoadSettings(record, file_), std::nullopt);  // the window is not moved
  EXPECT_TRUE(record.SettingsMissing);
  EXPECT_TRUE(record.ObsoleteFlag1);
  EXPECT_TRUE(record.PopUpOnMotion);
  EXPECT_TRUE(record.MotionStopEnabled);
  EXPECT_EQ(record.MotionStopSeconds, 5);
  EXPECT_EQ(record.CycleInterval, 10);
  EXPECT_EQ(record.LegacySourceCount, 6);
  EXPECT_EQ(record.FeedCount, 0);
  for (int v = 1; v <= 4; ++v) {
    EXPECT_TRUE(record.CycleEnabled[v]);
    EXPECT_EQ(record.ViewFeedCount[v], 0);
    EXPECT_EQ(record.CurrentPos[v], 1);
    EXPECT_EQ(record.ViewInterval[v], 200);
  }

  ASSERT_TRUE(SaveSettings(record, WindowRect{10, 20, 400, 300}, file_));
  Records expected{Int(12), Bool(true), Int(0), Bool(true), Bool(false), Bool(false), Text(""),
                   Bool(true), Bool(true), Bool(true), Bool(true), Int(10), Bool(true), Lng(5), Int(6)};
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {Text(""), Bool(false)});
  expected.insert(expected.end(), {Bool(false), Int(0), Int(0), Int(0), Int(0), Int(0)});
  for (int v = 0; v < 4; ++v) expected.insert(expected.end(), {Int(200), Int(1)});
  expected.insert(expected.end(), {Bool(false), Bool(false), Bool(false), Bool(false), Bool(false), Bool(false),
                                   Text(""), Bool(false), Int(0), Lng(10), Lng(400), Lng(20), Lng(300)});
  ASSERT_EQ(expected.size(), 54u);
  const std::vector<std::uint8_t> written = ReadFile(file_);
  EXPECT_EQ(written, Join(expected));
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.begin() + 4), (std::vector<std::uint8_t>{12, 0, 0, 0}));
}

// Loading and saving without changes gives the same file back, obsolete and legacy items, odd
// Boolean values and the window rectangle included.
TEST_F(SettingsFileTest, RoundTripGivesTheSameFile) {
  Records file = FileOfVersion(SampleItems("", ""), 12);
  file[48] = Int(3);  // views 3 and 4 at positions their lists have (a position beyond loads as the end)
  file[50] = Int(0);
  const std::vector<std::uint8_t> original = Join(file);
  WriteFile(file_, original);
  Common record = FreshRecord();
  const std::optional<WindowRect> window = LoadSettings(record, file_);
  ASSERT_TRUE(window);
  ASSERT_TRUE(SaveSettings(record, *window, file_));
  EXPECT_EQ(ReadFile(file_), original);
}

TEST_F(SettingsFileTest, EveryVersionSurvivesASave) {
  for (int version = 1; version <= 12; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    WriteFile(file_, Join(FileOfVersion(SampleItems("", ""), version)));
    Common first = FreshRecord();
    LoadSettings(first, file_);
    ASSERT_TRUE(SaveSettings(first, WindowRect{1, 2, 3, 4}, file_));
    Common second = FreshRecord();
    EXPECT_EQ(LoadSettings(second, file_), (WindowRect{1, 2, 3, 4}));
    ExpectSameStoredFields(AsLoaded(first), second);
  }
}

TEST_F(SettingsFileTest, LegacyFoldersGetATrailingBackslash) {
  const std::string longest(125, 'f');  // 126 bytes with the backslash: still fits
  const std::string full(126, 'f');     // one more would not fit: stays as it is
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Cameras", "C:\\Cameras\\"}, {"C:\\Cameras\\", "C:\\Cameras\\"},
      {"shot.jpg", "shot.jpg"},         {"SHOT.JPG", "SHOT.JPG\\"},
      {"http://cam/x", "http://cam/x"}, {"HTTP://cam/x", "HTTP://cam/x\\"},
      {"", ""},                          {longest, longest + "\\"},
      {full, full},
  };
  Records file{Int(1), Bool(true), Int(0), Bool(true), Bool(false), Bool(false), Text(""),
               Int(static_cast<int>(cases.size()))};
  for (const auto& c : cases) file.push_back(Text(c.first));
  WriteFile(file_, Join(file));
  Common record = FreshRecord();
  LoadSettings(record, file_);
  ASSERT_EQ(record.LegacySourceCount, static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(record.LegacySources.at(i + 1), QString::fromStdString(cases[i].second)) << cases[i].first;
  EXPECT_TRUE(SaveSettings(record, {}, file_));
}

// Texts are kept up to 126 bytes of UTF-8; a longer one refuses the whole save and leaves the old file.
TEST_F(SettingsFileTest, TextsAboveOneHundredTwentySixBytesRefuseTheSave) {
  const QString fits = QString(63, QChar(0xE9));        // 126 bytes
  const QString tooLong = QString(63, QChar(0xE9)) + "x";  // 127 bytes
  struct Place {
    const char* name;
    std::function<void(Common&, const QString&)> put;
    const char* says;
  };
  const std::vector<Place> places = {
      {"sound file", [](Common& c, const QString& t) { c.AudioFile = t; }, "sound file"},
      {"legacy source", [](Common& c, const QString& t) { c.LegacySources[3] = t; }, "source 3"},
      {"feed name",
       [](Common& c, const QString& t) {
         c.FeedCount = 1;
         c.Feeds = {{}, {t, "http://a/", 0}};
       },
       "name of feed 1"},
      {"feed address",
       [](Common& c, const QString& t) {
         c.FeedCount = 1;
         c.Feeds = {{}, {"Gate", t, 0}};
       },
       "address of feed \"Gate\""},
      {"view entry address",
       [](Common& c, const QString& t) {
         c.ViewFeeds.ReDimPreserve(2);
         c.ViewFeedCount[4] = 2;
         c.ViewFeeds(4, 2) = {"Gate", t, 0};
       },
       "view 4"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    Common record = FreshRecord();
    ASSERT_TRUE(SaveSettings(record, {}, file_));
    const std::vector<std::uint8_t> before = ReadFile(file_);

    place.put(record, tooLong);
    const viewer::SettingsSaveResult refused = SaveSettings(record, {}, file_);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error.contains(place.says)) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains("127 bytes")) << refused.error.toStdString();
    EXPECT_EQ(ReadFile(file_), before);

    Common fitting = FreshRecord();
    place.put(fitting, fits);
    ASSERT_TRUE(SaveSettings(fitting, {}, file_));
    Common loaded = FreshRecord();
    LoadSettings(loaded, file_);
    ExpectSameStoredFields(AsLoaded(fitting), loaded);
  }
  EXPECT_TRUE(viewer::FitsSettingsRecord(fits));
  EXPECT_FALSE(viewer::FitsSettingsRecord(tooLong));
}

TEST_F(SettingsFileTest, SavedFileIsTheUsersAloneAndLeavesNothingBeside) {
  Common record = FreshRecord();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SaveSettings(record, {}, file_));
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Rovovez.set"});
}

// A count beyond its list is the caller's fault: the save throws before it writes, the old file stays.
TEST_F(SettingsFileTest, CountBeyondItsListLeavesTheOldFile) {
  Common record = FreshRecord();
  ASSERT_TRUE(SaveSettings(record, {}, file_));
  const std::vector<std::uint8_t> before = ReadFile(file_);
  record.FeedCount = 2;
  record.Feeds = {{}, {"Gate", "http://gate/", 0}};
  EXPECT_THROW((void)SaveSettings(record, {}, file_), std::out_of_range);
  record.FeedCount = 0;
  record.ViewFeedCount[2] = 5;
  EXPECT_THROW((void)SaveSettings(record, {}, file_), std::out_of_range);
  EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(SettingsFileTest, SaveIntoAMissingFolderSaysWhy) {
  Common record = FreshRecord();
  const viewer::SettingsSaveResult result = SaveSettings(record, {}, folder_ / "missing" / "Rovovez.set");
  EXPECT_FALSE(result);
  EXPECT_TRUE(result.error.contains("missing")) << result.error.toStdString();
}

TEST(SettingsFilePath, LivesInTheUsersConfigFolder) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(viewer::SettingsFilePath(), std::filesystem::path(config) / "rovovez" / "Rovovez.set");
}

}  // namespace
}  // namespace viewer_test
