/*
 * Checks that SaveSetting, GetSetting and DeleteSetting keep text by application, section and key
 * in the registry. Before each test the whole settings branch is deleted, so that a value from an
 * earlier test cannot answer a lookup. The last test overwrites the registry file itself and puts
 * the saved bytes back, since the whole process works on that one file.
 */
#include "platform/forms/services/settings.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/forms/errors.h"
#include "platform/registry/registry.h"
#include "tests/services/expect_error.h"
#include "tests/services/gui_test_env.h"

namespace forms {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_env::GuiApp();
    // The result is not checked, as there may be nothing to delete yet.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Application Settings");
  }
};

TEST_F(SettingsTest, SavedTextReadsBackAndMissingKeysGiveTheDefault) {
  EXPECT_EQ(GetSetting("Rovovez", "Options", "Show Tips at Startup", "1"), "1");
  // Without a default argument, a missing key reads as empty text.
  EXPECT_EQ(GetSetting("Rovovez", "Options", "Show Tips at Startup"), "");
  SaveSetting("Rovovez", "Options", "Show Tips at Startup", "0");
  EXPECT_EQ(GetSetting("Rovovez", "Options", "Show Tips at Startup", "1"), "0");
  EXPECT_EQ(GetSetting("rovovez", "OPTIONS", "show tips at startup", "1"), "0") << "names ignore case";
  EXPECT_EQ(GetSetting("Rovovez", "Other", "Show Tips at Startup", "d"), "d");
  SaveSetting("Rovovez", "Options", "Show Tips at Startup", "1");
  EXPECT_EQ(GetSetting("Rovovez", "Options", "Show Tips at Startup"), "1");
}

TEST_F(SettingsTest, SettingsLiveInTheRegistryAndSurviveItsFile) {
  // The two escaped bytes are one accented letter in UTF-8, and both must come back unchanged.
  SaveSetting("Rovovez", "Options", "Name", "Gate camera \xC3\xA9");
  // Application and section form the registry key, and the setting's key is the name of the value
  // in it.
  EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "Software\\Application Settings\\Rovovez\\Options", "Name"),
            std::optional<std::string>("Gate camera \xC3\xA9"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(RegistryFilePath())));
}

TEST_F(SettingsTest, DeleteRemovesAKeyOrASection) {
  SaveSetting("App", "S", "a", "1");
  SaveSetting("App", "S", "b", "2");
  DeleteSetting("App", "S", "a");
  EXPECT_EQ(GetSetting("App", "S", "a", "gone"), "gone");
  EXPECT_EQ(GetSetting("App", "S", "b"), "2");
  DeleteSetting("App", "S");
  EXPECT_EQ(GetSetting("App", "S", "b", "gone"), "gone");
  // Deleting what was never saved must raise nothing; an exception would fail the test.
  DeleteSetting("App", "Never", "there");
}

TEST_F(SettingsTest, EmptyNamesAreRefused) {
  // Each call leaves one name empty, so the error can be put down to that name.
  test_env::ExpectRuntimeError(5, [] { GetSetting("", "Options", "Key"); });
  test_env::ExpectRuntimeError(5, [] { GetSetting("App", "", "Key"); });
  test_env::ExpectRuntimeError(5, [] { GetSetting("App", "Options", ""); });
  test_env::ExpectRuntimeError(5, [] { SaveSetting("App", "Options", "", "x"); });
  test_env::ExpectRuntimeError(5, [] { DeleteSetting("", "Options"); });
}

TEST_F(SettingsTest, ADamagedRegistryFileIsReportedAndKeptAsItIs) {
  SaveSetting("App", "S", "kept", "yes");
  const QString path = QString::fromStdString(RegistryFilePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray sound = file.readAll();
  file.close();
  const QByteArray damaged = "\x01\x02 this is no registry file {{{\n";
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(damaged);
  file.close();

  // Reading falls back to the default, whereas saving raises an error that names the file.
  EXPECT_EQ(GetSetting("App", "S", "kept", "default"), "default");
  try {
    SaveSetting("App", "S", "new", "value");
    ADD_FAILURE() << "saving into a damaged store must fail";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), 5);
    EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos) << error.what();
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged) << "the damaged file is left for the user to look at";
  file.close();

  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(sound);
  file.close();
  // The value reads again without a restart, so the damaged state must not stick once the file is
  // whole.
  EXPECT_EQ(GetSetting("App", "S", "kept"), "yes");
}

}  // namespace
}  // namespace forms
