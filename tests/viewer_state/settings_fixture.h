// A fresh folder for each test's settings files, inside the test process's own config folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "viewer/state/user_folder.h"

namespace viewer_test {

class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (viewer::UserFolder() / "test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    file_ = folder_ / "Rovovez.set";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace viewer_test
