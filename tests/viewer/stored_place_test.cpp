// Where the main window goes from the rectangle the settings file stored. The numbers are whatever
// the file holds; this test is built with the signed-overflow check of the undefined-behaviour
// sanitizer, which stops it at the first overflowing sum.
#include <gtest/gtest.h>

#include <climits>

#include "viewer/windows/stored_place.h"

namespace {

using viewer::StoredPlace;
using viewer::WindowRect;

TEST(StoredPlace, TakesOnlyARectangleOfAWindowsSizeOnAMonitor) {
  const std::vector<QRect> monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct Case {
    const char* name;
    WindowRect stored;  // Left, Top, Right, Bottom
    std::optional<QRect> placed;
  };
  const Case cases[] = {
      {"on the first monitor", {100, 50, 500, 450}, QRect(100, 50, 400, 400)},
      {"overlapping the second", {3000, 900, 3400, 1300}, QRect(3000, 900, 400, 400)},
      {"on no monitor", {-900, -900, -500, -500}, std::nullopt},
      {"empty", {100, 100, 100, 500}, std::nullopt},
      {"inverted", {500, 100, 100, 500}, std::nullopt},
      {"the widest the file can hold", {INT_MIN, 0, INT_MAX, 400}, std::nullopt},
      {"the tallest the file can hold", {0, INT_MIN, 400, INT_MAX}, std::nullopt},
      {"inverted across the whole range", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, std::nullopt},
      {"as wide as a window can be, left of every monitor", {INT_MIN, 0, -1, 400}, std::nullopt},
      {"nearly as wide, over the first monitor", {-2000000000, 0, 100000000, 400}, QRect(-2000000000, 0, 2100000000, 400)},
      {"reaching the last coordinate", {1000, 1000, INT_MAX, INT_MAX}, QRect(1000, 1000, INT_MAX - 1000, INT_MAX - 1000)},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredPlace(c.stored, monitors), c.placed) << c.name;
}

}  // namespace
