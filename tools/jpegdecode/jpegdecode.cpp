// jpegdecode IN.jpg OUT
//
// Decodes one JPEG file through the calls a feed slot makes and prints one line:
//   width height channels colour sampling result
// (colour and sampling as the decoder's JpegColour and JpegSampling numbers). On success OUT is
// written as a binary PPM (1 and 3 channels) or a PAM with the decoded C, M, Y, K bytes (4
// channels); on a non-zero result nothing is written and the exit status is 1.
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
  // Not cleared: the decoder writes every pixel of a picture that succeeds, and only those are
  // written out, so the memory is touched once by the decoder and read once for the file.
  std::unique_ptr<std::uint8_t[]> pixels;
  const auto uncleared = [&pixels](std::size_t count) {
    pixels.reset(new (std::nothrow) std::uint8_t[count]);
    return pixels.get();
  };
  DecodeJpegPictureInto(decoder, bytes.data(), static_cast<std::int32_t>(bytes.size()), picture, uncleared);
  std::printf("%d %d %d %d %d %d\n", picture.width, picture.height, picture.channels, picture.colour,
              picture.sampling, picture.result);
  if (picture.result != JpegOk) {
    return 1;
  }
  std::string error;
  if (!WriteNetpbmFile(argv[2], picture, pixels.get(), error)) {
    std::fprintf(stderr, "jpegdecode: cannot write %s\n", error.c_str());
    return 1;
  }
  return 0;
}
