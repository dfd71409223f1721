// The registry file under hostile conditions: cut short, deep or long names, files and folders
// that others could change, prepared and left-over temporary files, a lock kept, no home.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/registry/tree.h"
#include "tests/platform/test_env.h"

namespace {

using platform_test::ExitCodeOf;
using platform_test::FreshRegistry;
using platform_test::ReadFile;
using platform_test::Spawn;
using platform_test::WriteFile;
using rovovez::test::ScopedEnv;

class RegistryFile : public ::testing::Test {
protected:
    FreshRegistry registry_;
};

TEST_F(RegistryFile, EveryCutOfAWrittenFileIsReportedAsDamage) {
    // The sample covers a text with quotes and a line break, a default value, a number and binary
    // data, under both roots, so that the cuts below fall inside each of these kinds of entry.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Rovovez", "Text", "a \"quoted\"\n value"), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Rovovez\\Options", "", "default"), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(HKEY_CLASSES_ROOT, "CLSID\\{X}", "Number", 7), ERROR_SUCCESS);
    const BYTE blob[] = {1, 2, 3};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string whole = ReadFile(registry_.file());
    // Length 0 is a file emptied; every other cut ends somewhere in a line or at one's end.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // The loop stops one byte short of the whole file, so even a file that lacks only its last
        // character must count as damaged.
        const std::string cut = whole.substr(0, length);
        WriteFile(registry_.file(), cut);
        EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_CORRUPT) << length;
        EXPECT_NE(RegistryLastProblem().find("damaged"), std::string::npos) << length << ": " << RegistryLastProblem();
        // A write has to load the existing file first. If it took a damaged one for empty, it
        // would replace whatever could still be rescued with just the new value.
        EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software", "v", "x"), ERROR_REGISTRY_CORRUPT) << length;
        EXPECT_EQ(ReadFile(registry_.file()), cut) << length;  // and the loss is not made permanent
    }
    // The counter-check: the uncut text is accepted again, so the refusals above came from the
    // cuts and not from the contents.
    WriteFile(registry_.file(), whole);
    EXPECT_EQ(RegistryGetDword(HKEY_CLASSES_ROOT, "CLSID\\{X}", "Number"), 7u);
}

// A key name longer than new ones may be, as the first form's writer let through.
const std::string kLongName(300, 'n');

TEST_F(RegistryFile, AFileOfTheFirstFormIsReadAndUpgradedByTheNextWrite) {
    // This form has a 1 in its header and no closing end line, so a reader must not demand that
    // line here. The 300-byte key name exceeds the 255 bytes allowed for new keys, yet it must
    // load.
    const std::string firstForm =
        "Rovovez registry 1\n[HKEY_CLASSES_ROOT]\n[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\Software]\n"
        "\"Kept\"=sz:\"old\"\n[HKEY_CURRENT_USER\\Software\\" +
        kLongName + "]\n\"Long\"=dword:00000009\n";
    WriteFile(registry_.file(), firstForm);
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "Software", "Kept"), "old") << RegistryLastProblem();
    EXPECT_EQ(RegistryGetDword(HKEY_CURRENT_USER, "Software\\" + kLongName, "Long"), 9u);
    // Adding one value rewrites the whole file in the second form. The old value and the overlong
    // name have to be carried over, as the length limit applies to names being created and not to
    // those already stored.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software", "Added", "new"), ERROR_SUCCESS);
    const std::string upgraded = ReadFile(registry_.file());
    EXPECT_TRUE(upgraded.starts_with("Rovovez registry 2\n")) << upgraded;
    EXPECT_TRUE(upgraded.ends_with("\nend\n")) << upgraded;
    // A separate process reads the result, to show that the upgraded file serves another program
    // and not just its writer.
    const pid_t reader = Spawn(
        [](int) {
            return RegistryGetString(HKEY_CURRENT_USER, "Software", "Kept") == "old" &&
                           RegistryGetString(HKEY_CURRENT_USER, "Software", "Added") == "new" &&
                           RegistryGetDword(HKEY_CURRENT_USER, "Software\\" + kLongName, "Long") == 9u
                       ? 0
                       : 1;
        },
        0);
    EXPECT_EQ(ExitCodeOf(reader), 0);
}

