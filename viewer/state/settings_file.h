#pragma once
// The settings file "Rovovez.set" in the user's folder: a versioned binary file of 128-byte records,
// one value per record, read by LoadSettings once at start-up and rewritten whole by SaveSettings.
//
// Record k starts at byte (k - 1) * 128. An Integer or Boolean takes 2 bytes, a Long 4 (little-endian,
// signed); a text takes a 2-byte byte count L (at most 126) and L bytes of UTF-8; the rest of the
// record is zero padding. The first value is the format version, written as an Integer (12) and read
// as a Long; each later item exists only from the version that introduced it.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "viewer/state/common.h"

namespace viewer {

inline constexpr Long kSettingsFileVersion = 12;
inline constexpr int kSettingsRecordBytes = 128;
// The longest text a record holds, in bytes of its UTF-8 form.
inline constexpr int kMaxSettingsTextBytes = kSettingsRecordBytes - 2;

// The settings file: "Rovovez.set" in UserFolder() (user_folder.h).
std::filesystem::path SettingsFilePath();

// Readies the settings file's folder (SecureUserFolder: narrowed to 0700 when wider) and checks it,
// the folders above it and the file (WhyUntrustedFile). "" when the settings may be read and written;
// else why not, naming the path. Programs call it before they read the settings: LoadSettings reads
// nothing from a file that fails it, and SaveSettings writes nothing there.
std::string WhyUnusableSettings(const std::filesystem::path& file = SettingsFilePath());

// Whether a text fits one record. Windows that take a text which the settings file keeps (feed names
// and addresses) refuse a longer one as it is entered, with TextTooLongMessage.
bool FitsSettingsRecord(const QString& text);
// The message that refuses it: "<what> is N bytes long; the settings file keeps at most 126 bytes."
// `what` names the field for the user ("The address of feed \"Gate\"").
QString TextTooLongMessage(const QString& what, const QString& text);

// Reads the settings file into `record`. The caller has preset FeedCount, ViewInterval, CurrentPos and
// AppDir; items the file does not hold take their defaults (ViewInterval and CurrentPos keep the preset).
// No file, or one that fails WhyUntrustedFile (another user's, writable by others, a symbolic link):
// nothing is read, every default and SettingsMissing true. A damaged file is read as far as it is sound
// (a count below 0, a text length above 126, a text that is no UTF-8, a password that is neither a hash
// nor a scrambled text, or the end of the file ends the reading) and the rest takes the defaults.
// Returns the stored main-window rectangle (Left, Top, Right, Bottom) for the caller to move the window
// to, or nothing when the file holds none.
std::optional<WindowRect> LoadSettings(Common& record, const std::filesystem::path& file = SettingsFilePath());

struct SettingsSaveResult {
  bool saved = false;
  QString error;  // why not, for the user; empty when saved
  explicit operator bool() const { return saved; }
};

// Writes the whole file anew as version 12 from `record` and the main window's outer rectangle
// `window`. The new file is written beside the old one and renamed over it, so the folder always
// holds either the old file or the new one, whole; it is readable by the user only. A text longer
// than 126 bytes refuses the save (nothing is truncated, the old file stays). A password not yet
// hashed is hashed first, and `record` keeps the hash. A count beyond its list (FeedCount above the
// last element of Feeds, a view count above ViewFeeds.UBound()) is a fault of the caller: it throws
// std::out_of_range before anything is written.
[[nodiscard]] SettingsSaveResult SaveSettings(Common& record, const WindowRect& window,
                                              const std::filesystem::path& file = SettingsFilePath());

}  // namespace viewer
