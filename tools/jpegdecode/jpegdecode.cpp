// jpegdecode IN.jpg OUT
//
// Decodes one JPEG file through the calls a feed slot makes and prints one line:
//   width height channels colour sampling result
// (colour and sampling as the decoder's JpegColour and JpegSampling numbers). On success OUT is
// written as a binary PPM (1 and 3 channels) or a PAM with the decoded C, M, Y, K bytes (4
// channels); on a non-zero result nothing is written and the exit status is 1.
//
// The rows go into the file as the decoder finishes them, through a buffer of two MCU rows, so
// that a large picture is never held whole in memory and each row is read while in the cache.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_picture.h"
#include "tools/jpegdecode/picture_file.h"

namespace {

// The input file, mapped whole and at once: its pages come from the page cache as they are,
// without a copy or a fault for each.
struct MappedFile {
  explicit MappedFile(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) {
      error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode) || st.st_size > std::numeric_limits<std::int32_t>::max()) {
      error = std::string(path) + " is not a file of at most 2 GB";
    } else if (st.st_size > 0) {
      size = static_cast<std::size_t>(st.st_size);
      void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
      if (mapped == MAP_FAILED) {
        error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        size = 0;
      } else {
        bytes = static_cast<const std::uint8_t*>(mapped);
      }
    }
    if (descriptor >= 0) ::close(descriptor);
  }
  ~MappedFile() {
    if (bytes != nullptr) ::munmap(const_cast<std::uint8_t*>(bytes), size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::string error;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jpegdecode IN.jpg OUT\n");
    return 2;
  }
  const MappedFile in(argv[1]);
  if (!in.error.empty()) {
    std::fprintf(stderr, "jpegdecode: %s\n", in.error.c_str());
    return 2;
  }

  const IppJpegStub stub;
  if (stub.Stage() != 0) {
    std::fprintf(stderr, "jpegdecode: the JPEG primitives are incomplete (stage %d)\n", stub.Stage());
    return 2;
  }
  JpegDecoder decoder(stub);
  JpegPicture picture;
  NetpbmFileWriter file(argv[2]);
  // Cleared (it is small): a picture whose colours have no conversion succeeds without writing
  // its rows, and then shows black as it always has.
  std::unique_ptr<std::uint8_t[]> rows;
  const auto buffer = [&rows](std::size_t count) {
    rows.reset(new (std::nothrow) std::uint8_t[count]());
    return rows.get();
  };
  const auto finished = [&](std::int32_t firstRow, std::int32_t count) {
    const std::size_t ringRow = static_cast<std::size_t>(firstRow % decoder.SinkRows());
    file.WriteRows(picture, rows.get() + ringRow * picture.stride, count);
  };
  DecodeJpegPictureInto(decoder, in.bytes, static_cast<std::int32_t>(in.size), picture, buffer, finished);
  std::printf("%d %d %d %d %d %d\n", picture.width, picture.height, picture.channels, picture.colour,
              picture.sampling, picture.result);
  if (picture.result != JpegOk) {
    return 1;
  }
  std::string error;
  if (!file.Commit(picture, error)) {
    std::fprintf(stderr, "jpegdecode: cannot write %s\n", error.c_str());
    return 1;
  }
  return 0;
}