// Joins depth keys named k, so KeyPath(3) gives k\k\k. The loop starts at 1 because the first k is
// already in place; a depth of 0 would also give a single k.
std::string KeyPath(std::size_t depth) {
    std::string path = "k";
    for (std::size_t i = 1; i < depth; ++i) path += "\\k";
    return path;
}

TEST_F(RegistryFile, NamesAndDepthAreBounded) {
    // The order of the cases matters: the third opens the 512-level key that the first one
    // created. Depth is counted from below the root, and each limit is tried at its last allowed
    // value and one past it.
    const struct {
        const char* name;
        std::function<LONG()> call;
        LONG expected;
    } cases[] = {
        {"a key 512 levels deep",
         [] {
             HKEY key = nullptr;
             const LONG status = RegCreateKeyA(HKEY_CURRENT_USER, KeyPath(512).c_str(), &key);
             RegCloseKey(key);
             return status;
         },
         ERROR_SUCCESS},
        {"a key 513 levels deep",
         [] {
             HKEY key = nullptr;
             // Made under the other root than the first case, so that the check after the loop for
             // a leftover k there can only find what this refused call, or the refused value
             // below, created.
             return RegCreateKeyA(HKEY_CLASSES_ROOT, KeyPath(513).c_str(), &key);
         },
         ERROR_INVALID_PARAMETER},
        {"a key below one 512 levels deep",
         [] {
             HKEY deepest = nullptr, below = nullptr;
             // Success is returned on purpose when the deep key cannot be opened: the case expects
             // ERROR_INVALID_PARAMETER, so a missing parent shows up as a failure instead of
             // passing unnoticed.
             if (RegOpenKeyA(HKEY_CURRENT_USER, KeyPath(512).c_str(), &deepest) != ERROR_SUCCESS) return ERROR_SUCCESS;
             // The relative path is only one level long. The refusal needs the depth of the open
             // key to be added: 512 + 1 = 513.
             const LONG status = RegCreateKeyA(deepest, "k", &below);
             RegCloseKey(deepest);
             return status;
         },
         ERROR_INVALID_PARAMETER},
        {"a value 513 levels deep", [] { return RegistrySetString(HKEY_CLASSES_ROOT, KeyPath(513), "v", "x"); },
         ERROR_INVALID_PARAMETER},
        {"a key name of 255 bytes",
         [] { return RegistrySetString(HKEY_CLASSES_ROOT, std::string(255, 'n'), "v", "x"); }, ERROR_SUCCESS},
        {"a key name of 256 bytes",
         [] { return RegistrySetString(HKEY_CLASSES_ROOT, "A\\" + std::string(256, 'n'), "v", "x"); },
         ERROR_INVALID_PARAMETER},
        {"a value name of 16383 bytes",
         [] { return RegistrySetString(HKEY_CLASSES_ROOT, "V", std::string(16383, 'v'), "x"); }, ERROR_SUCCESS},
        {"a value name of 16384 bytes",
         [] {
             const std::string name(16384, 'v');
             const BYTE data[] = {'x', 0};
             return RegSetValueExA(HKEY_CLASSES_ROOT, name.c_str(), 0, REG_SZ, data, sizeof data);
         },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // A is a valid name and came before the overlong one in its path. Its absence shows that the
    // full path is checked before any part of it is created.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "A"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "k"));

    // A file with a deeper key is damage: no write makes one now, and the sole way an older one
    // could is by the deep nesting these bounds are there to stop.
    WriteFile(registry_.file(), "Rovovez registry 2\n[HKEY_CURRENT_USER\\" + KeyPath(513) + "]\nend\n");
    // The file just written replaced the one in which the first case had created k, so this now
    // tests the 513-level file: the reader rejects it as a whole and does not keep the upper
    // levels.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "k"));
    EXPECT_NE(RegistryLastProblem().find("deeper"), std::string::npos) << RegistryLastProblem();
}

TEST(RegistryTree, ADeepTreeIsCopiedComparedAndDestroyedWithoutRecursion) {
    // Far deeper than the stack could follow one call per level, as a damaged or hostile file
    // read by an older version could have made it.
    constexpr std::size_t kDepth = 200000;
    registry::Tree tree;
    registry::Key* key = &tree.currentUser;
    // Each step creates the missing subkey and moves the pointer into it, which leaves a single
    // chain of 200000 keys.
    for (std::size_t i = 0; i < kDepth; ++i) key = &key->subkeys["k"];
    // The value sits in the last key, so the comparison below has to walk the whole chain to see
    // it.
    key->values["v"] = registry::Value{REG_SZ, {'x'}};
    registry::Tree copy = tree;
    EXPECT_TRUE(copy == tree);
    registry::Key* deepest = registry::FindKey(copy.currentUser, std::vector<std::string>(kDepth, "k"));
    ASSERT_NE(deepest, nullptr);
    // Changing one byte at the bottom of the copy must make the trees differ. That fails if the
    // copy shares keys with the original or if the comparison stops early.
    deepest->values["v"].data[0] = 'y';
    EXPECT_FALSE(copy == tree);
    // Assigning an empty tree destroys the copy's long chain at this point; the original's is
    // destroyed when the test returns.
    copy = registry::Tree{};
    EXPECT_TRUE(copy.currentUser.subkeys.empty());
}

TEST_F(RegistryFile, APreparedTemporaryNameIsNeverFollowed) {
    // Whoever foresees the temporary file's name links it to a file the write would overwrite.
    const std::string victim = registry_.folder() + "/precious.txt";
    WriteFile(victim, "precious\n");
    // The process id is this test's own, as the write below happens in the same process. A writer
    // that opened this name and followed the link would put the registry's text into the victim.
    const std::string foreseen = registry_.file() + ".tmp." + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), foreseen.c_str()), 0);
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(victim), "precious\n");
    struct stat st {};
    // lstat looks at the entry itself, so a registry file that had become a link would be noticed;
    // stat would report the link's target instead. The mask 0777 leaves the permission bits, which
    // must be read and write for the owner only.
    ASSERT_EQ(::lstat(registry_.file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryFile, TemporaryFilesOfDeadWritersAreRemoved) {
    const pid_t dead = Spawn([](int) { return 0; }, 0);
    ASSERT_EQ(ExitCodeOf(dead), 0);  // reaped: no process has this id now
    const std::string prefix = registry_.file() + ".tmp.";
    // Both shapes of temporary name are tried, with the bare process id and with a further suffix.
    // The id has to be taken from between the prefix and the next dot or the end.
    const std::string ofDead[] = {prefix + std::to_string(dead), prefix + std::to_string(dead) + ".q7Zr2x"};
    // One name carries the id of a running process, the other lacks the .tmp. part. Cleaning up
    // must spare both: the first may be a write in progress, the second is none of the registry's
    // business.
    const std::string kept[] = {prefix + "1.a8Kd0e",  // process 1 lives as long as the system
                                registry_.file() + ".notes"};
    for (const auto& file : ofDead) WriteFile(file, "left over by a writer that crashed\n");
    for (const auto& file : kept) WriteFile(file, "someone's\n");
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_SUCCESS);
    for (const auto& file : ofDead) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST(RegistryTrust, FoldersAndFilesOthersCouldChangeAreNotUsed) {
    const std::string text = "Rovovez registry 2\n[HKEY_CURRENT_USER\\K]\n\"v\"=sz:\"1\"\nend\n";
    std::string notSetUp;
    // Each standing gets a new registry, and the file is written before change alters the folder
    // or file, as afterwards the test itself might no longer be able to write it.
    for (const auto& c : platform_test::Standings()) {
        FreshRegistry registry;
        WriteFile(registry.file(), text);
        // A false result means the standing could not be set up here, for instance a change of
        // owner without root. It is noted and passed over so that the remaining ones still run.
        if (!c.change(registry.folder(), registry.file())) {
            notSetUp += std::string(" ") + c.name + ";";
            continue;
        }
        if (c.trusted) {
            EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "1") << c.name << ": " << RegistryLastProblem();
            EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "w", "2"), ERROR_SUCCESS) << c.name;
            continue;
        }
        // For a refused standing, reading yields no value, the problem text names the file, a
        // write fails, and the bytes on disk stay as they were.
        EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "K", "v")) << c.name;
        EXPECT_NE(RegistryLastProblem().find("the registry " + registry.file() + " is not used"), std::string::npos)
            << c.name << ": " << RegistryLastProblem();
        EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "w", "2"), ERROR_REGISTRY_IO_FAILED) << c.name;
        EXPECT_EQ(ReadFile(registry.file()), text) << c.name;
    }
    // The skip comes last because it ends the test; by now all the standings that could be set up
    // have been checked.
    if (!notSetUp.empty()) GTEST_SKIP() << "not tried, as only root can give files away:" << notSetUp;
}

