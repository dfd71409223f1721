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

// The whole input file, read at once into memory that is not cleared first (read() fills it).
// Read rather than mapped: a file cut short while it is decoded must not end the process.
struct InputFile {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::string error;
};

InputFile ReadInput(const char* path) {
  InputFile file;
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (descriptor < 0 || ::fstat(descriptor, &st) != 0) {
    file.error = std::string("cannot open ") + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode) || st.st_size > std::numeric_limits<std::int32_t>::max()) {
    file.error = std::string(path) + " is not a file of at most 2 GB";
  } else {
    const auto capacity = static_cast<std::size_t>(st.st_size);
    file.bytes.reset(new (std::nothrow) std::uint8_t[capacity > 0 ? capacity : 1]);
    while (file.bytes && file.size < capacity) {
      const ssize_t got = ::read(descriptor, file.bytes.get() + file.size, capacity - file.size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) file.error = std::string("cannot read ") + path + ": " + std::strerror(errno);
      if (got <= 0) break;  // an error, or the file became shorter: decode what there is
      file.size += static_cast<std::size_t>(got);
    }
    if (!file.bytes) file.error = std::string(path) + " does not fit in memory";
  }
  if (descriptor >= 0) ::close(descriptor);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jpegdecode IN.jpg OUT\n");
    return 2;
  }
  const InputFile in = ReadInput(argv[1]);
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
  DecodeJpegPictureInto(decoder, in.bytes.get(), static_cast<std::int32_t>(in.size), picture, buffer, finished);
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
