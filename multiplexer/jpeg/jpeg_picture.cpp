/*
 * Runs a caller's decoder through one picture, from Reset to Close, and records the outcome in the
 * picture. Both public entry points end in the same internal sequence, which reads the header,
 * sizes the rows from it, obtains memory through a callback and only then decodes. The first step
 * that fails decides the result, and the later decoding steps are skipped.
 */
#include "multiplexer/jpeg/jpeg_picture.h"

namespace {

std::int32_t Decode(JpegDecoder& decoder, const std::uint8_t* bytes, std::int32_t byteCount, JpegPicture& picture,
                    const JpegPixelBuffer& buffer, const JpegDecoder::RowsFinished& finished,
                    std::int64_t pixelLimit) {
  std::int32_t result = decoder.SetSource(bytes, byteCount);
  if (result == JpegOk) {
    result = decoder.ReadHeader(picture.width, picture.height, picture.channels, picture.colour, picture.sampling);
  }
  if (result != JpegOk) {
    return result;
  }
  // Widened before multiplying, since 65535 x 65535 does not fit in 32 bits.
  if (picture.width < 1 || picture.height < 1 ||
      static_cast<std::int64_t>(picture.width) * picture.height > pixelLimit) {
    return JpegNotSupported;
  }
  const JpegDestination destination = DestinationForChannels(picture.channels);
  picture.bytesPerPixel = destination.bytesPerPixel;
  picture.destColour = destination.colour;
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15 bytes, so (15 + 3) & ~3 gives 16.
  picture.stride = (picture.bytesPerPixel * picture.width + 3) & ~3;
  // SinkRows depends on the MCU height, so this must follow ReadHeader.
  const std::int32_t rows = finished ? decoder.SinkRows() : picture.height + 1;
  std::uint8_t* const pixels = buffer(static_cast<std::size_t>(picture.stride) * rows);
  if (pixels == nullptr) {
    return JpegNotSupported;
  }
  result = decoder.SetDestination(pixels, picture.width, picture.stride, picture.height, picture.bytesPerPixel,
                                  picture.destColour);
  if (finished) {
    decoder.SetRowSink(rows, finished);
  }
  return result == JpegOk ? decoder.ReadData() : result;
}

}  // namespace

JpegDestination DestinationForChannels(std::int32_t channels) {
  switch (channels) {
    case 1:
    case 3:
      return {3, ColourBgr};
    case 4:
      return {4, ColourCmyk};
    default:
      return {channels, ColourUnknown};
  }
}

std::int32_t DecodeJpegPicture(JpegDecoder& decoder, const std::uint8_t* bytes, std::int32_t byteCount,
                               JpegPicture& picture, std::int64_t pixelLimit) {
  const auto ownPixels = [&picture](std::size_t size) {
    // The decoder writes through this pointer, so the vector must not be resized until decoding
    // ends.
    picture.pixels.resize(size);
    return picture.pixels.data();
  };
  return DecodeJpegPictureInto(decoder, bytes, byteCount, picture, ownPixels, nullptr, pixelLimit);
}

std::int32_t DecodeJpegPictureInto(JpegDecoder& decoder, const std::uint8_t* bytes, std::int32_t byteCount,
                                   JpegPicture& picture, const JpegPixelBuffer& buffer,
                                   const JpegDecoder::RowsFinished& finished, std::int64_t pixelLimit) {
  decoder.Reset();
  picture.result = Decode(decoder, bytes, byteCount, picture, buffer, finished, pixelLimit);
  // Reached after failures too, and it also detaches the row sink.
  decoder.Close();
  return picture.result;
}
