#include "platform/kernel/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kernel {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Describe(const char* step, const std::string& path) {
    return std::string(step) + " " + path + ": " + std::strerror(errno);
}

// Writes all of `data`, continuing after short writes and interruptions.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The rename itself is made durable too, so that a crash right after cannot bring the old file
// back; a folder that cannot be synced costs only that guarantee.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// A writer that died (killed during a save) left its temporary file behind, a copy of what it
// was writing. The process id in the name tells whether that writer still runs.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        pid_t writer = 0;
        const auto [end, status] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
        if (status != std::errc() || writer <= 0 || (end != rest.data() + rest.size() && *end != '.')) continue;
        if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool ReplaceFileContents(const std::string& path, std::string_view data, std::string& problem,
                         struct stat* written) {
    RemoveStaleTemporaries(path);
    std::string temporary = path + ".tmp." + std::to_string(::getpid()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600, O_EXCL
    if (fd < 0) {
        problem = Describe("Cannot create a file in", FolderOf(path));
        return false;
    }
    bool ok = WriteAll(fd, data);
    if (!ok) problem = Describe("Cannot write", temporary);
    if (ok && ::fsync(fd) != 0) {
        problem = Describe("Cannot flush", temporary);
        ok = false;
    }
    if (ok && written && ::fstat(fd, written) != 0) {
        problem = Describe("Cannot examine", temporary);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        problem = Describe("Cannot close", temporary);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = Describe("Cannot replace", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

}  // namespace kernel
