// The registry file: keys and values, the file shared between processes, damage, location.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "tests/platform/test_env.h"

namespace {

using platform_test::ExitCodeOf;
using platform_test::FreshRegistry;
using platform_test::ReadFile;
using platform_test::Spawn;
using platform_test::WriteFile;
using rovovez::test::ScopedEnv;

// Each test gets a new fixture and with it an empty scratch folder, and the environment points the
// registry there before the test body runs. The tests call the registry functions in this process
// and, where the file itself matters, also look from a forked child or read, damage and replace
// the file directly. A child inherits the environment, so it works on the same file as its parent.
class Registry : public ::testing::Test {
protected:
    // Sets the variables and the folder but creates no registry file; the first successful write
    // does that.
    FreshRegistry registry_;
};

TEST_F(Registry, ValuesRoundTripThroughTheFile) {
    // Holds characters with a meaning in the file's own syntax, the quote and the backslash, and a
    // newline that would end the value's line if it were stored raw. The last two bytes are one
    // non-ASCII UTF-8 character.
    const std::string awkward = "quote \" backslash \\ tab \t newline \n end \xC3\xA9";
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Rovovez\\Options", "Show Tips at Startup", "1"),
              ERROR_SUCCESS);
    // The empty name is a value in its own right, the key's default value, and must not be
    // mistaken for a missing name.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Rovovez\\Options", "", awkward), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(HKEY_CLASSES_ROOT, "CLSID\\{X}", "Flags", 0xDEADBEEF), ERROR_SUCCESS);
    // Starts with a zero byte, so code that treated the data as a C string would store nothing of
    // it.
    const BYTE blob[] = {0, 1, 2, 255};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Rovovez", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    RegCloseKey(key);

    // Read back by another process, which only has the file.
    const pid_t child = Spawn(
        [](int) {
            // Repeated here because the lambda must capture nothing: Spawn takes a plain function
            // pointer.
            const std::string expected = "quote \" backslash \\ tab \t newline \n end \xC3\xA9";
            HKEY k = nullptr;
            BYTE data[8];
            DWORD size = sizeof data, type = 0;
            // The names are spelled in another case than they were written in, so lookup has to
            // ignore case. The order of the conditions matters: data[3] is looked at once the size
            // is known to be 4.
            const bool blobOk = RegOpenKeyA(HKEY_CURRENT_USER, "software\\ROVOVEZ", &k) == ERROR_SUCCESS &&
                                RegQueryValueExA(k, "blob", nullptr, &type, data, &size) == ERROR_SUCCESS &&
                                type == REG_BINARY && size == 4 && data[3] == 255;
            RegCloseKey(k);
            const bool ok =
                RegistryGetString(HKEY_CURRENT_USER, "Software\\Rovovez\\Options", "show tips at startup") == "1" &&
                RegistryGetString(HKEY_CURRENT_USER, "Software\\Rovovez\\Options", "") == expected &&
                RegistryGetDword(HKEY_CLASSES_ROOT, "clsid\\{x}", "FLAGS") == 0xDEADBEEFu && blobOk;
            // A failed expectation in the child would not reach the parent's test result, so the
            // verdict travels as the exit code.
            return ok ? 0 : 1;
        },
        0);
    EXPECT_EQ(ExitCodeOf(child), 0);
}