TEST_F(RegistryFile, AWriterGivesUpOnALockHeldTooLong) {
    // This write has to come first: it leaves the lock file behind, and the open below has no
    // O_CREAT and would fail without it.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_SUCCESS);
    const int holder = ::open((registry_.file() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // as a hung writer keeps it
    const pid_t writer = Spawn(
        [](int) {
            ::alarm(30);  // a writer that waits for ever is ended here and counts as failed
            const LONG status = RegistrySetString(HKEY_CURRENT_USER, "K", "v", "2");
            return status == ERROR_REGISTRY_IO_FAILED &&
                           RegistryLastProblem().find("(lock file " + RegistryFilePath() + ".lock)") !=
                               std::string::npos
                       ? 0
                       : 1;
        },
        0);
    EXPECT_EQ(ExitCodeOf(writer), 0);
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "v"), "1");  // readers take no lock
    ::close(holder);
    // Closing the descriptor gave up the lock, so the same write that timed out before now goes
    // through.
    EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "3"), ERROR_SUCCESS);
}

TEST_F(RegistryFile, AWriterInABusyQueueWaitsOn) {
    // Other writers keep getting the lock and changing the file for longer than a writer would
    // wait for a lock held by a hung one: the waiting writer must not give up.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_SUCCESS);
    const int holder = ::open((registry_.file() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The child starts with a copy of the holder's descriptor. An flock lock lasts until every
    // copy is closed, so without the close in the child the parent's later close would free
    // nothing and the writer would wait on its own copy.
    const pid_t writer = Spawn(
        [](int inherited) {
            ::close(inherited);  // the lock stays the holder's alone
            ::alarm(30);
            return RegistrySetString(HKEY_CURRENT_USER, "K", "mine", "2") == ERROR_SUCCESS ? 0 : 1;
        },
        holder);
    // Three turns of 2 s keep the lock for about 6 s in all, but the file changes after each one.
    // That change is the sign of progress that must keep the writer waiting; the alarm of 30 s
    // leaves ample room.
    for (int turn = 0; turn < 3; ++turn) {  // the turns of the others, 2 s apart, as the holder of the lock
        ::usleep(2000000);
        // The new text is written beside the registry and renamed over it, so the waiting writer
        // sees either the old file or the complete next one. Seven zeros and one digit give the
        // eight digits of a dword, which holds for turns 0 to 9.
        const std::string next = registry_.file() + ".next";
        WriteFile(next, "Rovovez registry 2\n[HKEY_CURRENT_USER\\K]\n\"turn\"=dword:0000000" + std::to_string(turn) +
                            "\nend\n");
        ASSERT_EQ(::rename(next.c_str(), registry_.file().c_str()), 0);
    }
    ::close(holder);
    EXPECT_EQ(ExitCodeOf(writer), 0);
    // The last turn was 2, and it must survive next to the writer's own value. A writer that had
    // loaded the file before it got the lock would put back older contents and lose it.
    EXPECT_EQ(RegistryGetDword(HKEY_CURRENT_USER, "K", "turn"), 2u);
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, "K", "mine"), "2");
}

TEST(RegistryLocation, WithoutAHomeThereIsNoRegistry) {
    platform_test::TempFolder scratch;
    // Were a relative configuration or home folder accepted, its files would be created in this
    // scratch folder, where the last check would find them.
    platform_test::ScopedCurrentFolder here(scratch.path());  // where a relative home would lead
    ScopedEnv noFile("ROVOVEZ_REGISTRY_FILE", "");
    const struct {
        const char* name;
        const char* configHome;
        const char* home;
    } cases[] = {{"nothing set", nullptr, nullptr}, {"empty", "", ""}, {"relative", "config", "home"}};
    for (const auto& c : cases) {
        // Both variables are set anew for each case and restored at the end of each pass, so no
        // case inherits the settings of the one before.
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(RegistryFilePath(), "") << c.name;
        EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, "K", "v", "1"), ERROR_REGISTRY_IO_FAILED) << c.name;
        EXPECT_NE(RegistryLastProblem().find("HOME"), std::string::npos) << c.name << ": " << RegistryLastProblem();
        EXPECT_FALSE(RegistryGetString(HKEY_CURRENT_USER, "K", "v")) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
