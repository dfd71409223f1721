/*
 * Moves the settings between the shared record and a file in which an item is found by its place
 * in the sequence. LoadSettings sends one RecordReader through ReadSettings and its helpers, each
 * taking up where the last one stopped; the file's version tells which items are there to be read.
 * SaveSettings hashes a password that is not yet hashed, checks the text lengths, builds the file
 * in memory and then replaces the old one. The order of reads in ReadSettings and of writes in
 * WriteSettings is thus the file format: change both together, and give a new item a version of
 * its own.
 */
#include "viewer/state/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "viewer/state/file_func.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_records.h"
#include "viewer/state/user_folder.h"

namespace viewer {
namespace {

// The first version of the file that holds each item.
enum Since : Long {
  kFirstVersion = 1,  // motion and audio options, legacy sources
  kCycling = 2,       // view 1's cycling, cycle interval, motion stop, legacy flags
  kQuadView = 3,
  kMasterList = 4,
  kViewLists = 5,
  kCyclingPerView = 6,  // views 2 to 4's cycling
  kViewTiming = 7,      // interval and position per view
  kAspect = 8,
  kFullScreenStart = 9,
  kPassword = 10,
  kHalfSpan = 11,
  kWindowRect = 12,
};

// Matches the initial lists in Common, which have seven elements: six sources and the unused
// element 0.
constexpr Integer kDefaultLegacySourceCount = 6;

// A legacy source that names a folder gets the trailing backslash the old program expected; addresses,
// picture files and empty entries stay as they are. A text that would no longer fit a record stays too.
QString FixLegacySource(QString source) {
  // Applying this to its own result changes nothing, so repeated loading and saving does not pile
  // up backslashes.
  if (!source.isEmpty() && !source.endsWith(u'\\') && !source.startsWith(QLatin1String("http://")) &&
      !source.endsWith(QLatin1String(".jpg")) && FitsSettingsRecord(source + u'\\'))
    source += u'\\';
  return source;
}

// Reads one feed entry (name, address, reserved number); nothing when any part is missing.
std::optional<FeedEntry> ReadEntry(RecordReader& in) {
  // The parts must be taken in the order WriteEntry puts them.
  std::optional<QString> name = in.ReadText();
  std::optional<QString> url = in.ReadText();
  const std::optional<Integer> reserved = in.ReadInteger();
  if (!name || !url || !reserved) return std::nullopt;
  return FeedEntry{*std::move(name), *std::move(url), *reserved};
}

// Reads up to `count` entries; the list ends early where the file does. Entries are collected as
// they arrive, so a count larger than the file can hold allocates nothing for the missing ones.
std::vector<FeedEntry> ReadEntries(RecordReader& in, Integer count) {
  std::vector<FeedEntry> entries;
  // A count of zero or less reads nothing. If the file claims 5 entries but breaks off inside the
  // fourth, 3 are returned and the partial one is dropped.
  for (int i = 0; i < count; ++i) {
    std::optional<FeedEntry> entry = ReadEntry(in);
    if (!entry) break;
    entries.push_back(*std::move(entry));
  }
  return entries;
}

// The stored password: a hash string as it stands, a scrambled password of an older file as the
// password itself (hashed at the next save). Anything else is damage.
std::optional<QString> ReadPassword(RecordReader& in) {
  std::optional<QString> stored = in.ReadText();
  // A missing text and an empty one both leave here, but differ: the first stays nothing, the
  // second is a file without a password. A hash is recognised before the scramble test, so it is
  // never unscrambled.
  if (!stored || stored->isEmpty() || IsPasswordHash(*stored)) return stored;
  if (IsScrambledPassword(*stored)) return UnscramblePassword(*stored);
  // Stopping the reader makes the items after the password fall back too: half-span takes its
  // defaults and no window rectangle is returned.
  in.Stop();
  return std::nullopt;
}

template <typename T>
T ValueOr(const std::optional<T>& value, T fallback) {
  return value ? *value : fallback;
}

// Pairs the reader with the file's version, so that the helpers can ask whether an item is present
// before they read it. It keeps a reference to the reader, which must outlive it.
class SettingsReader {
 public:
  SettingsReader(RecordReader& in, Long version) : in_(in), version_(version) {}