TEST_F(Registry, QuerySizesFollowTheBufferProtocol) {
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "Name", "abcdef"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "K", &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null buffer asks for the type and size alone and counts as success, unlike a buffer that
    // is too small.
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);  // with the NUL
    // Filled beforehand to show whether a refused query writes to the buffer. Four bytes are
    // offered and seven needed, so the call fails and reports 7 in size.
    char small[4] = "xyz";
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(small, "xyz");  // nothing copied
    char fits[7];
    // The size is both input and output, so it is set again before each query that passes a
    // buffer. Seven is the exact fit.
    size = sizeof fits;
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(fits), &size), ERROR_SUCCESS);
    EXPECT_STREQ(fits, "abcdef");
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The variable is a full DWORD, but the call passes a length of 2: the refusal is for the
    // length, not for the number.
    const DWORD three = 3;
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 2),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationIgnoresCaseAndKeepsTheNamesCase) {
    // Created out of order and in mixed case. A plain byte comparison would give Alpha, GAMMA,
    // beta, as capitals come before small letters in ASCII; the order expected below ignores case.
    for (const char* name : {"beta", "Alpha", "GAMMA"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (std::string("Root\\") + name).c_str(), &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY again = nullptr;
    // Opening the key under another spelling must neither add a fourth entry nor rename the first;
    // the enumeration still gives "Alpha".
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "ROOT\\ALPHA", &again), ERROR_SUCCESS);  // the same key
    RegCloseKey(again);
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Root", &root), ERROR_SUCCESS);
    char name[16];
    std::string names;
    for (DWORD i = 0; RegEnumKeyA(root, i, name, sizeof name) == ERROR_SUCCESS; ++i) names += std::string(name) + ",";
    EXPECT_EQ(names, "Alpha,beta,GAMMA,");
    // "Alpha" needs six bytes with its NUL, and three are offered.
    EXPECT_EQ(RegEnumKeyA(root, 0, name, 3), ERROR_MORE_DATA);

    // Written before "A", so finding "A" at index 0 shows that values come in name order and not
    // in the order of writing.
    RegistrySetDword(HKEY_CLASSES_ROOT, "Root", "b", 2);
    RegistrySetString(HKEY_CLASSES_ROOT, "Root", "A", "1");
    char valueName[8];
    DWORD nameSize = sizeof valueName, type = 0;
    ASSERT_EQ(RegEnumValueA(root, 0, valueName, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(valueName, "A");
    EXPECT_EQ(type, REG_SZ);
    // The previous call may have changed the size, which is also its output. Index 2 is one past
    // the two values.
    nameSize = sizeof valueName;
    EXPECT_EQ(RegEnumValueA(root, 2, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(root);
}

TEST_F(Registry, DeletingKeysAndValues) {
    // One write creates the whole path, A, A\B and A\B\C, which the refusal to delete A\B depends
    // on.
    RegistrySetString(HKEY_CLASSES_ROOT, "A\\B\\C", "v", "x");
    RegistrySetString(HKEY_CLASSES_ROOT, "A", "keep", "y");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "A\\B"), ERROR_ACCESS_DENIED);  // it has a subkey
    HKEY c = nullptr;
    // Kept open while the tree above it is deleted, to serve as the stale handle further down.
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "A\\B\\C", &c), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(c, "v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(c, "v"), ERROR_FILE_NOT_FOUND);
    // Removes B and C together, where the plain delete was refused, and leaves the parent's own
    // value alone.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "a\\b"), ERROR_SUCCESS);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "A\\B"));
    EXPECT_EQ(RegistryGetString(HKEY_CLASSES_ROOT, "A", "keep"), "y");
    // A handle whose key went away answers so, and cannot bring it back.
    EXPECT_EQ(RegSetValueExA(c, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("z"), 2), ERROR_KEY_DELETED);
    // Creating a subkey would normally create missing parents too, so through a stale handle it
    // could revive the deleted path.
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyA(c, "D", &below), ERROR_KEY_DELETED);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "A\\B"));
    // The handle outlives its key and must still be closed once; a second close finds no such
    // handle.
    EXPECT_EQ(RegCloseKey(c), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(c), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "A\\Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesThatCannotBeStoredAreRefused) {
    HKEY key = nullptr;
    // A key or value name has to fit on one line of the file. Value data may hold a newline, as
    // the round trip test shows, but a name may not.
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Bad\nName", &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistrySetString(HKEY_CLASSES_ROOT, "K", "line\nbreak", "x"), ERROR_INVALID_PARAMETER);
    // This number is neither a predefined root nor a handle that an open call returned.
    EXPECT_EQ(RegOpenKeyA(reinterpret_cast<HKEY>(0x1234), "K", &key), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(registry_.file()));  // nothing was written
}

TEST_F(Registry, WritesReplaceTheFileWholeAndPrivately) {
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "a", "1"), ERROR_SUCCESS);
    struct stat first {};
    ASSERT_EQ(::stat(registry_.file().c_str(), &first), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "b", "2"), ERROR_SUCCESS);
    struct stat second {};
    ASSERT_EQ(::stat(registry_.file().c_str(), &second), 0);
    // The new file is made while the old one still exists, so the two cannot share an inode
    // number. That holds for one write; after a second, the first number may be in use again.
    EXPECT_NE(first.st_ino, second.st_ino);  // a new file renamed into place, not rewritten in place
    // A temporary file that was not renamed or removed would show up here. The lock file may stay.
    for (const auto& entry : std::filesystem::directory_iterator(registry_.folder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "registry.txt" || name == "registry.txt.lock") << "left behind: " << name;
    }
}

