// Scratch folders and environment for the platform tests: every test that touches the registry
// gets a registry file, config folder and runtime folder of its own, not only one for the whole
// process as the test main gives, so that no test sees what an earlier one wrote. Also: whole-file
// reads and writes, child processes, and the standings of files that others could change.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_owner.h"
#include "tests/support/scoped_env.h"

namespace platform_test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rovovez-core-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A fresh, empty registry for the lifetime of the object.
class FreshRegistry {
public:
    FreshRegistry()
        : file_(folder_.path() + "/registry.txt"),
          registry_("ROVOVEZ_REGISTRY_FILE", file_),
          config_("XDG_CONFIG_HOME", folder_.path() + "/config"),
          runtime_("XDG_RUNTIME_DIR", folder_.path()) {}
    const std::string& file() const { return file_; }
    const std::string& folder() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::string file_;
    rovovez::test::ScopedEnv registry_;
    rovovez::test::ScopedEnv config_;
    rovovez::test::ScopedEnv runtime_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs body in a child process; the child's exit code is body's result.
inline pid_t Spawn(int (*body)(int), int argument) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body(argument));
    return child;
}

// The child's exit code, or -1 when it did not exit (killed by a signal).
inline int ExitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The process's current folder, changed for the lifetime of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path before_;
};

using rovovez::test::GiveToAnotherUser;

// How a file and its folder may stand: as this user left them, or as another local user could
// have made them, so that they could put their own code or settings there. `change` gives a
// fresh file and folder of this user that standing; false when it cannot be done here.
struct Standing {
    const char* name;
    std::function<bool(const std::string& folder, const std::string& file)> change;
    bool trusted;
};

inline std::vector<Standing> Standings() {
    auto mode = [](const std::string& path, mode_t bits) { return ::chmod(path.c_str(), bits) == 0; };
    return {
        {"a private folder", [](auto&, auto&) { return true; }, true},
        {"a folder writable by its owner's own group", [=](auto& folder, auto&) { return mode(folder, 0770); }, true},
        {"a folder writable by all with the sticky bit", [=](auto& folder, auto&) { return mode(folder, 01777); },
         true},
        {"a folder writable by all", [=](auto& folder, auto&) { return mode(folder, 0777); }, false},
        {"a folder writable by a group of other users",
         [=](auto& folder, auto&) {
             return ::chown(folder.c_str(), static_cast<uid_t>(-1), 4321) == 0 && mode(folder, 0770);
         },
         false},
        {"a file writable by others", [=](auto&, auto& file) { return mode(file, 0646); }, false},
        {"a folder of another user", [](auto& folder, auto&) { return GiveToAnotherUser(folder); }, false},
        {"a file of another user", [](auto&, auto& file) { return GiveToAnotherUser(file); }, false},
    };
}

}  // namespace platform_test
