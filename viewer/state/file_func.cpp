/*
 * Tests, deletes and replaces files through direct system calls, reporting failure by return
 * value. Both writing routines end in ReplaceFileContents, which asks WhyUntrustedFile first and
 * hands the bytes to the kernel layer only when no objection comes back.
 */
#include "viewer/state/file_func.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/kernel/file_replace.h"
#include "platform/kernel/file_trust.h"

namespace viewer {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  // A bare file name has an empty parent path, which the system calls would reject, so "." stands
  // for it.
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

void TraceMessage(const QString& /*message*/) {}

bool FileExists(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not hang the caller
  if (fd < 0) return false;
  struct stat st {};
  // Only a folder is refused here; a device or a FIFO that opens counts as existing.
  const bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return regular;
}

bool RemoveFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno != ENOENT) return false;
  // Missing: deleted already when its folder exists; a missing folder is a failure of its own.
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WhyUntrustedFile(const std::filesystem::path& path) {
  char folder[PATH_MAX];
  // Resolves links in the folder part, so that the check walks the real folders.
  if (!::realpath(FolderOf(path).c_str(), folder))
    return "cannot examine the folder of " + path.string() + ": " + std::strerror(errno);
  if (std::string why = kernel::WhyUntrustedPath(folder); !why.empty()) return why;
  struct stat st {};
  // lstat examines the last name itself, where stat would follow a link and hide it from the test
  // below.
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? std::string() : "cannot examine " + path.string() + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path.string() + " is a symbolic link";
  return kernel::WhyUntrusted(path.string(), st);
}

bool WriteBytesToFile(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::string ignored;
  return ReplaceFileContents(path, data, ignored);
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string& problem) {
  if (std::string why = WhyUntrustedFile(path); !why.empty()) {
    problem = std::move(why);
    return false;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return kernel::ReplaceFileContents(path.string(), bytes, problem);
}

}  // namespace viewer
