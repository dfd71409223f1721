/*
 * Runs the decoder for its tests on exactly sized copies of the input, scores pictures against
 * libjpeg-turbo and copies out the decoder's fields. Decoders made here share one set of
 * primitives, bound on first use and kept until the program ends.
 */
#include "tests/decoder/decoder_environment.h"

#include <cstring>

#include "tests/decoder/jpeg_fixtures.h"

#include <cstdlib>

const char* BuildProgramFolder() { return ROVOVEZ_BUILD_PROGRAM_FOLDER; }

const IppJpegStub& Primitives() {
  // The variable must be set before the stub is constructed, because the loader takes its folder
  // from there. A static local is initialised once, even when threads arrive together.
  static const IppJpegStub stub = [] {
    ::setenv("ROVOVEZ_BIN_DIR", BuildProgramFolder(), 1);
    return IppJpegStub();
  }();
  return stub;
}

ExactCopy::ExactCopy(const std::vector<std::uint8_t>& bytes)
    : data(new std::uint8_t[bytes.size()]), size(static_cast<std::int32_t>(bytes.size())) {
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) {
    std::memcpy(data.get(), bytes.data(), bytes.size());
  }
}

JpegPicture DecodePicture(const std::vector<std::uint8_t>& jpeg) {
  const ExactCopy copy(jpeg);
  JpegDecoder decoder(Primitives());
  JpegPicture picture;
  // The returned code is dropped; callers check picture.result.
  DecodeJpegPicture(decoder, copy.data.get(), copy.size, picture);
  return picture;
}

double PsnrAgainstTurbo(const JpegPicture& picture, const std::vector<std::uint8_t>& jpeg) {
  const fixtures::Reference reference = fixtures::DecodeWithTurbo(jpeg);
  if (picture.width != reference.width || picture.height != reference.height ||
      picture.bytesPerPixel != reference.channels) {
    return 0;
  }
  // Rows are copied without their padding: 101 pixels of 3 bytes fill 303 bytes of a 304-byte
  // stride.
  const std::size_t rowBytes = static_cast<std::size_t>(reference.width) * reference.channels;
  std::vector<std::uint8_t> ours;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
    ours.insert(ours.end(), row, row + rowBytes);
  }
  return fixtures::Psnr(ours.data(), reference.pixels.data(), ours.size());
}

DecoderFields JpegDecoderProbe::Read(const JpegDecoder& d) {
  DecoderFields fields{};
  fields.mcusPerRow = d.mcusPerRow;
  fields.mcusPerColumn = d.mcusPerColumn;
  fields.mcuWidth = d.mcuWidth;
  fields.mcuHeight = d.mcuHeight;
  fields.planeWidth = d.planeWidth;
  fields.planeHeight = d.planeHeight;
  fields.padBottom = d.padBottom;
  fields.progressive = d.progressive;
  fields.hasJfif = d.hasJfif;
  fields.hasAdobe = d.hasAdobe;
  fields.hasComment = d.hasComment;
  fields.adobeTransform = d.adobeTransform;
  fields.commentLength = d.commentLength;
  fields.restartInterval = d.restartInterval;
  fields.nextRestart = d.nextRestart;
  // The pointer is null without a comment. The copy ends at the first NUL, so it can be shorter
  // than commentLength.
  if (d.comment) {
    fields.comment = d.comment.get();
  }
  for (int id = 0; id < 4; ++id) {
    fields.quantDefined[id] = d.quantTables[id] != nullptr;
    fields.dcDefined[id] = d.dcTables[id] != nullptr;
    fields.acDefined[id] = d.acTables[id] != nullptr;
  }
  return fields;
}

// The decoder reads from bytes, which is declared first and so outlives it. Close is not called,
// which keeps the fields readable.
HeaderRun::HeaderRun(const std::vector<std::uint8_t>& jpeg) : bytes(jpeg), decoder(Primitives()) {
  decoder.Reset();
  decoder.SetSource(bytes.data.get(), bytes.size);
  result = decoder.ReadHeader(width, height, channels, colour, sampling);
}
