/*
 * Checks which installed family stands in for a font family that a form names, and how Marlett
 * letters become Unicode symbols that this family can draw.
 */
#include "platform/forms/services/fonts.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include "tests/services/gui_test_env.h"

namespace forms {
namespace {

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before fonts are used. The substitutes are installed again
    // before each test, so repeating that must do no harm.
    test_env::GuiApp();
    InstallFontSubstitutes();
  }
};

// The install script installs Liberation Sans, whose letters are as wide as those of the design fonts.
TEST_F(FontsTest, DesignFamiliesDrawWithLiberationSansAtTheirSize) {
  for (const char* design : {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Tahoma", "ms sans serif"}) {
    SCOPED_TRACE(design);
    const QString family = InstalledFamilyFor(QString::fromLatin1(design));
    EXPECT_EQ(family, "Liberation Sans");
    QFont font(QString::fromLatin1(design));
    font.setPointSizeF(8.25);
    // QFontInfo tells which font Qt really matched, while QFont would just repeat the family asked
    // for.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), family);
    EXPECT_DOUBLE_EQ(info.pointSizeF(), 8.25);
  }
}

TEST_F(FontsTest, UnmappedFamiliesAreLeftToQt) {
  EXPECT_EQ(InstalledFamilyFor("DejaVu Serif"), "DejaVu Serif");
}

TEST_F(FontsTest, MarlettLettersBecomeGlyphsTheInstalledFaceCanDraw) {
  EXPECT_TRUE(IsSymbolFamily("Marlett"));
  EXPECT_FALSE(IsSymbolFamily("Arial"));
  // The letter 6 becomes U+25BC, the triangle pointing down.
  EXPECT_EQ(MarlettText("6"), QString(QChar(0x25BC)));
  EXPECT_EQ(MarlettText("5x"), QString(QChar(0x25B2)) + "x") << "letters without a glyph stay";
  const QFontMetrics metrics(QFont(InstalledFamilyFor("Marlett"), 10));
  for (QChar glyph : MarlettText("345601r")) EXPECT_TRUE(metrics.inFont(glyph)) << int(glyph.unicode());
}

}  // namespace
}  // namespace forms
