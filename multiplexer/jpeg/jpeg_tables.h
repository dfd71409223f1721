// The decoder's Huffman and quantisation tables: each keeps the raw table of its DHT or DQT
// segment and the form the primitives decode with.
#pragma once

#include <cstdint>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"

class JpegHuffmanTable {
 public:
  explicit JpegHuffmanTable(const IppJpegStub& stub) : stub(stub) {}
  virtual ~JpegHuffmanTable();
  JpegHuffmanTable(const JpegHuffmanTable&) = delete;
  JpegHuffmanTable& operator=(const JpegHuffmanTable&) = delete;

  // Keeps id & 15, tableClass & 15, the 16 code counts and all 256 value bytes, then builds the
  // decoding table. JpegOk, or JpegPrimitiveFailed when the table cannot be built.
  std::int32_t Init(std::uint32_t id, std::uint32_t tableClass, const std::uint8_t (&counts)[16],
                    const std::uint8_t (&values)[256]);

  const IppiDecodeHuffmanSpec* DecodeTable() const { return decodeTable; }

 private:
  std::uint32_t id = 0;
  std::uint32_t tableClass = 0;  // 0 DC, anything else AC
  IppiDecodeHuffmanSpec* decodeTable = nullptr;
  std::uint8_t counts[16] = {};
  std::uint8_t values[256] = {};
  const IppJpegStub& stub;
};

class JpegQuantTable {
 public:
  // Places both tables on 32-byte boundaries inside the object's own storage.
  explicit JpegQuantTable(const IppJpegStub& stub);
  virtual ~JpegQuantTable() = default;
  JpegQuantTable(const JpegQuantTable&) = delete;
  JpegQuantTable& operator=(const JpegQuantTable&) = delete;

  // Keeps tableByte & 15 as the id and the 64 values (zig-zag order; 8 or 16 bits each), then
  // builds the inverse table. JpegOk, or JpegPrimitiveFailed when the primitive refuses.
  std::int32_t Init(std::uint32_t tableByte, const std::uint16_t (&values)[64]);

  const Ipp16u* InverseTable() const { return inverseTable; }

 private:
  std::uint32_t id = 0;
  // 64 raw bytes and 64 16-bit values, each after up to 31 bytes skipped for alignment. The raw
  // bytes are the low bytes of a 16-bit table.
  alignas(8) std::uint8_t storage[256];
  Ipp8u* rawTable;
  Ipp16u* inverseTable;
  const IppJpegStub& stub;
};
