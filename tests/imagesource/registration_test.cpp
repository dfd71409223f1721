// Self-registration through regsvr, class creation by ProgID and CLSID, and unloading.
#include <optional>

#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/imagesource/orvisca_fixture.h"

namespace {

using namespace orvisca_test;

const std::string kClassKey = "CLSID\\{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}";

struct Entry {
    std::string key;
    std::string name;  // "" for the default value
    std::string value; // "%MODULE%" for the module's path
};

std::vector<Entry> ScriptEntries()
{
    return {
        {"Orvisca.KRImgSource_HTTP.1", "", "KRImgSource_HTTP Class"},
        {"Orvisca.KRImgSource_HTTP.1\\CLSID", "", "{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}"},
        {"Orvisca.KRImgSource_HTTP", "", "KRImgSource_HTTP Class"},
        {"Orvisca.KRImgSource_HTTP\\CLSID", "", "{89E87BD3-9956-4B05-BBB7-D81F986DAEC9}"},
        {"Orvisca.KRImgSource_HTTP\\CurVer", "", "Orvisca.KRImgSource_HTTP.1"},
        {kClassKey, "", "KRImgSource_HTTP Class"},
        {kClassKey + "\\ProgID", "", "Orvisca.KRImgSource_HTTP.1"},
        {kClassKey + "\\VersionIndependentProgID", "", "Orvisca.KRImgSource_HTTP"},
        {kClassKey + "\\InprocServer32", "", "%MODULE%"},
        {kClassKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kClassKey + "\\TypeLib", "", "{B0743756-5E0A-49BE-9979-6D77360024EE}"},
    };
}

TEST(RegistrationTest, WritesEveryKeyOfTheScriptTheTypeLibraryAndTheCategory)
{
    for (const Entry& e : ScriptEntries()) {
        const std::optional<std::string> value = RegistryGetString(HKEY_CLASSES_ROOT, e.key, e.name);
        ASSERT_TRUE(value.has_value()) << e.key << " " << e.name;
        if (e.value == "%MODULE%")
            EXPECT_TRUE(value->ends_with("/libOrvisca.so")) << *value;
        else
            EXPECT_EQ(*value, e.value) << e.key;
    }
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Programmable"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{B0743756-5E0A-49BE-9979-6D77360024EE}\\1.0"));
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "TypeLib\\{B0743756-5E0A-49BE-9979-6D77360024EE}\\1.0", ""),
              "Orvisca 1.0 Type Library");
    EXPECT_TRUE(com::IsCategoryImplemented(CLSID_KRImgSource_HTTP, CATID_KRImgSource));

    CLSID byProgId{};
    Bstr progId("Orvisca.KRImgSource_HTTP");
    ASSERT_EQ(CLSIDFromProgID(progId.value, &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_KRImgSource_HTTP);
}

TEST(RegistrationTest, RegisteringAgainRewritesTheClassKey)
{
    RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\Stale", "", "left over");
    RegistrySetString(HKEY_CLASSES_ROOT, kClassKey + "\\Programmable\\Stale", "", "left over");
    ASSERT_EQ(RunRegsvr(false), 0);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Stale"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Programmable\\Stale"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32"));
}

TEST(RegistrationTest, UnregisteringRemovesEveryKeyButTheClsidRoot)
{
    RegistrySetString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", "", "another class");
    ASSERT_EQ(RunRegsvr(true), 0);
    for (const Entry& e : ScriptEntries()) EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, e.key)) << e.key;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{B0743756-5E0A-49BE-9979-6D77360024EE}"));
    EXPECT_FALSE(com::IsCategoryImplemented(CLSID_KRImgSource_HTTP, CATID_KRImgSource));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}"));

    Ref<IKRImgSource_HTTP> source;
    EXPECT_EQ(CoCreateInstance(CLSID_KRImgSource_HTTP, nullptr, CLSCTX_INPROC_SERVER, IID_IKRImgSource_HTTP, source.out()),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(RunRegsvr(false), 0);
    EXPECT_TRUE(CreateSource());
}

