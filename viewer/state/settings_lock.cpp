#include "viewer/state/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/kernel/file_trust.h"

namespace viewer {

SettingsLock::SettingsLock(const std::string& holder, const std::filesystem::path& file) {
  if (std::string why = WhyUnusableSettings(file); !why.empty()) {
    state_ = State::kUntrusted;
    problem_ = std::move(why);
    return;
  }
  const std::string lockPath = file.string() + ".lock";
  // No link is followed, and the lock file is never inherited by a program the viewer starts (a
  // browser would otherwise keep the settings locked after the viewer ended).
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    const bool link = errno == ELOOP;
    state_ = link ? State::kUntrusted : State::kFailed;
    problem_ = link ? lockPath + " is a symbolic link" : "cannot open the lock file " + lockPath + ": " + std::strerror(errno);
    return;
  }
  struct stat st {};
  std::string why = ::fstat(fd_, &st) != 0 ? "cannot examine " + lockPath + ": " + std::strerror(errno)
                                          : kernel::WhyUntrusted(lockPath, st);
  if (why.empty() && !S_ISREG(st.st_mode)) why = lockPath + " is not a plain file";
  if (!why.empty()) {
    state_ = State::kUntrusted;
    problem_ = std::move(why);
    return;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      state_ = State::kInUse;
      ReadHolder();
      problem_ = "the settings " + file.string() + " are in use by " + (holder_.empty() ? "another program" : holder_) +
                 (holderProcess_ > 0 ? " (process " + std::to_string(holderProcess_) + ")" : "");
    } else {
      state_ = State::kFailed;
      problem_ = "cannot lock " + lockPath + ": " + std::strerror(errno);
    }
    return;
  }
  // The name only serves the message of a program that finds the settings taken; the lock holds
  // without it.
  const std::string named = holder + " " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, named.data(), named.size(), 0);
  state_ = State::kHeld;
}

SettingsLock::~SettingsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void SettingsLock::ReadHolder() {
  char text[128] = {};
  const ssize_t length = ::pread(fd_, text, sizeof text - 1, 0);
  if (length <= 0) return;
  std::istringstream in(std::string(text, static_cast<std::size_t>(length)));
  std::string name;
  long process = 0;
  if (!(in >> name >> process) || process <= 0) return;
  holder_ = name;
  holderProcess_ = static_cast<pid_t>(process);
}

}  // namespace viewer
