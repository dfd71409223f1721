// fuzz_settings_seeds FOLDER: writes the seed corpus of the settings loader's fuzz target: the sample
// settings file in every version of the format (each holds the items that version introduced), one
// newer than the program knows, and the current one with a hashed password instead of a scrambled one.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/viewer_state/hand_made_file.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_settings_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const viewer_test::Records& records) {
    viewer_test::WriteFile(folder / (name + ".set"), viewer_test::Join(records));
  };
  for (int version = 1; version <= viewer::kSettingsFileVersion + 1; ++version) {
    write("version" + std::to_string(version), viewer_test::FileOfVersion(viewer_test::SampleItems(), version));
  }
  const std::optional<QString> hash = viewer::HashPassword(QStringLiteral("Open Sesame"));
  if (!hash) return 1;
  write("hashed_password", viewer_test::FileOfVersion(viewer_test::SampleItems(hash->toStdString(), *hash),
                                                      viewer::kSettingsFileVersion));
  return 0;
}