  // The item when the file's version holds it and it is sound, else the default.
  template <typename T>
  T Item(Long since, std::optional<T> (RecordReader::*read)(), T fallback) {
    // Returns without touching the reader: an item that the version lacks takes no place in the
    // file, and a read here would swallow the next item.
    if (version_ < since) return fallback;
    return ValueOr((in_.*read)(), fallback);
  }
  bool Holds(Long since) const { return version_ >= since; }
  RecordReader& In() { return in_; }

 private:
  RecordReader& in_;
  Long version_;
};

void ReadLegacySources(SettingsReader& file, Common& record) {
  RecordReader& in = file.In();
  const std::optional<Integer> count = file.Holds(kFirstVersion) ? in.ReadCount() : std::nullopt;
  if (!count) {  // not in the file: the default list of empty sources
    record.LegacySourceCount = kDefaultLegacySourceCount;
    record.LegacySources.assign(kDefaultLegacySourceCount + 1, QString());
    record.LegacySourceFlags.assign(kDefaultLegacySourceCount + 1, false);
    return;
  }
  // Starts with the unused element 0 alone and appends, so the two lists grow in step and source i
  // lands at index i.
  record.LegacySources.assign(1, QString());
  record.LegacySourceFlags.assign(1, false);
  for (int i = 1; i <= *count; ++i) {
    std::optional<QString> source = in.ReadText();
    // A version 1 file has no flags between its sources. False is supplied without a read, so the
    // next read finds the next source.
    const std::optional<Bool16> flag = file.Holds(kCycling) ? in.ReadBoolean() : Bool16(false);
    if (!source || !flag) break;
    record.LegacySources.push_back(FixLegacySource(*std::move(source)));
    record.LegacySourceFlags.push_back(*flag);
  }
  // Counts what was read, not what the file claimed. With 6 claimed and 4 complete, the lists have
  // 5 elements and the count is 4, which keeps the indexing in WriteSettings within bounds.
  record.LegacySourceCount = static_cast<Integer>(record.LegacySources.size() - 1);
}

void ReadMasterList(SettingsReader& file, Common& record) {
  record.FeedCount = 0;
  if (!file.Holds(kMasterList)) return;
  const Integer count = ValueOr(file.In().ReadCount(), Integer{0});
  if (count <= 0) return;
  std::vector<FeedEntry> entries = ReadEntries(file.In(), count);
  // Taken from the entries that arrived: 3 claimed and 2 read gives a FeedCount of 2 and a vector
  // of 3, with element 0 unused.
  record.FeedCount = static_cast<Integer>(entries.size());
  record.Feeds.resize(entries.size() + 1);
  std::move(entries.begin(), entries.end(), record.Feeds.begin() + 1);
}

void ReadViewLists(SettingsReader& file, Common& record) {
  // LoadSettings has already set the view counts to 0, so leaving here means four empty lists.
  if (!file.Holds(kViewLists)) return;
  for (int v = 1; v <= kViewCount; ++v) {
    const Integer count = ValueOr(file.In().ReadCount(), Integer{0});
    std::vector<FeedEntry> entries = ReadEntries(file.In(), count);
    const int read = static_cast<int>(entries.size());
    // The bound is shared by all views, so it may only grow here. With 5 entries in view 1 and 2
    // in view 2, it goes from 1 to 5 and stays there; shrinking it to 2 would cut view 1's list.
    if (read > record.ViewFeeds.UBound()) record.ViewFeeds.ReDimPreserve(read);
    for (int i = 0; i < read; ++i) record.ViewFeeds(v, i + 1) = std::move(entries[static_cast<std::size_t>(i)]);
    record.ViewFeedCount[v] = static_cast<Integer>(read);
  }
}

void ReadViewTiming(SettingsReader& file, Common& record) {
  if (!file.Holds(kViewTiming)) return;
  RecordReader& in = file.In();
  for (int v = 1; v <= kViewCount; ++v) {
    const std::optional<Integer> interval = in.ReadInteger();
    const std::optional<Integer> position = in.ReadCount();  // a position below 0 selects nothing sound
    // An incomplete pair ends the timing: this view and the later ones keep the values the record
    // already had.
    if (!interval || !position) return;
    record.ViewInterval[v] = *interval;
    // Needs ReadViewLists to have run, since the count is the limit. A stored position of 7 in a
    // list of 3 becomes 3, and in an empty list 0, which shows no feed.
    record.CurrentPos[v] = std::min(*position, record.ViewFeedCount[v]);
  }
}

std::optional<WindowRect> ReadWindowRect(SettingsReader& file) {
  if (!file.Holds(kWindowRect)) return std::nullopt;
  RecordReader& in = file.In();
  // The file has right before top, unlike the fields of WindowRect. Separate statements keep that
  // order, and the return below puts the values in their fields.
  const std::optional<Long> left = in.ReadLong();
  const std::optional<Long> right = in.ReadLong();
  const std::optional<Long> top = in.ReadLong();
  const std::optional<Long> bottom = in.ReadLong();
  if (!left || !right || !top || !bottom) return std::nullopt;
  return WindowRect{*left, *top, *right, *bottom};
}

std::optional<WindowRect> ReadSettings(RecordReader& in, Long version, Common& record) {
  SettingsReader file(in, version);
  using R = RecordReader;
  record.ObsoleteFlag1 = file.Item(kFirstVersion, &R::ReadBoolean, Bool16(true));
  record.ObsoleteFlag2 = file.Item(kFirstVersion, &R::ReadInteger, Integer{0});
  record.PopUpOnMotion = file.Item(kFirstVersion, &R::ReadBoolean, Bool16(true));
  record.ZoomOnMotion = file.Item(kFirstVersion, &R::ReadBoolean, Bool16(false));
  record.AudioAlarm = file.Item(kFirstVersion, &R::ReadBoolean, Bool16(false));
  record.AudioFile = file.Item(kFirstVersion, &R::ReadText, QString());
  record.CycleEnabled[1] = file.Item(kCycling, &R::ReadBoolean, Bool16(true));
  // These three flags came in with version 6 but stand directly after view 1's flag, not at the
  // end. In a version 5 file the single flag is followed at once by the cycle interval, so nothing
  // may be read for views 2 to 4.
  for (int v = 2; v <= kViewCount; ++v) record.CycleEnabled[v] = file.Item(kCyclingPerView, &R::ReadBoolean, Bool16(true));
  record.CycleInterval = file.Item(kCycling, &R::ReadInteger, Integer{10});
  record.MotionStopEnabled = file.Item(kCycling, &R::ReadBoolean, Bool16(true));
  record.MotionStopSeconds = file.Item(kCycling, &R::ReadLong, Long{5});
  ReadLegacySources(file, record);
  record.QuadView = file.Item(kQuadView, &R::ReadBoolean, Bool16(false));
  ReadMasterList(file, record);
  ReadViewLists(file, record);
  ReadViewTiming(file, record);
  for (int v = 1; v <= kViewCount; ++v) record.MaintainAspect[v] = file.Item(kAspect, &R::ReadBoolean, Bool16(false));
  record.FullScreenOnStartup = file.Item(kFullScreenStart, &R::ReadBoolean, Bool16(false));
  record.PasswordRequired = file.Item(kPassword, &R::ReadBoolean, Bool16(false));
  // ReadPassword is not a member of the reader, so Item cannot call it and the version test is
  // made here.
  record.SettingsPassword = file.Holds(kPassword) ? ValueOr(ReadPassword(in), QString()) : QString();
  record.HalfSpanEnabled = file.Item(kHalfSpan, &R::ReadBoolean, Bool16(false));
  record.HalfSpanSide = file.Item(kHalfSpan, &R::ReadInteger, Integer{0});
  return ReadWindowRect(file);
}

// The first text of the record that does not fit, as the message that refuses the save.
std::optional<QString> FindTooLongText(const Common& record) {
  auto check = [](const QString& what, const QString& text) -> std::optional<QString> {
    if (FitsSettingsRecord(text)) return std::nullopt;
    return TextTooLongMessage(what, text);
  };
  // The checks cover the texts that WriteSettings writes, in the same order; a text added there
  // needs its check here.
  if (auto problem = check(QStringLiteral("The sound file name"), record.AudioFile)) return problem;
  for (int i = 1; i <= record.LegacySourceCount; ++i)
    if (auto problem = check(QStringLiteral("Old-style source %1").arg(i), record.LegacySources.at(i))) return problem;
  for (int i = 1; i <= record.FeedCount; ++i) {
    const FeedEntry& feed = record.Feeds.at(static_cast<std::size_t>(i));
    if (auto problem = check(QStringLiteral("The name of feed %1").arg(i), feed.Name)) return problem;
    if (auto problem = check(QStringLiteral("The address of feed \"%1\"").arg(feed.Name), feed.URL)) return problem;
  }
  for (int v = 1; v <= kViewCount; ++v) {
    for (int i = 1; i <= record.ViewFeedCount[v]; ++i) {
      const FeedEntry& feed = record.ViewFeeds(v, i);
      if (auto problem = check(QStringLiteral("The name of entry %1 of view %2").arg(i).arg(v), feed.Name))
        return problem;
      if (auto problem = check(QStringLiteral("The address of feed \"%1\" in view %2").arg(feed.Name).arg(v), feed.URL))
        return problem;
    }
  }
  return check(QStringLiteral("The stored password"), record.SettingsPassword);
}

void WriteEntry(RecordWriter& out, const FeedEntry& entry) {
  out.WriteText(entry.Name);
  out.WriteText(entry.URL);
  out.WriteInteger(entry.Reserved);
}

// Builds the whole file in memory, in the current layout whatever version was loaded. An index
// that is out of range throws here, before the file on disk is touched.
std::vector<std::uint8_t> WriteSettings(const Common& record, const WindowRect& window) {
  RecordWriter out;
  out.WriteInteger(static_cast<Integer>(kSettingsFileVersion));
  out.WriteBoolean(record.ObsoleteFlag1);
  out.WriteInteger(record.ObsoleteFlag2);
  out.WriteBoolean(record.PopUpOnMotion);
  out.WriteBoolean(record.ZoomOnMotion);
  out.WriteBoolean(record.AudioAlarm);
  out.WriteText(record.AudioFile);
  for (int v = 1; v <= kViewCount; ++v) out.WriteBoolean(record.CycleEnabled[v]);
  out.WriteInteger(record.CycleInterval);
  out.WriteBoolean(record.MotionStopEnabled);
  out.WriteLong(record.MotionStopSeconds);
  // Each list is preceded by its length, which the reader needs to know where the list ends and
  // the next item begins.
  out.WriteInteger(record.LegacySourceCount);
  for (int i = 1; i <= record.LegacySourceCount; ++i) {
    out.WriteText(record.LegacySources.at(i));
    out.WriteBoolean(record.LegacySourceFlags.at(i));
  }
  out.WriteBoolean(record.QuadView);
  out.WriteInteger(record.FeedCount);
  for (int i = 1; i <= record.FeedCount; ++i) WriteEntry(out, record.Feeds.at(static_cast<std::size_t>(i)));
  for (int v = 1; v <= kViewCount; ++v) {
    out.WriteInteger(record.ViewFeedCount[v]);
    for (int i = 1; i <= record.ViewFeedCount[v]; ++i) WriteEntry(out, record.ViewFeeds(v, i));
  }
  for (int v = 1; v <= kViewCount; ++v) {
    out.WriteInteger(record.ViewInterval[v]);
    out.WriteInteger(record.CurrentPos[v]);
  }
  for (int v = 1; v <= kViewCount; ++v) out.WriteBoolean(record.MaintainAspect[v]);
  out.WriteBoolean(record.FullScreenOnStartup);
  out.WriteBoolean(record.PasswordRequired);
  out.WriteText(record.SettingsPassword);
  out.WriteBoolean(record.HalfSpanEnabled);
  out.WriteInteger(record.HalfSpanSide);
  // Left, right, top, bottom: the order in which ReadWindowRect takes them.
  out.WriteLong(window.Left);
  out.WriteLong(window.Right);
  out.WriteLong(window.Top);
  out.WriteLong(window.Bottom);
  return out.Bytes();
}

}  // namespace

std::filesystem::path SettingsFilePath() { return UserFolder() / "Rovovez.set"; }

// The folder is dealt with first, and its problem is returned without looking at the file. An
// empty result means that neither check objected.
std::string WhyUnusableSettings(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (std::string why = SecureUserFolder(folder); !why.empty()) return why;
  return WhyUntrustedFile(file);
}

// Measures UTF-8 bytes, not characters: "é" counts as 2, so a text with accents reaches the limit
// sooner than its length suggests.
bool FitsSettingsRecord(const QString& text) { return text.toUtf8().size() <= kMaxSettingsTextBytes; }

QString TextTooLongMessage(const QString& what, const QString& text) {
  return QStringLiteral("%1 is %2 bytes long; the settings file keeps at most %3 bytes.")
      .arg(what)
      .arg(text.toUtf8().size())
      .arg(kMaxSettingsTextBytes);
}

std::optional<WindowRect> LoadSettings(Common& record, const std::filesystem::path& file) {
  // Clears what an earlier load left behind, because ReadViewLists returns without touching the
  // lists when the file is too old to hold them.
  record.ViewFeeds.ReDim(1);
  record.ViewFeedCount.fill(0);
  record.SettingsMissing = false;
  Long version = 0;
  int fd = -1;
  // A file that another user could have put there or could still change is not read at all.
  if (!WhyUntrustedFile(file).empty() || !FileExists(file)) {
    record.SettingsMissing = true;
  } else {
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps a FIFO from
    // blocking the open. If the open fails, fd stays negative and the version 0, so the defaults
    // are loaded.
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  }
  RecordReader in(fd);
  if (fd >= 0) version = ValueOr(in.ReadLong(), Long{0});
  if (version < 1) in.Stop();  // every item takes its default
  // Runs even without a file, since this is what puts the defaults into the record. Version 0 is
  // below every Since value, so no item counts as present; a version above 12 is read like 12.
  std::optional<WindowRect> window = ReadSettings(in, std::max(version, Long{0}), record);
  if (fd >= 0) ::close(fd);
  return window;
}

SettingsSaveResult SaveSettings(Common& record, const WindowRect& window, const std::filesystem::path& file) {
  TraceMessage(QStringLiteral("Saving Settings"));
  // Catches a password taken from an older file, which the record holds as plain text until now.
  // It must come before the length check, so that the text measured is the hash that gets written.
  if (PasswordIsSet(record) && !IsPasswordHash(record.SettingsPassword) &&
      !SetSettingsPassword(record, record.SettingsPassword))
    return {false, QStringLiteral("The settings were not saved: the password could not be protected.")};
  if (std::optional<QString> problem = FindTooLongText(record))
    return {false, QStringLiteral("The settings were not saved: %1").arg(*problem)};
  const std::vector<std::uint8_t> bytes = WriteSettings(record, window);
  std::string problem;
  // When this fails the old file remains, but a password hashed above stays hashed in the record,
  // and the next save skips that step.
  if (!ReplaceFileContents(file, bytes, problem))
    return {false, QStringLiteral("The settings were not saved: %1").arg(QString::fromStdString(problem))};
  return {true, {}};
}

}  // namespace viewer
