#include "viewer/state/file_func.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace viewer {
namespace {

// Writes all of `data`, continuing after short writes and interruptions.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

std::string Describe(const char* step, const std::filesystem::path& path) {
  return std::string(step) + " " + path.string() + ": " + std::strerror(errno);
}

// Flushes the folder entry of a rename to disk; a folder that cannot be opened is left as it is.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void TraceMessage(const QString& /*message*/) {}

bool FileExists(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not hang the caller
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return regular;
}

bool RemoveFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno != ENOENT) return false;
  // Missing: deleted already when its folder exists; a missing folder is a failure of its own.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteBytesToFile(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data);
  return (::close(fd) == 0) && written;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string& problem) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string temporary = (folder / (path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    problem = Describe("Cannot create a file in", folder);
    return false;
  }
  bool ok = WriteAll(fd, data);
  if (!ok) problem = Describe("Cannot write", temporary);
  if (ok && ::fsync(fd) != 0) {
    problem = Describe("Cannot flush", temporary);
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
  SyncFolder(folder);
  return true;
}

}  // namespace viewer
