#include "platform/kernel/file_trust.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kernel {
namespace {

// Whether `gid` is the private group of `uid`: its primary group, named as the user, with nobody
// else among its members. Its write permission then gives nobody but the owner anything (the
// usual umask 002 with one group per user).
bool IsPrivateGroupOf(uid_t uid, gid_t gid) {
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* foundUser = nullptr;
    while (::getpwuid_r(uid, &user, buffer.data(), buffer.size(), &foundUser) == ERANGE) buffer.resize(buffer.size() * 2);
    if (!foundUser || user.pw_gid != gid) return false;
    const std::string userName = user.pw_name;
    std::vector<char> groupBuffer(16384);
    group entry{};
    group* foundGroup = nullptr;
    while (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) == ERANGE)
        groupBuffer.resize(groupBuffer.size() * 2);
    if (!foundGroup || userName != entry.gr_name) return false;
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (userName != *member) return false;
    return true;
}

}  // namespace

std::string WhyUntrusted(const std::string& path, const struct stat& st) {
    const bool folder = S_ISDIR(st.st_mode);
    const std::string what = (folder ? "the folder " : "the file ") + path;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return what + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (folder && (st.st_mode & S_ISVTX)) return {};
    if (st.st_mode & S_IWOTH) return what + " is writable by others";
    if ((st.st_mode & S_IWGRP) && !IsPrivateGroupOf(st.st_uid, st.st_gid))
        return what + " is writable by its group (gid " + std::to_string(st.st_gid) + ")";
    return {};
}

std::string WhyUntrustedPath(const std::string& path) {
    std::string entry = path;
    for (;;) {
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0) return "cannot examine " + entry + ": " + std::strerror(errno);
        if (S_ISLNK(st.st_mode)) return entry + " is a symbolic link";
        if (std::string why = WhyUntrusted(entry, st); !why.empty()) return why;
        if (entry == "/") return {};
        const auto slash = entry.rfind('/');
        if (slash == std::string::npos) return {};  // a relative path: its folders are the caller's
        entry = slash == 0 ? "/" : entry.substr(0, slash);
    }
}

}  // namespace kernel
