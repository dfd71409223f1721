#include "multiplexer/jpeg/jpeg_tables.h"

#include <cstring>

#include "multiplexer/jpeg/jpeg_codes.h"

JpegHuffmanTable::~JpegHuffmanTable() {
  if (decodeTable != nullptr) {
    stub.ippiDecodeHuffmanSpecFree_JPEG_8u(decodeTable);
  }
}

std::int32_t JpegHuffmanTable::Init(std::uint32_t tableId, std::uint32_t tableClassCode,
                                    const std::uint8_t (&codeCounts)[16], const std::uint8_t (&valueBytes)[256]) {
  id = tableId & 15;
  tableClass = tableClassCode & 15;
  std::memcpy(counts, codeCounts, sizeof counts);
  std::memcpy(values, valueBytes, sizeof values);
  if (decodeTable != nullptr) {
    stub.ippiDecodeHuffmanSpecFree_JPEG_8u(decodeTable);
    decodeTable = nullptr;
  }
  if (stub.ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(counts, values, &decodeTable) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  return JpegOk;
}

JpegQuantTable::JpegQuantTable(const IppJpegStub& stub) : stub(stub) {
  rawTable = static_cast<Ipp8u*>(stub.ippAlignPtr(storage, 32));
  inverseTable = static_cast<Ipp16u*>(stub.ippAlignPtr(rawTable + 64, 32));
  std::memset(rawTable, 0, 4);
  std::memset(inverseTable, 0, 4);
}

std::int32_t JpegQuantTable::Init(std::uint32_t tableByte, const std::uint8_t (&values)[64]) {
  id = tableByte & 15;
  std::memcpy(rawTable, values, 64);
  if (stub.ippiQuantInvTableInit_JPEG_8u16u(rawTable, inverseTable) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  return JpegOk;
}