TEST_F(Registry, ReadersNeverSeeAHalfWrittenFile) {
    // The value the parent reads. The writer changes the subkeys K\0 to K\6 and not this value, so
    // a read that finds nothing means a bad view of the file.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "0"), ERROR_SUCCESS);
    const pid_t writer = Spawn(
        [](int) {
            // Large values make each write long enough to be caught halfway. Cycling through seven
            // keys keeps the file at roughly 140,000 characters of text instead of letting it grow
            // for 150 rounds.
            const std::string big(20000, 'x');
            for (int i = 0; i < 150; ++i)
                if (RegistrySetString(HKEY_CURRENT_USER, "K\\" + std::to_string(i % 7), "v", big + std::to_string(i)) !=
                    ERROR_SUCCESS)
                    return 1;
            return 0;
        },
        0);
    // Reading goes on for as long as the writer lives, so that every one of its writes falls among reads.
    int failures = 0;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. The call that ends the loop also
    // collects the child and fills in status, so ExitCodeOf could not be used afterwards.
    while (::waitpid(writer, &status, WNOHANG) == 0)
        if (!RegistryGetString(HKEY_CURRENT_USER, "K", "v")) ++failures;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(failures, 0) << RegistryLastProblem();
}

TEST_F(Registry, ConcurrentWritersInTwoProcessesLoseNothing) {
    constexpr int kEach = 60;
    // kEach is a constant expression, so the lambda can use it without a capture and still convert
    // to the function pointer Spawn needs.
    auto writer = [](int tag) {
        // Both writers add names of their own, such as "1_0" and "2_0", to the same key. If two
        // processes read the file, each added a value and each wrote the whole back, one addition
        // would vanish.
        for (int i = 0; i < kEach; ++i)
            if (RegistrySetDword(HKEY_CURRENT_USER, "Shared", std::to_string(tag) + "_" + std::to_string(i),
                                 static_cast<DWORD>(i)) != ERROR_SUCCESS)
                return 1;
        return 0;
    };
    // Both children start before either is waited for; otherwise they would run one after the
    // other.
    const pid_t a = Spawn(writer, 1);
    const pid_t b = Spawn(writer, 2);
    EXPECT_EQ(ExitCodeOf(a), 0);
    EXPECT_EQ(ExitCodeOf(b), 0);
    for (int tag = 1; tag <= 2; ++tag)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(RegistryGetDword(HKEY_CURRENT_USER, "Shared", std::to_string(tag) + "_" + std::to_string(i)),
                      static_cast<DWORD>(i));
}

TEST_F(Registry, ChangesOfAnotherProcessAreSeen) {
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "mine"), ERROR_SUCCESS);
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "mine");  // now cached here
    const pid_t other =
        Spawn([](int) { return RegistrySetString(HKEY_CURRENT_USER, "K", "v", "theirs") == ERROR_SUCCESS ? 0 : 1; }, 0);
    ASSERT_EQ(ExitCodeOf(other), 0);
    // The cached copy must give way to the file. Here the new text is longer than the old, so the
    // file's size differs too; a later test covers a change that leaves the size as it was.
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "theirs");
}

TEST_F(Registry, ATransactionReachesTheFileWholeOrNotAtAll) {
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "before", "1"), ERROR_SUCCESS);
    // The callback's result decides: ERROR_CANCELLED drops the changes and is handed back to the
    // caller. Until then, reads inside the callback see its own writes.
    const LONG refused = RegistryTransact([] {
        RegistrySetString(HKEY_CURRENT_USER, "K", "a", "1");
        EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "a"), "1");  // seen inside
        RegDeleteValueA(HKEY_CURRENT_USER, "before");
        return ERROR_CANCELLED;
    });
    EXPECT_EQ(refused, ERROR_CANCELLED);
    EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "K", "a"));
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "before"), "1");

    // A transaction within a transaction. The inner result is returned as the outer one, so a
    // failure inside would count as a failure of the whole.
    const LONG done = RegistryTransact([] {
        RegistrySetString(HKEY_CURRENT_USER, "K", "a", "1");
        return RegistryTransact([] { return RegistrySetDword(HKEY_CURRENT_USER, "K\\Inner", "b", 2); });
    });
    EXPECT_EQ(done, ERROR_SUCCESS);
    const pid_t reader = Spawn(
        [](int) {
            return RegistryGetString(HKEY_CURRENT_USER, "K", "a") == "1" &&
                           RegistryGetDword(HKEY_CURRENT_USER, "K\\Inner", "b") == 2u
                       ? 0
                       : 1;
        },
        0);
    EXPECT_EQ(ExitCodeOf(reader), 0);
}

