// JpegDecoder: decodes one baseline, extended sequential or progressive (Huffman-coded, 8-bit)
// JPEG picture at a time into a caller's pixel buffer, with the primitives bound by IppJpegStub.
//
// Per picture, on one thread:
//   decoder.Reset();                       // a new or closed decoder only
//   decoder.SetSource(bytes, byteCount);   // not copied; must outlive ReadData
//   decoder.ReadHeader(width, height, channels, colour, sampling);
//   decoder.SetDestination(pixels, width, stride, height, bytesPerPixel, destColour);
//   decoder.ReadData();
//   decoder.Close();                       // whatever the results were
// Every step returns a JpegResult (0 for success); after a failure skip to Close. Sequential
// pictures are written MCU row by MCU row with planes of one MCU row; progressive pictures are
// kept as coefficients and written, through the same planes, once their data has ended with
// every component's last bit. Data that ends before the picture is whole fails (JpegDataEnded),
// also when EOI closes it.
//
// Destinations: ColourBgr (3 bytes a pixel) for 1 and 3 channels, ColourCmyk (4 bytes) for 4;
// the destination must be the picture's own width and height.
//
// Nothing here throws except std::bad_alloc when memory runs out; damaged data gives a negative
// result and never a read or write outside the source, the destination or the decoder's buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_codes.h"
#include "multiplexer/jpeg/jpeg_tables.h"

class JpegComponent {
 public:
  JpegComponent() = default;
  virtual ~JpegComponent() = default;
  JpegComponent(const JpegComponent&) = delete;
  JpegComponent& operator=(const JpegComponent&) = delete;

  std::uint32_t id = 0;       // Ci of the frame header
  std::int32_t index = 0;     // position in a progressive frame header
  std::int32_t hSampling = 0;  // Hi, 1-15
  std::int32_t vSampling = 0;  // Vi, 1-15
  std::uint32_t hFactor = 0;  // upsampling factor, 1 or 2
  std::uint32_t vFactor = 0;
  std::uint32_t quantSelector = 0;  // Tqi of the frame header
  std::uint32_t dcSelector = 0;     // Tdj, Taj of the last scan that named the component
  std::uint32_t acSelector = 0;
  std::uint32_t acDone = 0;  // a progressive AC scan with al 0 has been decoded
  std::int16_t lastDc = 0;   // DC predictor
  std::unique_ptr<std::uint8_t[]> plane;         // full resolution, planeWidth bytes a row
  std::unique_ptr<std::uint8_t[]> sampledPlane;  // as decoded, with a one-sample border
  // Sequential 4:2:0: the last sample row of the previous MCU row (twice) and the first of this one.
  std::unique_ptr<std::uint8_t[]> savedRow;
};

class JpegDecoder {
 public:
  explicit JpegDecoder(const IppJpegStub& stub);
  virtual ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Clears the stream state for a new picture; the destination is kept.
  void Reset();
  std::int32_t SetSource(const std::uint8_t* bytes, std::int32_t byteCount);
  // Parses up to the first scan; the outputs are written only on success. Data that ends with EOI
  // before any frame succeeds with a width and height of 0, which the caller must refuse.
  std::int32_t ReadHeader(std::int32_t& widthOut, std::int32_t& heightOut, std::int32_t& channelsOut,
                          JpegColour& colourOut, JpegSampling& samplingOut);
  std::int32_t SetDestination(std::uint8_t* pixels, std::int32_t pixelWidth, std::int32_t stride,
                              std::int32_t pixelHeight, std::int32_t channels, JpegColour pixelColour);
  // Optional, after SetDestination: the destination then holds only `rows` rows (SinkRows() or a
  // multiple of the MCU height above it), used in turn: picture row y goes to row y % rows, and `finished` is told
  // of each run of rows as soon as they are written, in order, before their memory is used again.
  // For callers that pass the picture on as it is decoded; Close ends it.
  using RowsFinished = std::function<void(std::int32_t firstRow, std::int32_t rowCount)>;
  void SetRowSink(std::int32_t rows, RowsFinished finished);
  // The fewest rows SetRowSink takes, once ReadHeader has succeeded: two MCU rows.
  std::int32_t SinkRows() const { return 2 * mcuHeight; }
  // Decodes every scan, from the one ReadHeader stopped at up to EOI, into the destination.
  std::int32_t ReadData();
  // Releases everything the decoder owns.
  std::int32_t Close();
  // Releases the text of the last COM segment (nothing in the system reads it).
  void ReleaseComment();

 private:
  friend struct JpegDecoderProbe;  // read-only view for the decoder's tests

  enum class ParseMode { Header, Data };

  static constexpr std::int32_t kMaxBlocksPerMcu = 10;  // T.81's limit; 4:2:0 with four components

  // Byte reading and segments (jpeg_segments.cpp).
  bool Available(std::int32_t byteCount) const;
  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  void Advance(std::int32_t byteCount);
  std::int32_t FindNextMarker();
  std::int32_t SkipSegment();
  std::int32_t ParseMarkers(ParseMode mode);
  std::int32_t DecodeScan();
  std::int32_t FinishPicture();
  std::int32_t ParseAPP0();
  std::int32_t ParseAPP14();
  std::int32_t ParseCOM();
  std::int32_t ParseDQT();
  std::int32_t ParseDHT();
  std::int32_t ParseSOF(bool progressiveFrame, ParseMode mode);
  std::int32_t ParseDRI();
  std::int32_t ParseSOS();
  void DecideSampling();
  void SetUpsamplingFactors();
  void DecideColour();
  std::int32_t ComputeGeometry();
  std::int32_t PrepareScan();

