// The main of every test binary. Before any test runs it gives the process a home of its own, so that no
// test reads or writes the user's configuration, registry or runtime folder, and points the program's
// folder at the build's bin/ where the modules are; ROVOVEZ_TEST_HOME names that home. A test that needs something else sets it itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void SetDefault(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 0); }

}  // namespace

int main(int argc, char** argv) {
  // A death test's child process runs this main again with its parent's environment: it keeps the
  // parent's home, which the parent removes.
  const bool ownsHome = std::getenv("ROVOVEZ_TEST_HOME") == nullptr;
  if (ownsHome) {
    std::string home = (std::filesystem::temp_directory_path() / "rovovez-test-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) return 2;  // mkdtemp makes the folder with mode 0700
    const std::filesystem::path root(home);
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    ::setenv("ROVOVEZ_TEST_HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("ROVOVEZ_REGISTRY_FILE", (root / "config" / "registry.txt").c_str(), 1);
  }
  SetDefault("QT_QPA_PLATFORM", "offscreen");
  SetDefault("ROVOVEZ_BIN_DIR", ROVOVEZ_TEST_PROGRAM_FOLDER);

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (ownsHome) {
    std::error_code ignored;
    std::filesystem::remove_all(std::getenv("ROVOVEZ_TEST_HOME"), ignored);
  }
  return result;
}
