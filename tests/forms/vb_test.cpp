// VB conversions and run-time errors: rounding halves to even, range checks, strict and forgiving
// reading of numbers from text.
#include "platform/forms/errors.h"
#include "platform/forms/vb.h"

#include "tests/forms/expect_error.h"

#include <gtest/gtest.h>

#include <QSize>
#include <cmath>
#include <functional>

namespace forms {
namespace {

using test::ErrorOf;

// Checks the VB number conversions, Val and the RuntimeError numbers, largely by running tables of
// inputs against expected results. CLng and CInt are strict: they round halves to even and raise
// overflow or type mismatch for what they can't convert. Val is forgiving: it reads the number at
// the start of the text and gives 0 if there is none.
struct RoundCase {
  double in;
  Long out;
};

TEST(VbConversion, CLngRoundsHalvesToEven) {
  // The smallest Long is written as -2147483647 - 1 because the literal 2147483648 doesn't fit a
  // 32-bit int.
  const RoundCase cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                             {2.4999, 2}, {2.5001, 3}, {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1},
                             {2147483647.4, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(CLng(c.in), c.out) << c.in;
}

TEST(VbConversion, CIntRoundsHalvesToEvenWithin16Bits) {
  EXPECT_EQ(CInt(32766.5), 32766);
  // Below the 16-bit minimum as given, but rounded to -32768 before the range counts.
  EXPECT_EQ(CInt(-32768.4), -32768);
  EXPECT_EQ(CInt(6.5), 6);
  EXPECT_EQ(CInt(7.5), 8);
}

TEST(VbConversion, OutOfRangeIsOverflow) {
  // 2147483647.5 rounds to the even 2147483648, one past the largest Long; NaN and infinity count
  // as overflow too.
  for (double v : {2147483647.5, -2147483648.6, 1e20, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(ErrorOf([&] { CLng(v); }), kOverflow) << v;
  }
  EXPECT_EQ(ErrorOf([] { CInt(32767.5); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { CInt(-32768.6); }), kOverflow);
}

TEST(VbConversion, TextMustBeAWholeNumber) {
  EXPECT_EQ(CLng(QStringLiteral(" 42 ")), 42);
  EXPECT_EQ(CLng(QStringLiteral("2.5")), 2);
  EXPECT_EQ(CLng(QStringLiteral("&H1F")), 31);
  EXPECT_EQ(CInt(QStringLiteral("-7")), -7);
  // Val would read 12 from both "12 s" and "1 2"; here blanks are accepted only around the number.
  for (const char* bad : {"", "  ", "12 s", "1 2", "abc", "&H", "1e"}) {
    EXPECT_EQ(ErrorOf([&] { CLng(QString::fromLatin1(bad)); }), kTypeMismatch) << bad;
  }
  // The text is a valid number, so exceeding 32767 is an overflow and not a type mismatch.
  EXPECT_EQ(ErrorOf([] { CInt(QStringLiteral("40000")); }), kOverflow);
}

TEST(VbConversion, VariantsConvertByTheirType) {
  EXPECT_EQ(CLng(QVariant(10)), 10);
  EXPECT_EQ(CLng(QVariant(10.5)), 10);
  EXPECT_EQ(CLng(QVariant(11.5)), 12);
  EXPECT_EQ(CLng(QVariant(true)), -1);
  EXPECT_EQ(CLng(QVariant(false)), 0);
  EXPECT_EQ(CLng(QVariant(QStringLiteral("15"))), 15);
  // An empty variant converts to 0, whereas empty text is a type mismatch.
  EXPECT_EQ(CLng(QVariant()), 0);
  EXPECT_EQ(ErrorOf([] { CLng(QVariant(QStringLiteral("x"))); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CLng(QVariant(QSize(1, 2))); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CLng(QVariant(1e12)); }), kOverflow);
}

struct ValCase {
  const char* text;
  double value;
};

TEST(VbVal, ReadsTheLeadingNumber) {
  // Blanks, tabs and line breaks are skipped even between digits, so "\t3\n4" gives 34, and an
  // exponent without digits is dropped. Hex values that fit 16 bits are signed at that width:
  // &H8000 is -32768, but &H10000 is 65536.
  const ValCase cases[] = {
      {"12 s", 12},  {"1 2", 12},     {"", 0},          {"s", 0},          {"5 s3", 5},  {"2.5", 2.5},
      {"-5", -5},    {" - 5", -5},    {"+7x", 7},       {".5", 0.5},       {"-.25", -0.25}, {"5.", 5},
      {"1e3", 1000}, {"1D2", 100},    {"1e", 1},        {"1e+", 1},        {"2E-1", 0.2}, {"\t3\n4", 34},
      {"&HFF", 255}, {"&hff", 255},   {"&HFFFF", -1},   {"&H8000", -32768}, {"&H10000", 65536},
      {"&HFFFFFFFF", -1}, {"&O17", 15}, {"&O", 0},      {"&Hz", 0},        {"--5", 0},    {"12345678901", 12345678901.0},
      {"3\xC3\xA9", 3},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(VbVal, HugeNumbersReadAsInfinityAndFailToConvert) {
  EXPECT_TRUE(std::isinf(Val(QStringLiteral("1e400"))));
  EXPECT_EQ(Val(QStringLiteral("1e-400")), 0.0);
  // Val itself raises nothing for a huge number; the error comes when CLng meets the infinity.
  EXPECT_EQ(ErrorOf([] { CLng(Val(QStringLiteral("1e400"))); }), kOverflow);
}

TEST(VbBoolean, TrueIsAllBitsSet) {
  EXPECT_EQ(ToBoolean(true), -1);
  EXPECT_EQ(ToBoolean(false), 0);
  EXPECT_EQ(static_cast<std::uint16_t>(True), 0xFFFF);
}

TEST(VbErrors, CarryNumberAndStandardDescription) {
  struct Case {
    void (*raise)();
    int number;
    const char* text;
  };
  const Case cases[] = {{RaiseInvalidProcedureCall, 5, "Invalid procedure call or argument"},
                        {RaiseOverflow, 6, "Overflow"},
                        {RaiseTypeMismatch, 13, "Type mismatch"},
                        {RaiseInvalidPropertyValue, 380, "Invalid property value"}};
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only if the call returns; without it, a function that raised nothing would pass
      // unnoticed.
      ADD_FAILURE() << "no error raised for " << c.number;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.text);
    }
  }
  // A description passed in is kept as given.
  EXPECT_EQ(RuntimeError(400, "Form already displayed").Description(), "Form already displayed");
}

}  // namespace
}  // namespace forms