  // Scans (jpeg_scans.cpp).
  std::int32_t CheckScanTables() const;
  std::int32_t BeginScan();
  std::int32_t DecodeSequentialScan();
  std::int32_t DecodeProgressiveScan();
  std::int32_t DecodeProgressiveAcScan();
  std::int32_t DecodeProgressiveDcScan();
  std::int32_t RestartTest();
  std::int32_t ProcessRestart();
  std::int32_t BlocksPerMcu() const;
  std::int16_t* StoredMcu(std::int32_t row, std::int32_t column) const;
  std::uint8_t* BlockTarget(const JpegComponent& component, std::int32_t blockRow, std::int32_t blockColumn) const;

  // Pixels (jpeg_pixels.cpp).
  std::int32_t ReconstructMcu(const Ipp16s* blocks, std::int32_t column);
  std::int32_t RebuildImage();
  bool HalvesVertically() const;
  std::int32_t FinishRowAbove(std::int32_t mcuRow);
  std::int32_t UpsampleRow(std::int32_t mcuRow);
  std::int32_t ConvertRow(std::int32_t mcuRow);
  std::int32_t ConvertRows(std::int32_t firstRow, std::int32_t planeRow, std::int32_t rows);
  std::int32_t Convert(std::uint8_t* target, std::int32_t firstRow, std::int32_t rows);
  void CopyPlaneRow(std::uint8_t* plane, std::int32_t fromRow, std::int32_t toRow) const;
  void ReplicateSideBorders(std::uint8_t* plane, std::int32_t firstRow, std::int32_t lastRow) const;

  const IppJpegStub& stub;
  const std::uint8_t* source = nullptr;
  std::int32_t sourceSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t componentCount = 0;
  JpegSampling sampling = Sampling444;
  JpegColour colour = ColourUnknown;
  std::int32_t restartInterval = 0;
  std::uint32_t progressive = 0;
  std::uint32_t hasComment = 0;
  std::int32_t commentLength = 0;
  std::unique_ptr<char[]> comment;
  std::uint32_t hasJfif = 0;
  std::uint32_t hasAdobe = 0;
  std::int32_t adobeTransform = 0;
  std::uint8_t* destination = nullptr;
  std::int32_t destWidth = 0;
  std::int32_t destHeight = 0;
  std::int32_t destStride = 0;
  std::int32_t destChannels = 0;
  JpegColour destColour = ColourUnknown;
  std::int32_t sinkRows = 0;  // rows of the destination with a row sink; 0 for the whole picture
  RowsFinished rowsFinished;
  std::int32_t mcusPerRow = 0;
  std::int32_t mcusPerColumn = 0;
  std::int32_t mcuWidth = 0;
  std::int32_t mcuHeight = 0;
  std::int32_t planeWidth = 0;
  std::int32_t planeHeight = 0;
  std::int32_t padBottom = 0;
  std::int32_t restartsToGo = 0;
  std::int32_t nextRestart = 0;
  std::int32_t position = 0;
  std::int32_t scanLength = 0;
  std::int32_t scanComponent = 0;
  std::uint32_t ss = 0;
  std::uint32_t se = 0;
  std::uint32_t ah = 0;
  std::uint32_t al = 0;
  std::uint32_t dcDone = 0;
  std::int32_t acDoneCount = 0;
  std::int32_t marker = 0;  // marker code met and not yet handled, 0 for none
  // The progressive coefficient store, kept over Close for the next picture: a store of a
  // large picture comes straight from the system's memory map, and mapping it afresh for every
  // frame of a camera's stream costs a page fault for every 4 KiB it uses. `coefficientsReady`
  // says that this picture has cleared it.
  std::unique_ptr<std::uint8_t[]> coefficients;
  std::size_t coefficientBytes = 0;
  bool coefficientsReady = false;
  IppiDecodeHuffmanState* huffmanState = nullptr;
  std::unique_ptr<JpegQuantTable> quantTables[4];
  std::unique_ptr<JpegHuffmanTable> dcTables[4];
  std::unique_ptr<JpegHuffmanTable> acTables[4];
  std::unique_ptr<JpegComponent> components[4];

  // The frame the geometry and buffers were computed for by ReadHeader; a later frame header
  // must describe the same frame.
  struct FrameShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t componentCount = 0;
    JpegSampling sampling = Sampling444;
    // Each component's factors as written, a byte each: they lay out the MCU, its blocks and the
    // planes, which one sampling class can be written in several ways (1x1 or 1x2 throughout).
    std::uint32_t writtenFactors = 0;
    std::uint32_t progressive = 0;
    bool operator==(const FrameShape&) const = default;
  };
  FrameShape CurrentShape() const;
  std::int32_t scanCount = 0;  // scans decoded by ReadData
  bool rebuildPending = false;  // a progressive picture's coefficients changed since its last rebuild
  bool geometryReady = false;
  FrameShape geometryShape;
};
