// Property bags: names without regard to case, defaults left out.
#include "platform/forms/property_bag.h"

#include <gtest/gtest.h>

#include <QFont>

namespace forms {
namespace {

// Checks PropertyBag through its public calls: WriteProperty stores a value under a name unless it
// equals the default given, and ReadProperty finds it whatever the case or returns the caller's
// default. A reader must therefore pass the writer's default to get back a value that was left
// out.
TEST(PropertyBag, ReadsByNameWithoutRegardToCaseWithDefault) {
  PropertyBag bag;
  bag.WriteProperty(QStringLiteral("Max"), 60, 2147483647);
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("MAX"), 0).toInt(), 60);
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("max"), 0).toInt(), 60);
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("Min"), 7).toInt(), 7);
  EXPECT_FALSE(bag.ReadProperty(QStringLiteral("Suffix")).isValid());
}

TEST(PropertyBag, WritesOnlyWhatDiffersFromTheDefault) {
  PropertyBag bag;
  bag.WriteProperty(QStringLiteral("Value"), 0, 0);
  bag.WriteProperty(QStringLiteral("Suffix"), QStringLiteral("s"), QString());
  bag.WriteProperty(QStringLiteral("Font"), QFont(QStringLiteral("Sans"), 9), QFont(QStringLiteral("Sans"), 9));
  EXPECT_EQ(bag.Names(), QStringList{QStringLiteral("Suffix")});
  // Writing the default again removes an earlier copy, writing a new value replaces it in place.
  bag.WriteProperty(QStringLiteral("Max"), 10, 2147483647);
  // Equal to its default, so the entry stored as "Suffix" goes, found despite the different case.
  bag.WriteProperty(QStringLiteral("SUFFIX"), QString(), QString());
  EXPECT_EQ(bag.Names(), QStringList{QStringLiteral("Max")});
  bag.WriteProperty(QStringLiteral("max"), 20, 2147483647);
  // Replacing a value keeps the name's first spelling.
  EXPECT_EQ(bag.Names(), QStringList{QStringLiteral("Max")});
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("Max")).toInt(), 20);
}

TEST(PropertyBag, WithoutADefaultEveryValueIsKept) {
  PropertyBag bag;
  // With no default to compare against, even an empty string is stored.
  bag.WriteProperty(QStringLiteral("Caption"), QString());
  EXPECT_TRUE(bag.Contains(QStringLiteral("caption")));
}

}  // namespace
}  // namespace forms
