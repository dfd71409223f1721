#include "viewer/state/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/file_trust.h"

namespace viewer {
namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
    return entry->pw_dir;
  return "/tmp";
}

// Makes each missing folder on the way with mode 0700 (the base folders hold other programs' private
// files too, so they get no wider rights than the one they hold).
void MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);  // an existing folder answers EEXIST and keeps its mode
  }
}

}  // namespace

std::filesystem::path UserFolder() {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    base = config;
  else
    base = HomeFolder() / ".config";
  std::filesystem::path folder = base / "rovovez";
  MakeFolders(folder);
  return folder;
}

std::string SecureUserFolder(const std::filesystem::path& folder) {
  // A folder reached through a symbolic link (a configuration folder kept elsewhere) is judged
  // where it really is.
  char resolved[PATH_MAX];
  if (!::realpath(folder.c_str(), resolved))
    return "cannot examine the folder " + folder.string() + ": " + std::strerror(errno);
  // Only the folder itself is narrowed: the folders above it hold other programs' files too, and
  // what the user gave them is the user's choice; the check below still refuses them when others
  // could write there.
  struct stat st {};
  if (::lstat(resolved, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07077) != 0 &&
      ::chmod(resolved, 0700) != 0)
    return std::string("cannot narrow the folder ") + resolved + " to its owner: " + std::strerror(errno);
  return kernel::WhyUntrustedPath(resolved);
}

}  // namespace viewer
