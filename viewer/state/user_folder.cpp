#include "viewer/state/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace viewer
