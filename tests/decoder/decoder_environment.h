// What the decoder's tests share: the primitives bound once from the program's folder, decoding
// from an exactly sized copy of the bytes (so that AddressSanitizer sees any read past the end),
// and a read-only look at the decoder's fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_decoder.h"
#include "multiplexer/jpeg/jpeg_picture.h"

// The build's program folder, which holds the primitives.
const char* BuildProgramFolder();

// The primitives of the build's program folder; the tests that use it assert Stage() == 0.
const IppJpegStub& Primitives();

// A heap copy of exactly bytes.size() bytes.
struct ExactCopy {
  explicit ExactCopy(const std::vector<std::uint8_t>& bytes);
  std::unique_ptr<std::uint8_t[]> data;
  std::int32_t size;
};

// The feed slot's whole call sequence on a fresh decoder.
JpegPicture DecodePicture(const std::vector<std::uint8_t>& jpeg);

// PSNR in dB of the picture's pixels (its padded rows trimmed) against libjpeg-turbo's decoding
// of the same bytes; 0 when the sizes differ.
double PsnrAgainstTurbo(const JpegPicture& picture, const std::vector<std::uint8_t>& jpeg);

// The fields of a decoder that its tests look at.
struct DecoderFields {
  std::int32_t mcusPerRow, mcusPerColumn, mcuWidth, mcuHeight, planeWidth, planeHeight, padBottom;
  std::uint32_t progressive, hasJfif, hasAdobe, hasComment;
  std::int32_t adobeTransform, commentLength, restartInterval, nextRestart;
  std::string comment;
  bool quantDefined[4], dcDefined[4], acDefined[4];
};

struct JpegDecoderProbe {
  static DecoderFields Read(const JpegDecoder& decoder);
};

// ReadHeader on a fresh decoder that stays alive for a look at its fields.
struct HeaderRun {
  explicit HeaderRun(const std::vector<std::uint8_t>& jpeg);
  DecoderFields Fields() const { return JpegDecoderProbe::Read(decoder); }

  ExactCopy bytes;
  JpegDecoder decoder;
  std::int32_t result;
  std::int32_t width = -1, height = -1, channels = -1;
  JpegColour colour = ColourUnknown;
  JpegSampling sampling = Sampling444;
};
