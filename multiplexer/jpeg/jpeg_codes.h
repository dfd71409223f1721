// Codes the JPEG decoder shares with the feed slot: colour spaces, sampling classes and the
// result of every decoder operation.
#pragma once

#include <cstdint>

enum JpegColour : std::int32_t {
  ColourUnknown = 0,  // no known colour space
  ColourGrey = 1,     // one grey component
  ColourRgb = 2,      // R, G, B; as a destination: pixels in the order R, G, B
  ColourBgr = 3,      // as a destination: pixels in the order B, G, R
  ColourYCbCr = 4,
  ColourCmyk = 5,  // C, M, Y, K; as a destination: four bytes a pixel in that order
  ColourYcck = 6,
};

// Sampling classes by the factors of the frame header (first component; second and third;
// fourth), each axis divided by its greatest common divisor over the components, so that 1x2
// throughout is 4:4:4 and 2x2 with 1x2 chroma is 4:2:2; the MCU spans the factors as written.
// Everything else is SamplingOther, which the header accepts and data decoding refuses.
enum JpegSampling : std::int32_t {
  Sampling444 = 0,    // all 1x1, MCU 8 x 8 as written so
  Sampling422 = 1,    // 2x1, 1x1, 2x1, MCU 16 x 8 as written so
  Sampling420 = 2,    // 2x2, 1x1, 2x2, MCU 16 x 16
  SamplingOther = 3,  // MCU 16 x 8
};

// 0 for success; the feed slot treats every other value as a failed picture.
enum JpegResult : std::int32_t {
  JpegOk = 0,
  JpegNotSupported = -1,
  JpegPrimitiveFailed = -2,
  JpegDataEnded = -3,
  JpegBadHuffmanTable = -4,
  JpegBadQuantTableId = -5,
  JpegBadScanComponentCount = -6,
  JpegBadSegmentLength = -7,
  JpegComponentNotInFrame = -8,
  JpegBadGreySampling = -9,  // kept free: a one-component frame is grey whatever its factors
  JpegBadFrameComponents = -10,
};
