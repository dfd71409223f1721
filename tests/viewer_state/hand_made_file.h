// Settings files made byte by byte, as the file format lays them out, so that the reader is checked
// against files it did not write: 128-byte records, little-endian numbers, texts as a 2-byte count and
// their bytes. Each record also knows how many of its bytes carry its value, so a test can tell which
// values a file cut at any length still holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/viewer_state/state_printers.h"
#include "viewer/state/common.h"

namespace viewer_test {

struct Record {
  std::vector<std::uint8_t> bytes;  // always 128
  std::size_t valueBytes = 0;       // how many of them the value takes
};
using Records = std::vector<Record>;

Record Int(int value);               // 2 bytes
Record Lng(std::int32_t value);      // 4 bytes
Record Bool(bool value);             // 2 bytes, FF FF or 00 00
Record Text(const std::string& text);  // 2-byte count, then the bytes (at most 126)
Record TextHead(std::uint16_t length);  // a text record that only says its count (damaged files)

std::vector<std::uint8_t> Join(const Records& records);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// What loading a file should give.
struct Expected {
  viewer::Common record;
  std::optional<viewer::WindowRect> window;
};

// One item of the file: the version that introduced it, its records in a file of a given version,
// and what it puts into the loaded record.
struct Item {
  int from;
  std::function<Records(int version)> records;
  std::function<void(Expected&, int version)> apply;
};

// A sample of every item with values other than the defaults: two legacy sources, two master feeds,
// views with 1, 0, 3 and 0 entries, a scrambled password "secret", the window at 100,50 - 900,700.
// The letters "HJGKFXGTGUKK" are "secret" scrambled with the program's key, worked out by hand; a test
// may store another password text and say what it loads as.
std::vector<Item> SampleItems(const std::string& storedPassword = "HJGKFXGTGUKK",
                              const QString& loadedPassword = "secret");

// The file of `version` holding those items (its version written as an Integer).
Records FileOfVersion(const std::vector<Item>& items, int version);

// What loading that file gives when it is cut after `length` bytes: the items whose values all lie
// in the bytes that remain, up to the first that does not.
Expected ExpectedOfCut(const std::vector<Item>& items, int version, std::size_t length);

// The state start-up leaves before loading, which every default of a missing item starts from.
viewer::Common FreshRecord();

// Every stored field of `actual` equals `expected` (lists compared over their used entries).
void ExpectSameStoredFields(const viewer::Common& expected, const viewer::Common& actual);

// `loaded` came from a file that was there but gave nothing: every default, yet not missing.
void ExpectDefaultsOfAFoundFile(const viewer::Common& loaded);

}  // namespace viewer_test