TEST_F(Registry, AChangeThatKeepsSizeInodeAndTimeIsStillSeen) {
    // Two writes within one tick of the file clock, the second reusing the inode number: the
    // file's stamp is the same as the one this process cached.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "first"), ERROR_SUCCESS);
    // Reading here fills this process's cache, which the change below must then defeat.
    ASSERT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "first");
    struct stat before {};
    ASSERT_EQ(::stat(registry_.file().c_str(), &before), 0);
    std::string text = ReadFile(registry_.file());
    // Both words have five letters, so the file keeps its size.
    text.replace(text.find("first"), 5, "other");
    {
        // Opened for reading as well as writing, which overwrites the bytes without truncating and
        // keeps the inode; a registry write would bring in a new file. The block closes the stream
        // before the times are put back, since a later flush would move them again.
        std::fstream inPlace(registry_.file(), std::ios::in | std::ios::out | std::ios::binary);
        inPlace.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Access time first, then modification time, as utimensat expects, with their nanoseconds.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, registry_.file().c_str(), times, 0), 0);
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "other");
}

// One damaged file. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores; the content is a std::string because it may hold zero bytes.
struct Damage {
    const char* name;
    std::string content;
};

// Test lists show a case by its name rather than the bytes of its pointers.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

// Inherits the fixture, so every damaged file is tried in a fresh folder.
class DamagedRegistry : public Registry, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedRegistry, IsReportedAndLeftAlone) {
    const std::string damaged = GetParam().content;
    WriteFile(registry_.file(), damaged);
    HKEY key = nullptr;
    // The whole file is refused, even where the key being opened stands on a sound line before the
    // damage, as in "cut_short".
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_CORRUPT);
    EXPECT_NE(RegistryLastProblem().find("damaged"), std::string::npos) << RegistryLastProblem();
    EXPECT_NE(RegistryLastProblem().find(registry_.file()), std::string::npos);
    // A write replaces the whole file, so accepting it would discard whatever could not be read.
    EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software", "v", "x"), ERROR_REGISTRY_CORRUPT);
    EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "Software", "v"));
    EXPECT_EQ(ReadFile(registry_.file()), damaged);  // never reset or rewritten
}

// "cut_short" lacks both the closing quote and the line end, while "bad_value" lacks just the
// quote. The binary case gives its length because its content would otherwise stop at the first
// zero byte, after the 19 bytes of the first line; the 24 bytes are that line, four more and the
// literal's own terminating NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRegistry,
    ::testing::Values(Damage{"not_a_registry", "hello world\n"},
                      Damage{"cut_short", "Rovovez registry 1\n[HKEY_CURRENT_USER\\Software]\n\"v\"=sz:\"trunc"},
                      Damage{"bad_value", "Rovovez registry 1\n[HKEY_CURRENT_USER\\Software]\n\"v\"=sz:\"open\n"},
                      Damage{"bad_dword", "Rovovez registry 1\n[HKEY_CURRENT_USER\\S]\n\"v\"=dword:12\n"},
                      Damage{"unknown_root", "Rovovez registry 1\n[HKEY_LOCAL_MACHINE\\S]\n"},
                      Damage{"value_before_key", "Rovovez registry 1\n\"v\"=sz:\"x\"\n"},
                      Damage{"binary_garbage", std::string("Rovovez registry 1\n\0\xFF\x01\n", 24)}),
    [](const auto& info) { return std::string(info.param.name); });

