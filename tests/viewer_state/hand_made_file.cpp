/*
 * Builds sample settings files out of 128-byte records and works out separately what loading them
 * should give. Each Item pairs the records it adds to a file with the change those records make to
 * an Expected. FileOfVersion and ExpectedOfCut walk the same item list with the same version
 * filter, so the bytes and the expectation stay in step. Join turns the records into bytes,
 * WriteFile stores them, and ExpectSameStoredFields compares the loaded record with the expected
 * one. The order of the items is the order of the records in the file.
 */
#include "hand_made_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace viewer_test {

using viewer::Bool16;
using viewer::Common;
using viewer::FeedEntry;

namespace {

// Puts the low `length` bytes of the value first and leaves the rest of the record zero. Lengths
// are 2 or 4 here; the shift is only defined while `length` is at most 4. 70000 in 4 bytes gives
// 70 11 01 00.
Record Number(std::uint32_t value, std::size_t length) {
  Record r{std::vector<std::uint8_t>(128, 0), length};
  for (std::size_t i = 0; i < length; ++i) r.bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return r;
}

// Three records of one feed entry.
Records Entry(const std::string& name, const std::string& url, int reserved) {
  return {Text(name), Text(url), Int(reserved)};
}

FeedEntry Feed(const std::string& name, const std::string& url, int reserved) {
  return {QString::fromStdString(name), QString::fromStdString(url), static_cast<viewer::Integer>(reserved)};
}

// For items whose records and effect are the same in every version that has them; `from` still
// decides whether the item appears. The lambdas capture by value because the Item outlives this
// call.
Item Always(int from, Records records, std::function<void(Expected&)> apply) {
  return {from, [records](int) { return records; }, [apply](Expected& e, int) { apply(e); }};
}

// A master or view entry: the list grows by one as its three records arrive.
Item MasterEntry(int position, const FeedEntry& feed, const std::string& name, const std::string& url) {
  // Name and url are passed a second time as plain strings for the records, so they must match the
  // ones in `feed`.
  return Always(4, Entry(name, url, feed.Reserved), [position, feed](Expected& e) {
    e.record.FeedCount = static_cast<viewer::Integer>(position);
    // Slot 0 stays unused: position 2 needs a size of 3.
    e.record.Feeds.resize(static_cast<std::size_t>(position) + 1);
    e.record.Feeds[static_cast<std::size_t>(position)] = feed;
  });
}

Item ViewEntry(int view, int position, const std::string& name, const std::string& url, int reserved) {
  return Always(5, Entry(name, url, reserved), [=](Expected& e) {
    // One upper bound serves the lists of all views, so it may only grow; setting it to a shorter
    // view's position would drop entries of a longer one.
    if (position > e.record.ViewFeeds.UBound()) e.record.ViewFeeds.ReDimPreserve(position);
    e.record.ViewFeeds(view, position) = Feed(name, url, reserved);
    e.record.ViewFeedCount[view] = static_cast<viewer::Integer>(position);
  });
}

// A legacy source with its flag (the flag from version 2).
Item LegacyEntry(int position, const std::string& source, bool flag) {
  // Version 1 has one record per source. From version 2 on each source is followed directly by its
  // flag, and the flag is expected to be false for version 1 whatever was passed in.
  return {1,
          [=](int version) { return version >= 2 ? Records{Text(source), Bool(flag)} : Records{Text(source)}; },
          [=](Expected& e, int version) {
            auto& c = e.record;
            c.LegacySourceCount = static_cast<viewer::Integer>(position);
            c.LegacySources.resize(static_cast<std::size_t>(position) + 1);
            c.LegacySourceFlags.resize(static_cast<std::size_t>(position) + 1);
            c.LegacySources[static_cast<std::size_t>(position)] = QString::fromStdString(source);
            c.LegacySourceFlags[static_cast<std::size_t>(position)] = version >= 2 && flag;
          }};
}

// Interval and position form one item: if the position is cut off, the interval is expected to
// keep its default too. `position` is what the file says, `loadedPosition` what should come out of
// it.
Item Timing(int view, int interval, int position, int loadedPosition) {
  return Always(7, {Int(interval), Int(position)}, [=](Expected& e) {
    e.record.ViewInterval[view] = static_cast<viewer::Integer>(interval);
    e.record.CurrentPos[view] = static_cast<viewer::Integer>(loadedPosition);
  });
}

}  // namespace

// The cast to unsigned keeps the two's complement bits, so -5 becomes FB FF and -1 becomes FF FF.
Record Int(int value) { return Number(static_cast<std::uint32_t>(value), 2); }
Record Lng(std::int32_t value) { return Number(static_cast<std::uint32_t>(value), 4); }
Record Bool(bool value) { return Int(value ? -1 : 0); }

