// Registry scripts and component categories.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/platform/test_env.h"

namespace {

using platform_test::FreshRegistry;

// Run hands this map to the script runner. The first test compares the stored default value of
// InprocServer32 with this very path.
const std::map<std::string, std::string> kModule = {{"MODULE", "/opt/rovovez/libThing.so"}};

// A raw string, so backslashes and quotes reach the parser as written. The quote in the # line has
// no partner, so the parser must drop a comment before it pairs quotes. The fresh line for the
// class key stands before the lines for its subkeys and values, because fresh empties the key and
// would wipe what earlier lines had put there. A path or name with a space is quoted, and %%
// stands for one percent sign.
constexpr const char* kScript = R"(# a comment line, with an "unbalanced quote
key    HKCR\Thing.Class.1 = "Thing Class"
key    HKCR\Thing.Class.1\CLSID = "{11111111-2222-3333-4444-555555555555}"
keep   HKCR\CLSID
fresh  HKCR\CLSID\{11111111-2222-3333-4444-555555555555} = "Thing Class"
fresh  HKCR\CLSID\{11111111-2222-3333-4444-555555555555}\Programmable
key    HKCR\CLSID\{11111111-2222-3333-4444-555555555555}\InprocServer32 = "%MODULE%"
value  HKCR\CLSID\{11111111-2222-3333-4444-555555555555}\InprocServer32 ThreadingModel = "Apartment"
value  HKCR\CLSID\{11111111-2222-3333-4444-555555555555} "Use Count" = dword:0x10
keep   "HKCU\Software\Thing Maker"
value  "HKCU\Software\Thing Maker" Percent = "100%% sure"
)";

// The class key of kScript without its root; tests append subkeys to it. It must change together
// with the script and with the CLSID in the category test.
const std::string kClassKey = "CLSID\\{11111111-2222-3333-4444-555555555555}";

// GoogleTest builds a new fixture object for each test, so each one starts with a FreshRegistry of
// its own and no test may count on keys left by another.
class Registrar : public ::testing::Test {
protected:
    // The same script text serves both directions: true writes what its lines name, false takes it
    // away again. A caller that only needs the status leaves error null.
    HRESULT Run(const std::string& script, bool registering, std::string* error = nullptr) {
        return com::RunRegistryScript(script, registering, kModule, error);
    }
    FreshRegistry registry_;
};

TEST_F(Registrar, RegisterWritesKeysValuesAndTheModulePath) {
    std::string error;
    // An assertion rather than an expectation, as the reads below mean nothing if the script did
    // not run; the parser's message is printed on failure.
    ASSERT_EQ(Run(kScript, true, &error), S_OK) << error;
    // The empty value name asks for the key's default value, which is where the text after = on a
    // key or fresh line goes.
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "Thing.Class.1", ""), "Thing Class");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "Thing.Class.1\\CLSID", ""),
              "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", ""), "/opt/rovovez/libThing.so");
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    // The script writes dword:0x10, which is read as hexadecimal: 1 * 16 + 0 = 16.
    EXPECT_EQ(RegistryGetDword(HKEY_CLASSES_ROOT, kClassKey, "Use Count"), 16u);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Programmable"));
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "Software\\Thing Maker", "Percent"), "100% sure");
}

TEST_F(Registrar, FreshKeysLoseWhatWasThereBefore) {
    // Leftovers are planted before the script runs: a subkey and a value under the key the script
    // marks fresh, and one value under a key it marks only key. The first two must vanish and the
    // third must survive.
    RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\LocalServer32", "", "/old/server");
    RegistrySetString(HKEY_CLASSES_ROOT, kClassKey, "Stale", "x");
    RegistrySetString(HKEY_CLASSES_ROOT, "Thing.Class.1", "Other", "kept");
    ASSERT_EQ(Run(kScript, true), S_OK);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\LocalServer32"));
    EXPECT_FALSE(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey, "Stale"));
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "Thing.Class.1", "Other"), "kept");  // plain keys are added to
    ASSERT_EQ(Run(kScript, true), S_OK);                                                // registering twice is harmless
    // The second run empties the class key once more, so its default value is there only because
    // the same fresh line writes it again after emptying.
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, kClassKey, ""), "Thing Class");
}

TEST_F(Registrar, UnregisterRemovesItsKeysAndKeepsTheRest) {
    // Both are things the script never names, placed next to or inside keys it marks keep: a
    // sibling class under CLSID and a foreign value in the Thing Maker key.
    RegistrySetString(HKEY_CLASSES_ROOT, "CLSID\\{99999999-2222-3333-4444-555555555555}", "", "Another class");
    RegistrySetString(HKEY_CURRENT_USER, "Software\\Thing Maker", "Mine", "stays");
    ASSERT_EQ(Run(kScript, true), S_OK);
    ASSERT_EQ(Run(kScript, false), S_OK);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Thing.Class.1"));
    // This key still had subkeys, Programmable and InprocServer32, so removal has to take the
    // whole branch and not just an empty key.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));  // never removed
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "CLSID\\{99999999-2222-3333-4444-555555555555}", ""),
              "Another class");
    // Keep protects the key itself, not the values the script put there: Percent has its own value
    // line and goes, while Mine does not and stays.
    EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "Software\\Thing Maker", "Percent"));
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "Software\\Thing Maker", "Mine"), "stays");
    EXPECT_EQ(Run(kScript, false), S_OK);  // nothing left to remove is no failure
}

