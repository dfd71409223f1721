#pragma once
// The viewer's process-wide state: one record, `Common`, that every window reads and writes directly,
// the feed record `FeedEntry` and the lists built of it. The settings file (settings_file.h) loads and
// stores most of it; the rest is the running program's state.
//
// Value types as the viewer's code uses them: Integer is 16-bit signed, Long 32-bit signed, Double
// 64-bit, and a Boolean is 16 bits with True = -1 and False = 0 (Bool16 below). Per-view arrays run
// from 0 to 4, element 0 unused; feed lists are 1-based, element 0 unused.

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/forms/vb.h"

namespace viewer {

using forms::Integer;
using forms::Long;
using Double = double;

// A 16-bit Boolean as the settings file and the forms runtime keep it. It converts to and from bool
// like a plain flag (true becomes -1), and keeps the 16 bits it was read with, so an odd stored value
// such as 1 is written back unchanged.
class Bool16 {
 public:
  constexpr Bool16() = default;
  constexpr Bool16(bool value) : raw_(value ? -1 : 0) {}  // NOLINT: converts like the language's flags
  static constexpr Bool16 FromRaw(std::int16_t raw) {
    Bool16 b;
    b.raw_ = raw;
    return b;
  }
  constexpr operator bool() const { return raw_ != 0; }  // NOLINT: any non-zero value is true
  constexpr std::int16_t Raw() const { return raw_; }
  // Compared as flags: every non-zero value is the same True. Comparing with a plain number is left
  // ambiguous on purpose (1 and -1 would differ); compare with a bool or another Bool16.
  friend constexpr bool operator==(Bool16 a, Bool16 b) { return bool(a) == bool(b); }
  friend constexpr bool operator==(Bool16 a, bool b) { return bool(a) == b; }

 private:
  std::int16_t raw_ = 0;
};

// The slot id a view without a running feed holds (the multiplexer ignores it).
inline constexpr Integer NoSlot = 256;

// Views are numbered 1 to 4: 1 the single pane and the top-left one of the quad layout, 2 top-right,
// 3 bottom-left, 4 bottom-right. Index 0 of every per-view array is unused.
inline constexpr int kViewCount = 4;
template <typename T>
using PerView = std::array<T, kViewCount + 1>;

// One feed: its name (shown in lists, menus and under the pane), its picture address (the feed
// source handed to the multiplexer), and a number that is stored and copied but never set.
struct FeedEntry {
  QString Name;
  QString URL;
  Integer Reserved = 0;

  friend bool operator==(const FeedEntry&, const FeedEntry&) = default;
};

// The four views' feed lists: a two-index table, first the view (0 to 4), then the position
// (0 to UBound()). View v uses positions 1 to its ViewFeedCount(v); positions beyond may hold leftover
// entries. All views share one upper bound, which is at least 1 and grows keeping every entry in place.
class ViewFeedTable {
 public:
  ViewFeedTable() { ReDimPreserve(1); }

  // Checked access: a view or position out of range throws std::out_of_range.
  FeedEntry& operator()(int view, int position) { return rows_.at(view).at(position); }
  const FeedEntry& operator()(int view, int position) const { return rows_.at(view).at(position); }

  int UBound() const { return static_cast<int>(rows_[0].size()) - 1; }
  // Gives every view positions 0 to `upper` (at least 0); entries up to the smaller bound stay.
  void ReDimPreserve(int upper);
  // Every view back to positions 0 to `upper`, all entries empty.
  void ReDim(int upper);

  friend bool operator==(const ViewFeedTable&, const ViewFeedTable&) = default;

