// Decoding one whole picture the way the feed slot does: the same calls in the same order, the
// same destination colours (BGR for 1 and 3 components, CMYK for 4) and the same buffer layout
// (rows padded to 4 bytes, one row more than the picture). For tools, tests, fuzzing and
// benchmarks; the slot keeps its own buffer and shares only the choice of destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "multiplexer/jpeg/jpeg_decoder.h"

// The destination a frame of `channels` components is decoded into: BGR, three bytes a pixel, for
// one and three components; CMYK, four bytes, for four. Any other count keeps its own byte count
// and an unknown colour, which the decoder refuses.
struct JpegDestination {
  std::int32_t bytesPerPixel;
  JpegColour colour;
};
JpegDestination DestinationForChannels(std::int32_t channels);

struct JpegPicture {
  std::int32_t result = JpegOk;  // of the first step that failed, or JpegOk
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;  // components of the frame
  JpegColour colour = ColourUnknown;
  JpegSampling sampling = Sampling444;
  JpegColour destColour = ColourUnknown;
  std::int32_t bytesPerPixel = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> pixels;  // (height + 1) rows of stride bytes; kept for reuse
};

// Fills `picture` (reusing its pixel storage) and returns its result. A picture without pixels
// (width or height 0, as after EOI before any frame) or larger than pixelLimit is refused with
// JpegNotSupported before anything is decoded.
std::int32_t DecodeJpegPicture(JpegDecoder& decoder, const std::uint8_t* bytes, std::int32_t byteCount,
                               JpegPicture& picture,
                               std::int64_t pixelLimit = std::numeric_limits<std::int64_t>::max());

// The same into memory of the caller's: `buffer` is asked, once the header has been read, for the
// (height + 1) x stride bytes of the picture and returns them, or null to refuse the picture
// (JpegNotSupported); `picture.pixels` stays untouched. With `finished`, the picture streams
// through a buffer of only a few rows (JpegDecoder::SetRowSink): `buffer` is asked for those, and
// `finished` gets each run of rows while they are there. The memory need not be cleared.
using JpegPixelBuffer = std::function<std::uint8_t*(std::size_t bytes)>;
std::int32_t DecodeJpegPictureInto(JpegDecoder& decoder, const std::uint8_t* bytes, std::int32_t byteCount,
                                   JpegPicture& picture, const JpegPixelBuffer& buffer,
                                   const JpegDecoder::RowsFinished& finished = nullptr,
                                   std::int64_t pixelLimit = std::numeric_limits<std::int64_t>::max());
