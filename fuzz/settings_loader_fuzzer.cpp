// Any bytes as the settings file: the loader must read what is sound, give the rest its defaults and
// never crash, hang, or read outside what it was given. What it loads must be a record the program can
// keep: every count within its list, every text within a record, and saving it must succeed and give a
// file that loads back to the same record (saved again, the same bytes).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewer/state/common.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A private folder for the files of this run, on a memory file system when there is one: every
// input is written, saved and read again.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/rovovez-settings-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder for the fuzzer's files");
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

void Write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write the input file");
}

std::vector<char> Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the start-up presets before it loads the file.
viewer::Common Preset() {
  viewer::Common record;
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    record.ViewInterval[v] = 200;
    record.CurrentPos[v] = 1;
  }
  record.FeedCount = 0;
  return record;
}

// A list's count names its last used element (element 0 stays unused); a list of none may be empty.
bool WithinList(viewer::Integer count, std::size_t elements) {
  return count >= 0 && (count == 0 || static_cast<std::size_t>(count) < elements);
}

void CheckCounts(const viewer::Common& record) {
  if (!WithinList(record.FeedCount, record.Feeds.size())) Fail("the master count lies outside its list");
  if (!WithinList(record.LegacySourceCount, record.LegacySources.size()) ||
      record.LegacySources.size() != record.LegacySourceFlags.size())
    Fail("the legacy count lies outside its list");
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    if (record.ViewFeedCount[v] < 0 || record.ViewFeedCount[v] > record.ViewFeeds.UBound())
      Fail("a view's count lies outside its list");
  }
}

// Saves `record` to `file` and loads it back into `record`; what the save wrote.
std::vector<char> SaveAndLoad(viewer::Common& record, std::optional<viewer::WindowRect>& window,
                              const std::filesystem::path& file) {
  if (!viewer::SaveSettings(record, window.value_or(viewer::WindowRect{}), file)) Fail("a loaded record cannot be saved");
  std::vector<char> bytes = Read(file);
  record = Preset();
  window = viewer::LoadSettings(record, file);
  CheckCounts(record);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path input = Folder() / "input.set";
  const std::filesystem::path saved = Folder() / "saved.set";
  Write(input, data, size);

  viewer::Common record = Preset();
  std::optional<viewer::WindowRect> window = viewer::LoadSettings(record, input);
  // A file of this run's own folder is trusted: one taken for missing was not read at all.
  if (record.SettingsMissing) Fail("the input file was not read");
  CheckCounts(record);

  // A scrambled password of an older file is hashed by the save, which takes a tenth of a second: the
  // round trip keeps a loaded hash and leaves any other password out.
  if (!viewer::IsPasswordHash(record.SettingsPassword)) record.SettingsPassword.clear();
  // The first save may settle what the file left to the presets (a position kept for an empty view);
  // from then on a file loads back to what it was saved from.
  SaveAndLoad(record, window, saved);
  const std::vector<char> second = SaveAndLoad(record, window, saved);
  if (SaveAndLoad(record, window, saved) != second) Fail("a saved file does not load back to the record it was saved from");
  return 0;
}