 private:
  PerView<std::vector<FeedEntry>> rows_;
};

// The main window's rectangle in screen pixels.
struct WindowRect {
  Long Left = 0;
  Long Top = 0;
  Long Right = 0;
  Long Bottom = 0;

  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The record itself, fields in declaration order. The member initialisers are the values once
// start-up has finished without a settings file (except view 1's slot, which start-up sets).
struct Common {
  WindowRect SavedWindowRect;  // the main window's place before full screen was entered
  // Kept only to be read from the settings file and written back.
  Bool16 ObsoleteFlag1 = true;
  Integer ObsoleteFlag2 = 0;
  // The motion and audio options: carried from load to save, nothing shows or acts on them, except
  // that AudioAlarm is mirrored into the main window's invisible box.
  Bool16 PopUpOnMotion = true;
  Bool16 ZoomOnMotion = false;
  Bool16 AudioAlarm = false;
  QString AudioFile;
  PerView<Bool16> CycleEnabled{true, true, true, true, true};  // the view takes part in timed cycling
  Integer CycleInterval = 10;                                   // seconds between timed feed changes
  Bool16 MotionStopEnabled = true;
  Long MotionStopSeconds = 5;
  // Old-style sources, 1 to LegacySourceCount (element 0 unused); kept only to be written back.
  Integer LegacySourceCount = 6;
  std::vector<QString> LegacySources = std::vector<QString>(7);
  std::vector<Bool16> LegacySourceFlags = std::vector<Bool16>(7);
  Bool16 QuadView = false;  // the four-pane layout is on
  // The master list: elements 1 to FeedCount are used, element 0 stays empty; while FeedCount is 0
  // the vector may be empty. Names are unique when compared without regard to case.
  std::vector<FeedEntry> Feeds;
  Integer FeedCount = 0;
  ViewFeedTable ViewFeeds;           // the view lists (copies of master entries, matched by name)
  PerView<Integer> ViewFeedCount{};  // length of each view's list
  // 1-based position of the feed a view shows; never above its count after loading; 0 shows no feed.
  PerView<Integer> CurrentPos{1, 1, 1, 1, 1};
  Double ZoomFactor = 1.0;  // multiplier of the 384 x 288 pixel pane; not stored
  Bool16 FullScreen = false;  // not stored
  PerView<Integer> ViewInterval{200, 200, 200, 200, 200};  // the view's grab interval, milliseconds
  PerView<Integer> ViewSlotID{NoSlot, NoSlot, NoSlot, NoSlot, NoSlot};  // not stored
  // The program's folder with a trailing "/": where the help file and the tips are. Not stored.
  QString AppDir;
  Bool16 SettingsMissing = true;  // no settings file was found at start-up
  PerView<Bool16> MaintainAspect{};  // letterbox the view's picture
  Bool16 FullScreenOnStartup = false;
  Bool16 PasswordRequired = false;  // the password gate is active
  Bool16 PasswordDialogOpen = false;
  Integer EscapeIgnoreCount = 0;  // Escape key-ups in full screen still to ignore
  // The settings password as a salted hash string (password.h); a text that is not one is a password
  // read from an older file, kept until the next save hashes it. Empty: no password.
  QString SettingsPassword;
  Integer PasswordGrace = 2;  // password checks that still pass without asking
  Bool16 HalfSpanEnabled = false;  // full screen covers one half of the display
  Integer HalfSpanSide = 0;        // 0 left, 1 right, 2 top, 3 bottom
};

// The program's one record.
extern Common common;

// The most feeds the master list holds: FeedCount is an Integer.
inline constexpr int kMaxFeedCount = 32767;

// The master list's positions by name, compared without regard to case (both sides lower-cased), so
// that putting in many feeds at once costs time linear in their number. It knows the list as it stood
// when it was made and what went in through Put since: make it anew for every batch.
class FeedNameIndex {
 public:
  explicit FeedNameIndex(const Common& record);
  // The position of the last feed of that name, 0 for none.
  int Find(const QString& name) const { return positions_.value(name.toLower(), 0); }
  void Put(const QString& name, int position) { positions_.insert(name.toLower(), position); }

 private:
  QHash<QString, int> positions_;
};

}  // namespace viewer
