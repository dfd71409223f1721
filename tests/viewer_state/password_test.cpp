// The password transform of older files, the hash that replaces it, and the upgrade from one to the
// other at the next save.
#include <gtest/gtest.h>

#include "hand_made_file.h"
#include "settings_fixture.h"
#include "viewer/state/password.h"
#include "viewer/state/settings_file.h"

namespace viewer_test {
namespace {

using viewer::Common;

// Worked out by hand from the key: each UTF-8 byte c at key position p gives x = c ^ ((key[p] + p) & 255),
// written as the letters 'F' + x / 16 and 'I' + x % 16.
TEST(ScramblePassword, MatchesTheHandTable) {
  const std::vector<std::pair<QString, QString>> table = {
      {"", ""},
      {"ab", "ILGN"},
      {"secret", "HJGKFXGTGUKK"},
      {QString::fromUtf8("p\xC3\xA4sswörd"), "HKQMRQGSFSKJQISTFNGR"},
  };
  for (const auto& [plain, scrambled] : table) {
    EXPECT_EQ(viewer::ScramblePassword(plain), scrambled) << plain.toStdString();
    EXPECT_EQ(viewer::UnscramblePassword(scrambled), plain) << plain.toStdString();
    EXPECT_TRUE(viewer::IsScrambledPassword(scrambled));
  }
}

TEST(ScramblePassword, PairsOfLettersAndTheKeyStartsAgainAfterFiftyOne) {
  QString text;
  for (int c = 1; c < 256; ++c) text += QChar(c);  // every code below 256, two UTF-8 bytes from 128 on
  const QString scrambled = viewer::ScramblePassword(text);
  ASSERT_EQ(scrambled.size(), 2 * text.toUtf8().size());
  for (qsizetype i = 0; i < scrambled.size(); i += 2) {
    EXPECT_TRUE(scrambled[i] >= 'F' && scrambled[i] <= 'U') << i;
    EXPECT_TRUE(scrambled[i + 1] >= 'I' && scrambled[i + 1] <= 'X') << i;
  }
  EXPECT_EQ(viewer::UnscramblePassword(scrambled), text);

  const QString same = viewer::ScramblePassword(QString(52, 'a'));
  EXPECT_EQ(same.mid(102, 2), same.mid(0, 2));  // the 52nd character uses key position 1 again
  EXPECT_NE(same.mid(2, 2), same.mid(0, 2));
}

TEST(ScramblePassword, TellsScrambledTextsFromOthers) {
  for (const char* good : {"", "FI", "UX", "HJGKFXGTGUKK"}) EXPECT_TRUE(viewer::IsScrambledPassword(good)) << good;
  for (const char* bad : {"F", "EI", "VI", "FH", "FY", "fi", "HJGKFXGTGUK", "$argon2id$"})
    EXPECT_FALSE(viewer::IsScrambledPassword(bad)) << bad;
}

TEST(PasswordHash, IsSaltedArgon2idAndVerifies) {
  const std::optional<QString> first = viewer::HashPassword("secret");
  const std::optional<QString> second = viewer::HashPassword("secret");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->startsWith("$argon2id$")) << first->toStdString();
  EXPECT_NE(*first, *second);  // a salt of its own each time
  EXPECT_LE(first->toUtf8().size(), viewer::kMaxSettingsTextBytes);  // fits a record
  EXPECT_TRUE(viewer::IsPasswordHash(*first));
  for (const char* notHash : {"", "secret", "HJGKFXGTGUKK", "$argon2id$v=19$nonsense"})
    EXPECT_FALSE(viewer::IsPasswordHash(notHash)) << notHash;

  Common record;
  record.SettingsPassword = *first;
  EXPECT_TRUE(viewer::PasswordIsSet(record));
  EXPECT_TRUE(viewer::VerifySettingsPassword(record, "secret"));
  EXPECT_FALSE(viewer::VerifySettingsPassword(record, "Secret"));
  EXPECT_FALSE(viewer::VerifySettingsPassword(record, ""));
}

TEST(PasswordHash, SettingAndClearing) {
  Common record;
  EXPECT_FALSE(viewer::PasswordIsSet(record));
  EXPECT_TRUE(viewer::VerifySettingsPassword(record, ""));
  EXPECT_FALSE(viewer::VerifySettingsPassword(record, "anything"));

  ASSERT_TRUE(viewer::SetSettingsPassword(record, QString::fromUtf8("gr\xC3\xBC" "n")));
  EXPECT_TRUE(viewer::IsPasswordHash(record.SettingsPassword));
  EXPECT_TRUE(viewer::VerifySettingsPassword(record, QString::fromUtf8("gr\xC3\xBC" "n")));
  EXPECT_FALSE(viewer::VerifySettingsPassword(record, "grun"));

  ASSERT_TRUE(viewer::SetSettingsPassword(record, ""));
  EXPECT_FALSE(viewer::PasswordIsSet(record));
}

using PasswordFileTest = SettingsFolderTest;

// A file of an older program holds the password scrambled: it loads as the password, is checked as
// such (letters in their case), and the next save stores a hash instead, which later saves keep.
TEST_F(PasswordFileTest, ScrambledPasswordIsHashedAtTheNextSave) {
  constexpr std::size_t kPasswordRecord = 57;
  struct Case {
    QString password, otherCase;
  };
  for (const Case& c : {Case{"secret", "secreT"}, Case{"Open Sesame", "open sesame"}, Case{"GATE 7", "gate 7"}}) {
    SCOPED_TRACE(c.password.toStdString());
    const std::string scrambled = viewer::ScramblePassword(c.password).toStdString();
    WriteFile(file_, Join(FileOfVersion(SampleItems(scrambled, c.password), 12)));
    Common record = FreshRecord();
    LoadSettings(record, file_);
    EXPECT_EQ(record.SettingsPassword, c.password);
    EXPECT_TRUE(viewer::VerifySettingsPassword(record, c.password));
    EXPECT_FALSE(viewer::VerifySettingsPassword(record, c.otherCase));

    ASSERT_TRUE(SaveSettings(record, {}, file_));
    EXPECT_TRUE(viewer::IsPasswordHash(record.SettingsPassword));
    const std::vector<std::uint8_t> saved = ReadFile(file_);
    const std::size_t at = kPasswordRecord * 128;
    ASSERT_GT(saved.size(), at + 2);
    const std::string stored(saved.begin() + static_cast<long>(at) + 2,
                             saved.begin() + static_cast<long>(at) + 2 + saved[at]);
    EXPECT_EQ(QString::fromStdString(stored), record.SettingsPassword);
    EXPECT_EQ(stored.find(c.password.toStdString()), std::string::npos);

    Common reloaded = FreshRecord();
    LoadSettings(reloaded, file_);
    EXPECT_EQ(reloaded.SettingsPassword, record.SettingsPassword);
    EXPECT_TRUE(viewer::VerifySettingsPassword(reloaded, c.password));
    EXPECT_FALSE(viewer::VerifySettingsPassword(reloaded, c.otherCase));
    EXPECT_FALSE(viewer::VerifySettingsPassword(reloaded, "wrong"));
    ASSERT_TRUE(SaveSettings(reloaded, {}, file_));
    EXPECT_EQ(ReadFile(file_), saved);  // the hash is not made again
  }
}

}  // namespace
}  // namespace viewer_test
