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
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_picture.h"
#include "tools/jpegdecode/picture_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jpegdecode IN.jpg OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "jpegdecode: cannot open %s\n", argv[1]);
    return 2;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) {
    std::fprintf(stderr, "jpegdecode: %s is too large\n", argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    std::fprintf(stderr, "jpegdecode: cannot read %s\n", argv[1]);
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
  DecodeJpegPictureInto(decoder, bytes.data(), static_cast<std::int32_t>(bytes.size()), picture, buffer, finished);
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