TEST_F(Registrar, ReplacedTextIsNotReadAsScript) {
    const std::map<std::string, std::string> tricky = {{"MODULE", "/odd \"path\" %MODULE% \\ here"}};
    ASSERT_EQ(com::RunRegistryScript("key HKCR\\T\\InprocServer32 = \"%MODULE%\"\n", true, tricky), S_OK);
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "T\\InprocServer32", ""), "/odd \"path\" %MODULE% \\ here");
}

// One refused script: name becomes part of the test's name, script is appended after a sound first
// line, and where is a piece of text the error message must contain.
struct BadScript {
    const char* name;
    const char* script;
    const char* where;
};

// Test lists show a case by its name rather than the bytes of its pointers.
void PrintTo(const BadScript& s, std::ostream* out) { *out << s.name; }

class MalformedScript : public Registrar, public ::testing::WithParamInterface<BadScript> {};

// The sound first line would create First if statements were carried out as they are read. Neither
// that key nor even the registry file may exist afterwards, so the whole script has to be checked
// before the first write, not undone after it.
TEST_P(MalformedScript, IsRefusedBeforeAnythingIsWritten) {
    std::string error;
    EXPECT_EQ(Run(std::string("key HKCR\\First = \"written only if the script is sound\"\n") + GetParam().script, true,
                  &error),
              E_INVALIDARG);
    EXPECT_NE(error.find(GetParam().where), std::string::npos) << error;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "First"));
    EXPECT_FALSE(std::filesystem::exists(registry_.file()));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MalformedScript,
    ::testing::Values(BadScript{"unknown_verb", "make HKCR\\X\n", "line 2: unknown statement"},
                      BadScript{"unknown_root", "key HKLM\\X\n", "line 2"},
                      BadScript{"root_alone", "fresh HKCR\n", "line 2"},
                      BadScript{"empty_key_name", "key HKCR\\A\\\\B\n", "line 2: empty key name"},
                      BadScript{"unterminated_text", "key HKCR\\X = \"open\n", "line 2: unterminated"},
                      BadScript{"bad_dword", "value HKCR\\X N = dword:12z\n", "line 2"},
                      BadScript{"value_without_data", "value HKCR\\X N\n", "line 2"},
                      BadScript{"unknown_variable", "key HKCR\\X = \"%NOPE%\"\n", "unknown variable %NOPE%"},
                      BadScript{"lone_percent", "key HKCR\\X = \"50%\"\n", "line 2"},
                      BadScript{"kept_inside_removed", "key HKCR\\A\nkeep HKCR\\A\\B\n", "kept key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registrar, AWriteRefusedPartWayLeavesNothingWritten) {
    std::string error;
    // The second line parses, but its key name holds the byte 1 (the escape ends at N, which is no
    // hex digit). The refusal therefore comes from the write, with REGDB_E_WRITEREGDB instead of
    // E_INVALIDARG, and First must still be absent: a script takes effect as a whole or not at
    // all.
    EXPECT_EQ(Run("key HKCR\\First = \"x\"\nkey \"HKCR\\Bad\x01Name\"\n", true, &error), REGDB_E_WRITEREGDB);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "First"));
}

TEST_F(Registrar, ADamagedRegistryFailsTheRegistration) {
    rovovez::test::ScopedEnv damaged("ROVOVEZ_REGISTRY_FILE", registry_.folder() + "/damaged.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script runner reads it.
    std::ofstream(registry_.folder() + "/damaged.txt") << "not a registry\n";
    std::string error;
    EXPECT_EQ(Run(kScript, true, &error), REGDB_E_WRITEREGDB);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST_F(Registrar, CategoriesAreRegisteredPerClass) {
    constexpr CATID cameras = GuidFromString("{6E3C3998-E40E-427B-830D-7B3EEEDC0171}");
    constexpr CATID other = GuidFromString("{6E3C3998-E40E-427B-830D-7B3EEEDC0172}");
    // The same class id as in kClassKey, which lets the checks below look for this class's subkeys
    // through that constant.
    constexpr CLSID thing = GuidFromString("{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(com::RegisterCategory(cameras, "Camera sources"), S_OK);
    EXPECT_EQ(
        RegistryGetString(HKEY_CLASSES_ROOT, "Component Categories\\{6E3C3998-E40E-427B-830D-7B3EEEDC0171}", "409"),
        "Camera sources");
    const CATID both[] = {cameras, other};
    ASSERT_EQ(com::RegisterImplementedCategories(thing, both), S_OK);
    EXPECT_TRUE(com::IsCategoryImplemented(thing, cameras));
    EXPECT_TRUE(com::IsCategoryImplemented(thing, other));
    // Only one of the two categories is withdrawn first. The Implemented Categories key still
    // holds the other one, so it has to remain.
    const CATID one[] = {cameras};
    ASSERT_EQ(com::UnregisterImplementedCategories(thing, one), S_OK);
    EXPECT_FALSE(com::IsCategoryImplemented(thing, cameras));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Implemented Categories"));
    // With the last category gone the emptied Implemented Categories key must go too. The
    // category's own entry under Component Categories stays, because it does not belong to the
    // class.
    const CATID rest[] = {other};
    ASSERT_EQ(com::UnregisterImplementedCategories(thing, rest), S_OK);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Implemented Categories"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Component Categories\\{6E3C3998-E40E-427B-830D-7B3EEEDC0171}"));
}

}  // namespace