// A registry file written by hand, in parts: a byte of a quoted text may be anything and the file stays
// sound; every other byte holds the file's structure.
struct FilePart {
    std::string_view text;
    bool quotedText;
};
constexpr FilePart kSoundFile[] = {
    {"Rovovez registry 1\n[HKEY_CLASSES_ROOT\\CLSID\\{X}]\n\"", false},
    {"Blob", true},
    {"\"=hex(3):01,02,03\n[HKEY_CURRENT_USER\\Software\\Rovovez]\n\"", false},
    {"Number", true},
    {"\"=dword:00000007\n\"", false},
    {"Text", true},
    {"\"=sz:\"", false},
    {"a ", true},
    {"\\\"", false},
    {"quoted", true},
    {"\\\"", false},
    {" ", true},
    {"\\\\", false},
    {" value", true},
    {"\"\n", false},
};

TEST_F(Registry, EveryCutOrCorruptionOfAFileIsReadSafely) {
    std::string sound;
    // Runs parallel to the text, with one flag for each byte, so an offset in the file is also an
    // index here.
    std::vector<bool> inQuotedText;
    for (const FilePart& part : kSoundFile) {
        sound += part.text;
        inQuotedText.insert(inQuotedText.end(), part.text.size(), part.quotedText);
    }
    const std::string softwareKey = "[HKEY_CURRENT_USER\\Software\\Rovovez]\n";
    // The offset just after the key's line, newline included: the shortest cut that still holds
    // the complete line.
    const std::size_t softwareKnown = sound.find(softwareKey) + softwareKey.size();
    HKEY key = nullptr;
    // This form of the file has no end mark: a cut at a line end is a shorter sound file (which holds
    // the key once its line is in), any other cut is reported. The address sanitizer run also checks
    // that no byte past the end is read.
    for (std::size_t length = 1; length < sound.size(); ++length) {
        WriteFile(registry_.file(), sound.substr(0, length));
        // The file lists Software\Rovovez but has no line for Software itself, so a parent has to
        // exist by virtue of its child.
        const LONG status = RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key);
        if (status == ERROR_SUCCESS) RegCloseKey(key);
        // Looks at the last byte kept. A cut at 18 drops the newline of the first line and is
        // corrupt; a cut at 19 keeps it and is a sound file without keys, so the key is not found.
        const LONG expected = sound[length - 1] != '\n' ? ERROR_REGISTRY_CORRUPT
                              : length >= softwareKnown ? ERROR_SUCCESS
                                                        : ERROR_FILE_NOT_FOUND;
        EXPECT_EQ(status, expected) << length;
    }
    // A control character inside a quoted text is read as it stands; anywhere else it breaks the file.
    for (std::size_t at = 0; at < sound.size(); ++at) {
        std::string damaged = sound;
        // Replacing a byte rather than removing one keeps the offsets in step with the flags. In
        // "Blob", for instance, it merely gives the value another name.
        damaged[at] = '\x01';
        WriteFile(registry_.file(), damaged);
        const LONG status = RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Rovovez", &key);
        if (status == ERROR_SUCCESS) RegCloseKey(key);
        EXPECT_EQ(status, inQuotedText[at] ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT) << at;
    }
}

// Does without the fixture, since that sets the very variables under test.
TEST(RegistryLocation, FollowsTheOverrideThenTheConfigFolder) {
    platform_test::TempFolder folder;
    {
        // The folder "elsewhere" does not exist yet, so the write below has to create it along
        // with the file.
        ScopedEnv file("ROVOVEZ_REGISTRY_FILE", folder.path() + "/elsewhere/reg.txt");
        EXPECT_EQ(RegistryFilePath(), folder.path() + "/elsewhere/reg.txt");
        ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_SUCCESS);
        EXPECT_TRUE(std::filesystem::exists(folder.path() + "/elsewhere/reg.txt"));
    }
    ScopedEnv noFile("ROVOVEZ_REGISTRY_FILE", "");
    ScopedEnv config("XDG_CONFIG_HOME", folder.path() + "/config");
    EXPECT_EQ(RegistryFilePath(), folder.path() + "/config/rovovez/registry.txt");
    // The path follows the environment as it stands now, within the same process; a path or cache
    // kept from the first block would still return "1".
    EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "K", "v"));  // another file: empty
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "2"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/config/rovovez/registry.txt"));
    // The last choice is .config under the home folder. Just the path is asked for here, and
    // nothing is written to it.
    ScopedEnv home("HOME", folder.path() + "/home");
    ScopedEnv noConfig("XDG_CONFIG_HOME", "");
    EXPECT_EQ(RegistryFilePath(), folder.path() + "/home/.config/rovovez/registry.txt");
}

}  // namespace