// The module's resources: its name, and the type library a client without headers reads.
TEST(RegistrationTest, TheModuleCarriesItsNameAndTypeLibrary)
{
    Ref<IKRImgSource_HTTP> source = CreateSource(); // loads the module
    ASSERT_TRUE(source);
    HMODULE module = GetModuleHandleA("Orvisca.dll");
    ASSERT_NE(module, nullptr);
    char name[32] = {};
    EXPECT_EQ(LoadStringA(module, 100, name, sizeof name), 7);
    EXPECT_STREQ(name, "Orvisca");

    com::TypeLibraryDescription library;
    ASSERT_EQ(com::LoadTypeLibraryFromModule(module, library), S_OK);
    EXPECT_EQ(library.libid, LIBID_ORVISCALib);
    EXPECT_EQ(library.name, "ORVISCALib");
    EXPECT_EQ(library.help, "Orvisca 1.0 Type Library");
    ASSERT_EQ(library.classes.size(), 1u);
    EXPECT_EQ(library.classes[0].clsid, CLSID_KRImgSource_HTTP);
    EXPECT_EQ(library.classes[0].help, "KRImgSource_HTTP Class");
    const com::InterfaceDescription* described = library.FindInterface(IID_IKRImgSource_HTTP);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->help, "IKRImgSource_HTTP Interface");
    ASSERT_EQ(described->members.size(), 18u);

    struct Member {
        const char* name;
        DISPID id;
        com::MemberKind kind;
        std::size_t params;
    };
    using K = com::MemberKind;
    const Member expected[] = {
        {"Initialise", 1, K::Method, 0},          {"RegisterFeed", 2, K::Method, 1},
        {"UnregisterFeed", 3, K::Method, 0},      {"Image", 4, K::PropertyGet, 1},
        {"ImageFormat", 5, K::PropertyGet, 1},    {"SourceDescription", 6, K::PropertyGet, 1},
        {"SourceName", 7, K::PropertyGet, 1},     {"StatusCode", 8, K::PropertyGet, 1},
        {"StatusText", 9, K::PropertyGet, 1},     {"UUID", 10, K::PropertyGet, 1},
        {"ParamCount", 11, K::PropertyGet, 1},    {"ParamType", 12, K::PropertyGet, 2},
        {"ParamName", 13, K::PropertyGet, 2},     {"ParamHelp", 14, K::PropertyGet, 2},
        {"ParamValues", 15, K::PropertyGet, 2},   {"ParamValue", 16, K::PropertyGet, 2},
        {"ParamValue", 16, K::PropertyPut, 2},    {"DumpData", 17, K::Method, 1},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const com::MemberDescription& member = described->members[i];
        EXPECT_EQ(member.name, expected[i].name) << i;
        EXPECT_EQ(member.dispid, expected[i].id) << member.name;
        EXPECT_EQ(member.kind, expected[i].kind) << member.name;
        EXPECT_EQ(member.params.size(), expected[i].params) << member.name;
        const bool property = member.kind != K::Method;
        EXPECT_EQ(member.help, std::string(property ? "property " : "method ") + expected[i].name);
    }
}

TEST(RegistrationTest, TheModuleMayUnloadOnlyWithoutLiveObjectsOrLocks)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    HMODULE module = GetModuleHandleA("Orvisca.dll");
    ASSERT_NE(module, nullptr);
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(canUnloadNow, nullptr);
    ASSERT_NE(getClassObject, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    source.Reset();
    EXPECT_EQ(canUnloadNow(), S_OK);

    Ref<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_KRImgSource_HTTP, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(getClassObject(CLSID_KRImgSource_HTTP, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    Ref<IUnknown> made;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IKRImgSource, made.out()), S_OK);
    factory.Reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    made.Reset();
    EXPECT_EQ(canUnloadNow(), S_OK);

    Ref<IClassFactory> none;
    EXPECT_EQ(getClassObject(IID_IKRImgSource, IID_IClassFactory, none.out()), CLASS_E_CLASSNOTAVAILABLE);
}

} // namespace
