// Files of another local user, as the trust checks meet them: only root can give a file away, so
// tests that need one say so and skip when they do not run as root.
#pragma once

#include <unistd.h>

#include <string>

namespace rovovez::test {

// The uid the tests give files to; no account of this system's has it.
inline constexpr uid_t kAnotherUser = 4321;

// Gives a file or folder to kAnotherUser; false when that cannot be done here.
inline bool GiveToAnotherUser(const std::string& path) {
    return ::geteuid() != kAnotherUser && ::chown(path.c_str(), kAnotherUser, static_cast<gid_t>(-1)) == 0;
}

}  // namespace rovovez::test
