/*
 * Checks how the program reports its folder, name, title and version, and how random draws behave.
 * The title and the generator's state outlast a single test, so the tests reseed before they draw
 * and restore the title they change. The reported folder depends on an environment variable, which
 * the tests control through ScopedEnv.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "build_revision.h"
#include "platform/forms/services/app.h"
#include "platform/forms/services/random.h"
#include "tests/support/scoped_env.h"

namespace forms {
namespace {

using rovovez::test::ScopedEnv;

TEST(AppTest, PathAndNameLocateTheRunningProgram) {
  ScopedEnv programFolder("ROVOVEZ_BIN_DIR", nullptr);
  const std::filesystem::path program = std::filesystem::path(App::Path()) / App::EXEName();
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  EXPECT_EQ(App::EXEName(), "services_tests");
  EXPECT_NE(App::Path().back(), '/');
}

TEST(AppTest, PathIsTheFolderTheProgramsModulesAreLoadedFrom) {
  // The value ends in a slash, and the path must come back without it.
  ScopedEnv programFolder("ROVOVEZ_BIN_DIR", "/opt/rovovez/bin/");
  EXPECT_EQ(App::Path(), "/opt/rovovez/bin");
}

TEST(AppTest, TitleIsTheFileNameUntilTheProgramSetsOne) {
  EXPECT_EQ(App::Title(), App::EXEName());
  App::SetTitle("Rovovez");
  EXPECT_EQ(App::Title(), "Rovovez");
  // Puts the default back, or a second run in the same process would fail at the first
  // expectation.
  App::SetTitle(App::EXEName());
}

TEST(AppTest, VersionPartsAreNotNegative) {
  EXPECT_GE(App::Major(), 1);
  EXPECT_GE(App::Minor(), 0);
  EXPECT_GE(App::Revision(), 0);
}

// The revision is the number of commits up to the one the build was made from.
TEST(AppTest, RevisionCountsTheCommitsOfTheCheckout) {
  if (std::string(ROVOVEZ_BUILD_COMMIT).empty()) GTEST_SKIP() << "the sources are no git checkout";
  const std::string command =
      "git -C '" ROVOVEZ_SOURCE_DIR "' rev-list --count " ROVOVEZ_BUILD_COMMIT " 2>/dev/null";
  FILE* git = popen(command.c_str(), "r");
  ASSERT_NE(git, nullptr);
  char line[32] = {};
  const bool read = std::fgets(line, sizeof line, git) != nullptr;
  // The pipe is closed before the output is checked, since ASSERT_TRUE returns from the test at
  // once and would leave it open.
  EXPECT_EQ(pclose(git), 0);
  ASSERT_TRUE(read) << command;
  EXPECT_EQ(App::Revision(), std::stoi(line));
  EXPECT_GT(App::Revision(), 0);
}

std::vector<float> Draw(int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(Rnd());
  return values;
}

TEST(RandomTest, TheSameSeedRepeatsTheSequenceAndAnotherDoesNot) {
  Randomize(1234.5);
  const std::vector<float> first = Draw(32);
  Randomize(1234.5);
  EXPECT_EQ(Draw(32), first);
  Randomize(1234.500001);
  EXPECT_NE(Draw(32), first) << "seeds a microsecond apart must differ";
}

TEST(RandomTest, NumbersFillZeroUpToOneWithoutReachingIt) {
  Randomize(42.0);
  // 5000 buckets as the tray icon's identifier uses them: every draw lands inside, both ends are hit,
  // and the mean sits near the middle.
  std::set<int> buckets;
  double sum = 0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float r = Rnd();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    buckets.insert(static_cast<int>(r * 5000));
    sum += r;
  }
  EXPECT_EQ(*buckets.begin(), 0);
  EXPECT_EQ(*buckets.rbegin(), 4999);
  // 200000 draws put 40 in a bucket on average, so nearly all should be filled. The standard error
  // of the mean is about 0.29 / 447 = 0.00065, far below the 0.01 allowed.
  EXPECT_GT(buckets.size(), 4900u);
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(RandomTest, ClockCountsSecondsOfTheDay) {
  const double now = SecondsSinceMidnight();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 86400.0);
}

}  // namespace
}  // namespace forms
