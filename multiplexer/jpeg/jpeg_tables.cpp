/*
 * Builds the forms of the Huffman and quantisation tables that the scans pass to the primitives. A
 * new object holds no usable table until its Init succeeds. Init stores the raw values first and
 * can run again on the same object to replace its table.
 */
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
  // The primitive allocates a spec on each build, so a redefined table gives back its old one
  // first. The null keeps the destructor from freeing it again if the build fails.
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
  // The raw table's 64 bytes end on a 32-byte boundary, so nothing more is skipped here: at most
  // 31 + 64 + 128 = 223 of the 256 bytes are used.
  inverseTable = static_cast<Ipp16u*>(stub.ippAlignPtr(rawTable + 64, 32));
  std::memset(rawTable, 0, 4);
  std::memset(inverseTable, 0, 4);
}

std::int32_t JpegQuantTable::Init(std::uint32_t tableByte, const std::uint16_t (&values)[64]) {
  id = tableByte & 15;
  Ipp8u highBytes[64];
  bool wide = false;
  for (int k = 0; k < 64; ++k) {
    rawTable[k] = static_cast<Ipp8u>(values[k] & 0xFF);
    highBytes[k] = static_cast<Ipp8u>(values[k] >> 8);
    wide = wide || highBytes[k] != 0;
  }
  if (stub.ippiQuantInvTableInit_JPEG_8u16u(rawTable, inverseTable) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  if (!wide) {
    return JpegOk;
  }
  // The primitive takes 8-bit values and keeps each as one 16-bit entry of the inverse table, so a
  // table of 16-bit values is the table of its high bytes times 256 plus that of its low bytes.
  Ipp16u highTable[64];
  if (stub.ippiQuantInvTableInit_JPEG_8u16u(highBytes, highTable) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  for (int i = 0; i < 64; ++i) {
    // For the value 291 the high byte is 1 and the low byte 35, and 1 << 8 | 35 gives 291 again.
    inverseTable[i] = static_cast<Ipp16u>(highTable[i] << 8 | inverseTable[i]);
  }
  return JpegOk;
}
