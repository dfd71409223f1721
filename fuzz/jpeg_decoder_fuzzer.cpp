// Any bytes through a feed slot's decode path: the decoder must answer with a result code and
// never crash, hang, or touch memory outside the source, the destination or its own buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_picture.h"

namespace {

// Larger pictures only cost time and memory; their code paths are the same.
constexpr std::int64_t kPixelLimit = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const IppJpegStub stub;
  if (stub.Stage() != 0) {
    std::fprintf(stderr, "the JPEG primitives are incomplete (stage %d)\n", stub.Stage());
    std::abort();
  }
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return 0;
  }
  // One decoder for every input, as a feed slot keeps one for every picture.
  static JpegDecoder decoder(stub);
  static JpegPicture picture;
  DecodeJpegPicture(decoder, data, static_cast<std::int32_t>(size), picture, kPixelLimit);
  return 0;
}