Record Text(const std::string& text) {
  // TextHead supplies the count and a zeroed record. 128 - 2 leaves room for 126 bytes of text,
  // and the copy relies on the caller to keep to that.
  Record r = TextHead(static_cast<std::uint16_t>(text.size()));
  std::copy(text.begin(), text.end(), r.bytes.begin() + 2);
  r.valueBytes = 2 + text.size();
  return r;
}

Record TextHead(std::uint16_t length) { return Number(length, 2); }

std::vector<std::uint8_t> Join(const Records& records) {
  std::vector<std::uint8_t> bytes;
  // Whole records are joined, padding included, so record n starts at byte n * 128; ExpectedOfCut
  // counts on that.
  for (const Record& r : records) bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // A new file each time: the file system flushes a truncated file to disk when it is closed, which
  // would make thousands of writes slow.
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Stream buffer iterators take the bytes raw, with no whitespace skipped. A file that cannot be
// opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests address records by their index in the version-12 file, so adding, removing or moving an
// item shifts those indexes. The stored list counts set no expected count of 1, 2 or 3 themselves;
// the entry items raise it one by one, which is what a file cut inside a list should give.
std::vector<Item> SampleItems(const std::string& storedPassword, const QString& loadedPassword) {
  const FeedEntry gate = Feed("Gate", "http://10.0.0.5/image.jpg", 0);
  const FeedEntry yard = Feed("Yard", "http://user:pw@cam.local:8080/jpeg.cgi?", 7);
  return {
      Always(1, {Bool(false)}, [](Expected& e) { e.record.ObsoleteFlag1 = false; }),
      Always(1, {Int(7)}, [](Expected& e) { e.record.ObsoleteFlag2 = 7; }),
      Always(1, {Bool(false)}, [](Expected& e) { e.record.PopUpOnMotion = false; }),
      Always(1, {Bool(true)}, [](Expected& e) { e.record.ZoomOnMotion = true; }),
      Always(1, {Bool(true)}, [](Expected& e) { e.record.AudioAlarm = true; }),
      Always(1, {Text("/usr/share/sounds/bell.wav")}, [](Expected& e) { e.record.AudioFile = "/usr/share/sounds/bell.wav"; }),
      Always(2, {Bool(false)}, [](Expected& e) { e.record.CycleEnabled[1] = false; }),
      Always(6, {Bool(false)}, [](Expected& e) { e.record.CycleEnabled[2] = false; }),
      Always(6, {Bool(true)}, [](Expected& e) { e.record.CycleEnabled[3] = true; }),
      Always(6, {Bool(false)}, [](Expected& e) { e.record.CycleEnabled[4] = false; }),
      Always(2, {Int(25)}, [](Expected& e) { e.record.CycleInterval = 25; }),
      Always(2, {Bool(false)}, [](Expected& e) { e.record.MotionStopEnabled = false; }),
      Always(2, {Lng(70000)}, [](Expected& e) { e.record.MotionStopSeconds = 70000; }),
      Always(1, {Int(2)},
             [](Expected& e) {
               // The file says 2, but the expected count starts at 0 until a source arrives. The
               // lists get one element for the unused slot 0.
               e.record.LegacySourceCount = 0;
               e.record.LegacySources.assign(1, QString());
               e.record.LegacySourceFlags.assign(1, false);
             }),
      LegacyEntry(1, "C:\\Old Cameras\\", true),
      LegacyEntry(2, "http://old.example/still.jpg", false),
      Always(3, {Bool(true)}, [](Expected& e) { e.record.QuadView = true; }),
      Always(4, {Int(2)}, [](Expected&) {}),
      MasterEntry(1, gate, "Gate", "http://10.0.0.5/image.jpg"),
      MasterEntry(2, yard, "Yard", "http://user:pw@cam.local:8080/jpeg.cgi?"),
      Always(5, {Int(1)}, [](Expected&) {}),
      ViewEntry(1, 1, "Yard", "http://user:pw@cam.local:8080/jpeg.cgi?", 7),
      Always(5, {Int(0)}, [](Expected&) {}),
      Always(5, {Int(3)}, [](Expected&) {}),
      ViewEntry(3, 1, "Gate", "http://10.0.0.5/image.jpg", 0),
      ViewEntry(3, 2, "Yard", "http://user:pw@cam.local:8080/jpeg.cgi?", 7),
      ViewEntry(3, 3, "Gate", "http://10.0.0.5/image.jpg", 0),
      Always(5, {Int(0)}, [](Expected&) {}),
      Timing(1, 1000, 1, 1),
      Timing(2, 10, 0, 0),      // an empty view is stored with position 0
      Timing(3, 20000, 5, 3),   // beyond the list: the last entry
      Timing(4, 0, 4, 0),
      Always(8, {Bool(true)}, [](Expected& e) { e.record.MaintainAspect[1] = true; }),
      Always(8, {Bool(false)}, [](Expected& e) { e.record.MaintainAspect[2] = false; }),
      Always(8, {Bool(true)}, [](Expected& e) { e.record.MaintainAspect[3] = true; }),
      Always(8, {Int(1)}, [](Expected& e) { e.record.MaintainAspect[4] = Bool16::FromRaw(1); }),
      Always(9, {Bool(true)}, [](Expected& e) { e.record.FullScreenOnStartup = true; }),
      Always(10, {Bool(true)}, [](Expected& e) { e.record.PasswordRequired = true; }),
      Always(10, {Text(storedPassword)}, [loadedPassword](Expected& e) { e.record.SettingsPassword = loadedPassword; }),
      Always(11, {Bool(true)}, [](Expected& e) { e.record.HalfSpanEnabled = true; }),
      Always(11, {Int(2)}, [](Expected& e) { e.record.HalfSpanSide = 2; }),
      Always(12, {Lng(100), Lng(900), Lng(50), Lng(700)},
             [](Expected& e) { e.window = viewer::WindowRect{100, 50, 900, 700}; }),
  };
}

Records FileOfVersion(const std::vector<Item>& items, int version) {
  Records file{Int(version)};
  for (const Item& item : items) {
    // Skips instead of stopping, because later versions put items between older ones: the
    // version-6 cycle flags stand before version-2 items. Version 1 ends up with 10 records,
    // version 12 with 64.
    if (item.from > version) continue;
    const Records records = item.records(version);
    file.insert(file.end(), records.begin(), records.end());
  }
  return file;
}

Expected ExpectedOfCut(const std::vector<Item>& items, int version, std::size_t length) {
  Expected e{FreshRecord(), std::nullopt};
  // Even an empty file counts as found.
  e.record.SettingsMissing = false;
  // Only the value's bytes must remain, not the padding. The audio file is record 6 with 2 + 26
  // value bytes, so it needs 6 * 128 + 28 = 796 bytes; a cut at 795 loses it.
  const auto holds = [&](std::size_t index, const Record& r) { return index * 128 + r.valueBytes <= length; };
  std::size_t index = 0;
  if (!holds(index++, Int(version)) || version < 1) return e;
  for (const Item& item : items) {
    if (item.from > version) continue;
    const Records records = item.records(version);
    for (const Record& r : records)
      if (!holds(index++, r)) return e;
    // Reached only when all of the item's records are held, so an item is applied whole or not at
    // all.
    item.apply(e, version);
  }
  return e;
}

Common FreshRecord() {
  Common c;
  // AppDir is among the compared fields, so the expected and the loaded record must start from the
  // same path.
  c.AppDir = "/opt/rovovez/bin/";
  return c;
}

void ExpectDefaultsOfAFoundFile(const Common& loaded) {
  Common expected = FreshRecord();
  expected.SettingsMissing = false;
  ExpectSameStoredFields(expected, loaded);
}

void ExpectSameStoredFields(const Common& expected, const Common& actual) {
// The field text is pasted behind both records, so calls and indexes work as well. EXPECT_EQ does
// not stop the comparison, so one run reports every differing field.
#define SAME(field) EXPECT_EQ(expected.field, actual.field) << #field
  SAME(ObsoleteFlag1.Raw());
  SAME(ObsoleteFlag2);
  SAME(PopUpOnMotion.Raw());
  SAME(ZoomOnMotion.Raw());
  SAME(AudioAlarm.Raw());
  SAME(AudioFile);
  SAME(CycleInterval);
  SAME(MotionStopEnabled.Raw());
  SAME(MotionStopSeconds);
  SAME(LegacySourceCount);
  SAME(QuadView.Raw());
  SAME(FeedCount);
  SAME(FullScreenOnStartup.Raw());
  SAME(PasswordRequired.Raw());
  SAME(SettingsPassword);
  SAME(HalfSpanEnabled.Raw());
  SAME(HalfSpanSide);
  SAME(SettingsMissing.Raw());
  SAME(AppDir);
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    SCOPED_TRACE("view " + std::to_string(v));
    SAME(CycleEnabled[v].Raw());
    SAME(ViewFeedCount[v]);
    SAME(CurrentPos[v]);
    SAME(ViewInterval[v]);
    SAME(MaintainAspect[v].Raw());
    // Differing counts are already reported above; the smaller one keeps the loop within both
    // lists.
    for (int i = 1; i <= std::min(expected.ViewFeedCount[v], actual.ViewFeedCount[v]); ++i) SAME(ViewFeeds(v, i));
  }
  // Must hold even when no view has an entry. A failure here returns at once and skips the two
  // loops below.
  ASSERT_GE(actual.ViewFeeds.UBound(), 1);
  for (int i = 1; i <= std::min(expected.LegacySourceCount, actual.LegacySourceCount); ++i) {
    SAME(LegacySources.at(static_cast<std::size_t>(i)));
    SAME(LegacySourceFlags.at(static_cast<std::size_t>(i)).Raw());
  }
  for (int i = 1; i <= std::min(expected.FeedCount, actual.FeedCount); ++i) SAME(Feeds.at(static_cast<std::size_t>(i)));
#undef SAME
}

}  // namespace viewer_test
