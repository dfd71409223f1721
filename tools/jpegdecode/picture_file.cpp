#include "tools/jpegdecode/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A file that is written under a temporary name and only takes its own name when complete.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path)
      : path_(path), temporary_(path + ".tmp-" + std::to_string(::getpid())) {
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) Fail(temporary_);
  }
  ~AtomicFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_) ::unlink(temporary_.c_str());
  }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Write(const std::uint8_t* bytes, std::size_t count) {
    while (ok() && count > 0) {
      const ssize_t written = ::write(descriptor_, bytes, count);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        Fail(temporary_);
        return;
      }
      bytes += written;
      count -= static_cast<std::size_t>(written);
    }
  }

  // Closes the file and gives it its name; false (with the reason) when anything failed.
  bool Commit() {
    if (!ok()) return false;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
      Fail(temporary_);
      return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      Fail(path_);
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  void Fail(const std::string& name) {
    if (ok()) error_ = name + ": " + std::strerror(errno);
  }

  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  bool committed_ = false;
  std::string error_;
};

// Rows are gathered into blocks of about this size for each write.
constexpr std::size_t kBlockBytes = 1 << 20;

void PutRowInFileOrder(const std::uint8_t* row, std::int32_t width, JpegColour colour, std::uint8_t* out) {
  if (colour == ColourCmyk) {
    std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
    return;
  }
  for (std::int32_t x = 0; x < width; ++x, row += 3, out += 3) {
    out[0] = row[2];
    out[1] = row[1];
    out[2] = row[0];
  }
}

}  // namespace

bool WriteNetpbmFile(const std::string& path, const JpegPicture& picture, const std::uint8_t* pixels,
                     std::string& error) {
  std::string header;
  if (picture.destColour == ColourBgr) {
    header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  } else if (picture.destColour == ColourCmyk) {
    header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " + std::to_string(picture.height) +
             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  } else {
    error = "this picture";
    return false;
  }
  AtomicFile file(path);
  file.Write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (picture.destColour == ColourCmyk ? 4 : 3);
  const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockBytes / rowBytes);
  std::vector<std::uint8_t> block(rowsPerBlock * rowBytes);
  for (std::int32_t y = 0; y < picture.height && file.ok();) {
    const std::int32_t rows = static_cast<std::int32_t>(
        std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(picture.height - y)));
    for (std::int32_t r = 0; r < rows; ++r) {
      PutRowInFileOrder(pixels + static_cast<std::size_t>(y + r) * picture.stride, picture.width, picture.destColour,
                        block.data() + static_cast<std::size_t>(r) * rowBytes);
    }
    file.Write(block.data(), static_cast<std::size_t>(rows) * rowBytes);
    y += rows;
  }
  if (!file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}
