// Entry points, byte reading, the marker scanner and every segment parser.
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "multiplexer/jpeg/jpeg_decoder.h"

namespace {

constexpr std::int32_t kCoefficientBytesPerMcu = 2560;  // 20 blocks, twice the largest MCU

// Every progressive scan costs a pass over the whole picture, whatever
// little data it has: without a limit a stream of empty scans would keep a decoder busy for
// hours. Encoders use a few dozen at most.
constexpr std::int32_t kMaxScans = 500;

bool FitsInt32(std::int64_t value) { return value <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

JpegDecoder::JpegDecoder(const IppJpegStub& stub) : stub(stub) { Reset(); }

JpegDecoder::~JpegDecoder() { Close(); }

void JpegDecoder::Reset() {
  // Releasing here too keeps a decoder that was not closed from leaking its buffers.
  Close();
  source = nullptr;
  sourceSize = 0;
  width = height = componentCount = 0;
  sampling = Sampling444;
  colour = ColourUnknown;
  restartInterval = 0;
  progressive = 0;
  hasComment = 0;
  commentLength = 0;
  hasJfif = hasAdobe = 0;
  adobeTransform = 0;
  mcusPerRow = mcusPerColumn = mcuWidth = mcuHeight = 0;
  planeWidth = planeHeight = padBottom = 0;
  restartsToGo = nextRestart = position = scanLength = scanComponent = 0;
  ss = se = ah = al = 0;
  dcDone = 0;
  acDoneCount = 0;
  marker = 0;
  scanCount = 0;
  rebuildPending = false;
  geometryReady = false;
  geometryShape = FrameShape{};
}

std::int32_t JpegDecoder::SetSource(const std::uint8_t* bytes, std::int32_t byteCount) {
  source = bytes;
  sourceSize = bytes != nullptr && byteCount > 0 ? byteCount : 0;
  position = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ReadHeader(std::int32_t& widthOut, std::int32_t& heightOut, std::int32_t& channelsOut,
                                     JpegColour& colourOut, JpegSampling& samplingOut) {
  if (stub.Stage() != 0) {
    return JpegPrimitiveFailed;
  }
  std::int32_t result = ParseMarkers(ParseMode::Header);
  if (result == JpegOk) {
    result = ComputeGeometry();
  }
  if (result != JpegOk) {
    return result;
  }
  widthOut = width;
  heightOut = height;
  channelsOut = componentCount;
  colourOut = colour;
  samplingOut = sampling;
  return JpegOk;
}

std::int32_t JpegDecoder::SetDestination(std::uint8_t* pixels, std::int32_t pixelWidth, std::int32_t stride,
                                         std::int32_t pixelHeight, std::int32_t channels, JpegColour pixelColour) {
  destination = pixels;
  destWidth = pixelWidth;
  destStride = stride;
  destHeight = pixelHeight;
  destChannels = channels;
  destColour = pixelColour;
  return JpegOk;
}

void JpegDecoder::SetRowSink(std::int32_t rows, RowsFinished finished) {
  sinkRows = rows;
  rowsFinished = std::move(finished);
}

std::int32_t JpegDecoder::ReadData() {
  if (stub.Stage() != 0) {
    return JpegPrimitiveFailed;
  }
  // The planes are sized for the frame ReadHeader found, and the conversions write destWidth
  // pixels into every row of that frame: a destination of another size cannot be written safely.
  const bool frameReady = geometryReady && width > 0 && height > 0 && componentCount > 0;
  const bool destinationFits = destination != nullptr && destWidth == width && destHeight == height &&
                               destChannels > 0 &&
                               static_cast<std::int64_t>(destWidth) * destChannels <= destStride &&
                               (sinkRows == 0 || (sinkRows >= SinkRows() && sinkRows % mcuHeight == 0));
  if (!frameReady || !destinationFits) {
    return JpegNotSupported;
  }
  const std::int32_t result = ParseMarkers(ParseMode::Data);
  if (result != JpegOk) {
    geometryReady = false;  // the stream state is spent; only a new header can follow
  }
  return result;
}

std::int32_t JpegDecoder::Close() {
  for (auto& table : quantTables) {
    table.reset();
  }
  for (int id = 0; id < 4; ++id) {
    dcTables[id].reset();
    acTables[id].reset();
  }
  for (auto& component : components) {
    component.reset();
  }
  // No component is left, so nothing may be decoded until a new header has been read.
  componentCount = 0;
  geometryReady = false;
  // The sink belongs to one picture; its caller's state may be gone after it.
  sinkRows = 0;
  rowsFinished = nullptr;
  coefficientsReady = false;
  ReleaseComment();
  if (huffmanState != nullptr) {
    stub.ippiDecodeHuffmanStateFree_JPEG_8u(huffmanState);
    huffmanState = nullptr;
  }
  return JpegOk;
}

void JpegDecoder::ReleaseComment() { comment.reset(); }

// ---- Reading bytes ----
// ReadByte and ReadWord do not check the end of the data: every caller first makes sure with
// Available that the bytes it is about to read are there.

bool JpegDecoder::Available(std::int32_t byteCount) const {
  return byteCount >= 0 && position <= sourceSize && byteCount <= sourceSize - position;
}

std::uint8_t JpegDecoder::ReadByte() { return source[position++]; }

std::uint16_t JpegDecoder::ReadWord() {
  const std::uint16_t word = static_cast<std::uint16_t>(source[position] << 8 | source[position + 1]);
  position += 2;
  return word;
}

// Moves by a segment's remaining length, which may be negative for a length field below 2. A
// position past the end stops at the end, where the next marker search reports it.
void JpegDecoder::Advance(std::int32_t byteCount) {
  const std::int64_t target = static_cast<std::int64_t>(position) + byteCount;
  position = static_cast<std::int32_t>(target < 0 ? 0 : target > sourceSize ? sourceSize : target);
}

std::int32_t JpegDecoder::FindNextMarker() {
  for (;;) {
    std::uint8_t byte = 0;
    do {
      if (position >= sourceSize) {
        return JpegDataEnded;
      }
      byte = ReadByte();
    } while (byte != 0xFF);
    do {  // fill bytes
      if (position >= sourceSize) {
        return JpegDataEnded;
      }
      byte = ReadByte();
    } while (byte == 0xFF);
    if (byte != 0) {  // 0xFF 0x00 is a stuffed byte, not a marker
      marker = byte;
      return JpegOk;
    }
  }
}

std::int32_t JpegDecoder::SkipSegment() {
  if (!Available(3)) {
    return JpegDataEnded;
  }
  const std::int32_t length = ReadWord();
  Advance(length - 2);
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseMarkers(ParseMode mode) {
  marker = 0;
  for (;;) {
    if (marker == 0 && FindNextMarker() != JpegOk) {
      marker = 0;
      return JpegDataEnded;
    }
    std::int32_t result = JpegOk;
    switch (marker) {
      case 0xC0:
      case 0xC1:
        result = ParseSOF(false, mode);
        break;
      case 0xC2:
        result = ParseSOF(true, mode);
        break;
      case 0xC3:
      case 0xC5:
      case 0xC6:
      case 0xC7:
      case 0xC9:
      case 0xCA:
      case 0xCB:
      case 0xCD:
      case 0xCE:
      case 0xCF:
        return JpegNotSupported;  // lossless, differential and arithmetic-coded frames
      case 0xC4:
        result = ParseDHT();
        break;
      case 0xD0:
      case 0xD1:
      case 0xD2:
      case 0xD3:
      case 0xD4:
      case 0xD5:
      case 0xD6:
      case 0xD7:
        nextRestart = (nextRestart + 1) % 8;
        marker = 0;
        break;
      case 0xD8:
        marker = 0;
        break;
      case 0xD9:
        marker = 0;
        return mode == ParseMode::Header ? JpegOk : FinishPicture();
      case 0xDA:
        result = ParseSOS();
        if (result == JpegOk && mode == ParseMode::Header) {
          // Back onto the 0xFF before the SOS code, where ReadData starts.
          position -= scanLength + 2;
          return JpegOk;
        }
        if (result == JpegOk) {
          result = DecodeScan();
        }
        break;
      case 0xDB:
        result = ParseDQT();
        break;
      case 0xDD:
        result = ParseDRI();
        break;
      case 0xE0:
        result = ParseAPP0();
        break;
      case 0xEE:
        result = ParseAPP14();
        break;
      case 0xFE:
        result = ParseCOM();
        break;
      default:
        result = SkipSegment();
        break;
    }
    if (result != JpegOk) {
      return result;
    }
  }
}

std::int32_t JpegDecoder::DecodeScan() {
  if (++scanCount > kMaxScans) {
    return JpegNotSupported;
  }
  // A sequential frame is one scan over all its components. A further scan could only decode the
  // whole picture again, and scans without any data would each cost a full decode.
  if (progressive == 0 && scanCount > 1) {
    return JpegNotSupported;
  }
  std::int32_t result = PrepareScan();
  if (result != JpegOk) {
    return result;
  }
  if (progressive == 0) {
    return DecodeSequentialScan();
  }
  result = DecodeProgressiveScan();
  if (result != JpegOk) {
    return result;
  }
  acDoneCount = 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    acDoneCount += components[i]->acDone != 0 ? 1 : 0;
  }
  if (dcDone != 0 && acDoneCount == componentCount) {
    rebuildPending = true;
  }
  return JpegOk;
}

// EOI in the data: the picture is whole only when its data has come. A sequential frame needs
// its scan; a progressive one the DC and every component's AC coefficients to their last bit.
// Data that ends before (a picture cut short and closed with EOI) has nothing to show that the
// camera sent, and must not pass for a picture.
//
// Every progressive scan after the first complete set changes the picture, but ReadData hands the
// picture over only when it returns. So it is rebuilt once, here: the same pixels as a rebuild
// after every scan, without letting a small stream of hundreds of tiny scans repeat the passes
// over the whole picture hundreds of times.
std::int32_t JpegDecoder::FinishPicture() {
  if (progressive == 0) {
    return scanCount > 0 ? JpegOk : JpegDataEnded;
  }
  if (!rebuildPending) {
    return JpegDataEnded;
  }
  rebuildPending = false;
  return RebuildImage();
}

// ---- Segments ----

std::int32_t JpegDecoder::ParseAPP0() {
  if (!Available(3)) {
    return JpegDataEnded;
  }
  std::int32_t rest = ReadWord() - 2;
  if (rest >= 14 && Available(14) && std::memcmp(source + position, "JFIF", 5) == 0) {
    hasJfif = 1;
    position += 14;  // identifier, version, units, densities, thumbnail size
    rest -= 14;
  }
  if (rest >= 6 && Available(6) && std::memcmp(source + position, "JFXX", 5) == 0) {
    position += 6;  // identifier and extension code
    rest -= 6;
  }
  Advance(rest);
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseAPP14() {
  if (!Available(3)) {
    return JpegDataEnded;
  }
  std::int32_t rest = ReadWord() - 2;
  if (rest >= 12 && Available(12) && std::memcmp(source + position, "Adobe", 5) == 0) {
    hasAdobe = 1;
    adobeTransform = source[position + 11];  // after the version and the two flag words
    position += 12;
    rest -= 12;
  }
  Advance(rest);
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseCOM() {
  if (!Available(2)) {
    return JpegDataEnded;
  }
  const std::int32_t length = ReadWord();
  if (length < 2) {
    return JpegNotSupported;  // a length that does not even cover itself
  }
  if (!Available(length - 2)) {
    return JpegDataEnded;
  }
  hasComment = 1;
  commentLength = length - 2;
  comment.reset();
  comment.reset(new char[length - 1]);
  std::memcpy(comment.get(), source + position, commentLength);
  comment[commentLength] = '\0';
  position += commentLength;
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseDQT() {
  if (!Available(2)) {
    return JpegDataEnded;
  }
  std::int32_t rest = ReadWord() - 2;
  while (rest > 0) {
    if (!Available(1)) {
      return JpegDataEnded;
    }
    const std::uint8_t tableByte = ReadByte();
    const std::uint32_t precision = (tableByte >> 4) & 15;
    const std::uint32_t tableId = tableByte & 15;
    if (tableId > 3) {
      return JpegBadQuantTableId;
    }
    if (!Available(precision == 0 ? 64 : 128)) {
      return JpegDataEnded;
    }
    // Encoders write 16-bit values (and SOF1) for coarse tables, as at low quality settings.
    std::uint16_t values[64];
    for (std::uint16_t& value : values) {
      value = precision == 0 ? ReadByte() : ReadWord();
    }
    quantTables[tableId].reset();
    quantTables[tableId] = std::make_unique<JpegQuantTable>(stub);
    const std::int32_t result = quantTables[tableId]->Init(tableByte, values);
    if (result != JpegOk) {
      return result;
    }
    rest -= static_cast<std::int32_t>(65 + 64 * precision);
  }
  if (rest != 0) {
    return JpegBadSegmentLength;
  }
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseDHT() {
  if (!Available(2)) {
    return JpegDataEnded;
  }
  std::int32_t rest = ReadWord() - 2;
  while (rest > 16) {
    if (!Available(17)) {
      return JpegDataEnded;
    }
    const std::uint8_t tableByte = ReadByte();
    std::uint8_t counts[16];
    std::int32_t codeCount = 0;
    for (std::uint8_t& count : counts) {
      count = ReadByte();
      codeCount += count;
    }
    rest -= 17;
    const std::uint32_t tableId = tableByte & 15;
    if (codeCount > 256 || codeCount > rest || tableId > 3) {
      return JpegBadHuffmanTable;
    }
    if (!Available(codeCount)) {
      return JpegDataEnded;
    }
    std::uint8_t values[256] = {};
    std::memcpy(values, source + position, codeCount);
    position += codeCount;
    rest -= codeCount;
    std::unique_ptr<JpegHuffmanTable>& slot = (tableByte & 0xF0) != 0 ? acTables[tableId] : dcTables[tableId];
    slot.reset();
    slot = std::make_unique<JpegHuffmanTable>(stub);
    if (slot->Init(tableId, tableByte >> 4, counts, values) != JpegOk) {
      return JpegPrimitiveFailed;
    }
  }
  if (rest != 0) {  // 1 to 16 bytes left are too short for a table
    return JpegBadSegmentLength;
  }
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseSOF(bool progressiveFrame, ParseMode mode) {
  if (!Available(8)) {
    return JpegDataEnded;
  }
  const std::int32_t length = ReadWord();
  if (ReadByte() != 8) {
    return JpegNotSupported;  // only 8-bit samples
  }
  height = ReadWord();
  width = ReadWord();
  componentCount = ReadByte();
  if (componentCount > 4) {
    return JpegBadFrameComponents;
  }
  if (length - 8 != 3 * componentCount) {
    return JpegBadSegmentLength;
  }
  if (!Available(3 * componentCount)) {
    return JpegDataEnded;
  }
  for (std::int32_t i = 0; i < componentCount; ++i) {
    components[i].reset();
    components[i] = std::make_unique<JpegComponent>();
    JpegComponent& component = *components[i];
    component.id = ReadByte();
    if (progressiveFrame) {
      component.index = i;
    }
    const std::uint8_t factors = ReadByte();
    component.hSampling = (factors >> 4) & 15;
    component.vSampling = factors & 15;
    component.quantSelector = ReadByte();
    if (component.hSampling == 0 || component.vSampling == 0 || component.quantSelector > 3) {
      // Only the components read completely count, so that no later step meets a missing one.
      componentCount = i;
      // A factor of 0 comes first; beyond that, there are only four quantisation table slots.
      return component.hSampling == 0 || component.vSampling == 0 ? JpegBadFrameComponents : JpegBadQuantTableId;
    }
  }
  if (componentCount == 1) {
    // Judged by their ratio, one component's factors are always 1x1, and its scans are not
    // interleaved: one block to an MCU, whatever the frame header writes (a grey picture written
    // 2x2 is plain grey).
    components[0]->hSampling = 1;
    components[0]->vSampling = 1;
  }
  DecideSampling();
  SetUpsamplingFactors();
  if (progressiveFrame) {
    progressive = 1;
  }
  // The buffers were sized for the frame ReadHeader saw; another frame cannot be decoded into them.
  if (mode == ParseMode::Data && geometryReady && !(CurrentShape() == geometryShape)) {
    return JpegNotSupported;
  }
  marker = 0;
  return JpegOk;
}

void JpegDecoder::DecideSampling() {
  if (componentCount < 1 || componentCount > 4) {
    return;
  }
  // Factors count by their ratios: some encoders write 4:2:2 as 2x2 with 1x2 chroma, or 4:4:4 as
  // 1x2 throughout. The MCU keeps the blocks as written.
  std::int32_t hCommon = 0;
  std::int32_t vCommon = 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    hCommon = std::gcd(hCommon, components[i]->hSampling);
    vCommon = std::gcd(vCommon, components[i]->vSampling);
  }
  const auto sampledAs = [this, hCommon, vCommon](std::int32_t i, std::int32_t h, std::int32_t v) {
    return components[i]->hSampling == h * hCommon && components[i]->vSampling == v * vCommon;
  };
  // A class fixes the first (and fourth) component's factors; the second and third are 1x1.
  // Two components have no subsampled class: only 1x1 keeps their blocks inside the planes.
  struct Class {
    JpegSampling sampling;
    std::int32_t h, v;
  };
  constexpr Class kClasses[] = {{Sampling444, 1, 1}, {Sampling422, 2, 1}, {Sampling420, 2, 2}};
  const std::size_t classCount = componentCount == 2 ? 1 : std::size(kClasses);
  sampling = SamplingOther;
  for (std::size_t c = 0; c < classCount; ++c) {
    const Class& candidate = kClasses[c];
    bool matches = sampledAs(0, candidate.h, candidate.v);
    for (std::int32_t i = 1; i < componentCount && i < 3; ++i) {
      matches = matches && sampledAs(i, 1, 1);
    }
    if (componentCount == 4) {
      matches = matches && sampledAs(3, candidate.h, candidate.v);
    }
    // T.81 allows at most 10 blocks in an MCU, which the MCU buffer and the store are sized for.
    if (matches && BlocksPerMcu() <= kMaxBlocksPerMcu) {
      sampling = candidate.sampling;
      return;
    }
  }
}

void JpegDecoder::SetUpsamplingFactors() {
  for (std::int32_t i = 0; i < componentCount; ++i) {
    const bool chroma = i == 1 || i == 2;
    components[i]->hFactor = chroma && sampling != Sampling444 ? 2 : 1;
    components[i]->vFactor = chroma && sampling == Sampling420 ? 2 : 1;
  }
}

std::int32_t JpegDecoder::ParseDRI() {
  if (!Available(2)) {
    return JpegDataEnded;
  }
  if (ReadWord() != 4) {
    return JpegBadSegmentLength;
  }
  if (!Available(2)) {
    return JpegDataEnded;
  }
  restartInterval = ReadWord();
  restartsToGo = restartInterval;
  marker = 0;
  return JpegOk;
}

std::int32_t JpegDecoder::ParseSOS() {
  if (!Available(3)) {
    return JpegDataEnded;
  }
  scanLength = ReadWord();
  const std::int32_t scanCount = ReadByte();
  if (scanCount < 1 || scanCount > 4) {
    return JpegBadScanComponentCount;
  }
  if (progressive == 0 && scanCount < componentCount) {
    return JpegNotSupported;  // sequential scans must be interleaved over the whole frame
  }
  if (scanLength - 2 != 2 * scanCount + 4) {
    return JpegBadSegmentLength;
  }
  if (!Available(2 * scanCount + 3)) {
    return JpegDataEnded;
  }
  for (std::int32_t entry = 0; entry < scanCount; ++entry) {
    const std::uint32_t selector = ReadByte();
    const std::uint8_t tables = ReadByte();
    std::int32_t found = 0;
    while (found < componentCount && components[found]->id != selector) {
      ++found;
    }
    if (found == componentCount) {
      return JpegComponentNotInFrame;
    }
    scanComponent = found;
    JpegComponent& component = *components[found];
    component.dcSelector = (tables >> 4) & 15;
    component.acSelector = tables & 15;
    if (component.dcSelector > 3 || component.acSelector > 3) {
      return JpegBadHuffmanTable;  // there are four table slots of each kind
    }
  }
  ss = ReadByte();
  se = ReadByte();
  const std::uint8_t approximation = ReadByte();
  al = approximation & 15;
  ah = (approximation >> 4) & 15;
  DecideColour();
  nextRestart = 0;
  restartsToGo = restartInterval;
  marker = 0;
  return JpegOk;
}

void JpegDecoder::DecideColour() {
  if (hasAdobe == 0) {
    colour = componentCount == 1 ? ColourGrey : componentCount == 3 ? ColourYCbCr : ColourUnknown;
    return;
  }
  switch (adobeTransform) {
    case 0:
      colour = componentCount == 1   ? ColourGrey
               : componentCount == 3 ? ColourRgb
               : componentCount == 4 ? ColourCmyk
                                     : ColourUnknown;
      break;
    case 1:
      colour = ColourYCbCr;
      break;
    case 2:
      colour = ColourYcck;
      break;
    default:
      colour = ColourUnknown;
      break;
  }
}

JpegDecoder::FrameShape JpegDecoder::CurrentShape() const {
  std::uint32_t writtenFactors = 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    const auto factors = static_cast<std::uint32_t>((components[i]->hSampling << 4) | components[i]->vSampling);
    writtenFactors |= (factors & 0xFF) << (8 * i);
  }
  return FrameShape{width, height, componentCount, sampling, writtenFactors, progressive};
}

std::int32_t JpegDecoder::ComputeGeometry() {
  // The MCU covers the largest factors as written (a frame that is refused keeps 16 by 8).
  std::int32_t hLargest = 1;
  std::int32_t vLargest = 1;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    hLargest = std::max(hLargest, components[i]->hSampling);
    vLargest = std::max(vLargest, components[i]->vSampling);
  }
  mcuWidth = sampling == SamplingOther ? 16 : 8 * hLargest;
  mcuHeight = sampling == SamplingOther ? 8 : 8 * vLargest;
  mcusPerRow = (width + mcuWidth - 1) / mcuWidth;
  mcusPerColumn = (height + mcuHeight - 1) / mcuHeight;
  planeWidth = mcusPerRow * mcuWidth;
  padBottom = mcusPerColumn * mcuHeight - height;
  planeHeight = mcuHeight;  // progressive pictures too are rebuilt one MCU row at a time

  // Every buffer size must fit 32-bit arithmetic: the planes with their border, the coefficient
  // store, and the caller's pixel buffer of one row more than the picture, at 3 bytes a pixel or
  // one byte a component, whichever is more.
  const std::int64_t bytesPerPixel = componentCount > 3 ? componentCount : 3;
  const std::int64_t callerStride = (bytesPerPixel * width + 3) & ~std::int64_t{3};
  const bool fits = FitsInt32((static_cast<std::int64_t>(planeWidth) + 2) * (planeHeight + 2)) &&
                    FitsInt32(static_cast<std::int64_t>(mcusPerRow) * mcusPerColumn * kCoefficientBytesPerMcu) &&
                    FitsInt32(callerStride * (static_cast<std::int64_t>(height) + 1));
  if (!fits) {
    return JpegNotSupported;
  }
  geometryReady = true;
  geometryShape = CurrentShape();
  return JpegOk;
}

std::int32_t JpegDecoder::PrepareScan() {
  if (sampling == SamplingOther) {
    return JpegNotSupported;
  }
  const std::size_t planeBytes = static_cast<std::size_t>(planeWidth) * planeHeight;
  const std::size_t sampledBytes = static_cast<std::size_t>(planeWidth + 2) * (planeHeight + 2);
  for (std::int32_t i = 0; i < componentCount; ++i) {
    JpegComponent& component = *components[i];
    // Not cleared: every sample is written before it is read.
    if (!component.sampledPlane) {
      component.sampledPlane.reset(new std::uint8_t[sampledBytes]);
    }
    if (!component.plane) {
      // A full-resolution component's plane changes places with its decoded plane (UpsampleRow).
      component.plane.reset(new std::uint8_t[component.hFactor == 1 ? sampledBytes : planeBytes]);
    }
    if (!component.savedRow) {
      component.savedRow.reset(new std::uint8_t[3 * static_cast<std::size_t>(planeWidth)]);
    }
  }
  if (progressive != 0 && !coefficientsReady) {
    const std::int32_t mcuCount = mcusPerRow * mcusPerColumn;
    const std::size_t storeBytes = static_cast<std::size_t>(mcuCount) * kCoefficientBytesPerMcu;
    // The store of an earlier picture serves when it is large enough and not more than twice as
    // large: a small picture after a large one does not keep the large store held.
    if (!coefficients || coefficientBytes < storeBytes || coefficientBytes / 2 > storeBytes) {
      coefficients.reset();
      coefficients.reset(new std::uint8_t[storeBytes]);
      coefficientBytes = storeBytes;
    }
    coefficientsReady = true;
    // The MCUs lie 128 x blocksPerMcu bytes apart, so the end of the store is never touched:
    // zeroing only what is used saves the time and the page faults of the rest.
    stub.ippsZero_8u(coefficients.get(), mcuCount * 128 * BlocksPerMcu());
  }
  if (huffmanState == nullptr && stub.ippiDecodeHuffmanStateInitAlloc_JPEG_8u(&huffmanState) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  return JpegOk;
}
