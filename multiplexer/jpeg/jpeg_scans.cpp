// Entropy-coded scans: sequential scans MCU by MCU into the planes and the destination,
// progressive scans into the coefficient store, and restarts.
#include "multiplexer/jpeg/jpeg_decoder.h"

namespace {

constexpr std::int32_t kBlockCoefficients = 64;
constexpr std::int32_t kLineCoefficients = 32;  // a 64-byte cache line
constexpr std::int32_t kPrefetchMcus = 4;

// A block the primitives could not finish from the scan's data (the data ended, or a marker came
// before the block's last bit; they complete it from zero bits then) means that the picture is
// not all there. Anything else negative is damaged data.
std::int32_t BlockResult(IppStatus status) {
  if (status == ippStsNoErr) {
    return JpegOk;
  }
  if (status == ippStsJPEGMarkerWarn || status == ippStsJPEGOutOfBufErr) {
    return JpegDataEnded;
  }
  return status < 0 ? JpegPrimitiveFailed : JpegOk;
}

}  // namespace

std::int32_t JpegDecoder::BlocksPerMcu() const {
  std::int32_t blocks = 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    blocks += components[i]->hSampling * components[i]->vSampling;
  }
  return blocks;
}

std::int16_t* JpegDecoder::StoredMcu(std::int32_t row, std::int32_t column) const {
  const std::size_t mcuIndex = static_cast<std::size_t>(mcusPerRow) * row + column;
  return reinterpret_cast<std::int16_t*>(coefficients.get()) +
         mcuIndex * static_cast<std::size_t>(BlocksPerMcu()) * kBlockCoefficients;
}

// Where the block in block row blockRow and block column blockColumn of the decoded area goes: a
// subsampled component keeps a one-sample border to the left (and above) for the upsampling.
std::uint8_t* JpegDecoder::BlockTarget(const JpegComponent& component, std::int32_t blockRow,
                                       std::int32_t blockColumn) const {
  const std::size_t row = static_cast<std::size_t>(8) * blockRow + (component.vFactor == 2 ? 1 : 0);
  const std::size_t column = static_cast<std::size_t>(8) * blockColumn + (component.hFactor == 2 ? 1 : 0);
  return component.sampledPlane.get() + row * planeWidth + column;
}

// The stream carries no default tables: a scan may only select tables it defined.
std::int32_t JpegDecoder::CheckScanTables() const {
  const bool acScan = progressive != 0 && ss != 0 && se != 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    const JpegComponent& component = *components[i];
    if (acScan && i != scanComponent) {
      continue;
    }
    const bool needsDc = progressive == 0 || (!acScan && ah == 0);
    const bool needsAc = progressive == 0 || acScan;
    if ((needsDc && !dcTables[component.dcSelector]) || (needsAc && !acTables[component.acSelector])) {
      return JpegBadHuffmanTable;
    }
    if (progressive == 0 && !quantTables[component.quantSelector]) {
      return JpegBadQuantTableId;
    }
  }
  return JpegOk;
}

std::int32_t JpegDecoder::RestartTest() {
  if (restartInterval != 0 && restartsToGo == 0) {
    return ProcessRestart();
  }
  return JpegOk;
}

std::int32_t JpegDecoder::ProcessRestart() {
  if (stub.ippiDecodeHuffmanStateInit_JPEG_8u(huffmanState) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  for (std::int32_t i = 0; i < componentCount; ++i) {
    components[i]->lastDc = 0;
  }
  // Whatever marker comes next is taken as the restart marker; its number is not checked, so
  // a stream with restart markers out of sequence still decodes.
  if (marker == 0xFF && position > 0) {
    --position;
    marker = 0;
  }
  if (marker == 0 && FindNextMarker() != JpegOk) {
    return JpegDataEnded;  // the data ends where a restart marker is due
  }
  nextRestart = (nextRestart + 1) % 8;
  marker = 0;
  restartsToGo = restartInterval;
  return JpegOk;
}

// Every scan starts with an empty bit buffer and no marker pending.
std::int32_t JpegDecoder::BeginScan() {
  const std::int32_t result = CheckScanTables();
  if (result != JpegOk) {
    return result;
  }
  if (stub.ippiDecodeHuffmanStateInit_JPEG_8u(huffmanState) != ippStsNoErr) {
    return JpegPrimitiveFailed;
  }
  marker = 0;
  return JpegOk;
}

// Dequantises and inverse-transforms the blocks of one MCU, in frame order, into the sampled
// planes of its MCU row.
std::int32_t JpegDecoder::ReconstructMcu(const Ipp16s* blocks, std::int32_t column) {
  const std::size_t blockRowBytes = static_cast<std::size_t>(8) * planeWidth;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    const JpegComponent& component = *components[i];
    const Ipp16u* inverseTable = quantTables[component.quantSelector]->InverseTable();
    Ipp8u* const firstTarget = BlockTarget(component, 0, component.hSampling * column);
    for (std::int32_t v = 0; v < component.vSampling; ++v) {
      for (std::int32_t h = 0; h < component.hSampling; ++h, blocks += kBlockCoefficients) {
        Ipp8u* target = firstTarget + v * blockRowBytes + 8 * h;
        if (stub.ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(blocks, target, planeWidth, inverseTable) < 0) {
          return JpegPrimitiveFailed;
        }
      }
    }
  }
  return JpegOk;
}

std::int32_t JpegDecoder::DecodeSequentialScan() {
  std::int32_t result = BeginScan();
  if (result != JpegOk) {
    return result;
  }
  // One MCU of blocks, decoded into and dequantised from the same aligned buffer.
  alignas(16) std::uint8_t mcuStorage[kMaxBlocksPerMcu * kBlockCoefficients * 2 + 32];
  Ipp16s* const mcu = static_cast<Ipp16s*>(stub.ippAlignPtr(mcuStorage, 32));

  // The tables and the DC predictor of each block of an MCU, in frame order whatever the scan's
  // order, looked up once for the scan.
  struct BlockCoding {
    const IppiDecodeHuffmanSpec* dcTable;
    const IppiDecodeHuffmanSpec* acTable;
    std::int16_t* lastDc;
  };
  BlockCoding coding[kMaxBlocksPerMcu];
  std::int32_t blockCount = 0;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    JpegComponent& component = *components[i];
    for (std::int32_t n = component.hSampling * component.vSampling; n > 0; --n) {
      coding[blockCount++] = {dcTables[component.dcSelector]->DecodeTable(),
                              acTables[component.acSelector]->DecodeTable(), &component.lastDc};
    }
  }

  for (std::int32_t row = 0; row < mcusPerColumn; ++row) {
    for (std::int32_t column = 0; column < mcusPerRow; ++column) {
      result = RestartTest();
      if (result != JpegOk) {
        return result;
      }
      Ipp16s* block = mcu;
      for (std::int32_t b = 0; b < blockCount; ++b, block += kBlockCoefficients) {
        const IppStatus status =
            stub.ippiDecodeHuffman8x8_JPEG_1u16s_C1(source, sourceSize, &position, block, coding[b].lastDc, &marker,
                                                    coding[b].dcTable, coding[b].acTable, huffmanState);
        if (const std::int32_t result = BlockResult(status); result != JpegOk) {
          return result;
        }
      }
      result = ReconstructMcu(mcu, column);
      if (result != JpegOk) {
        return result;
      }
      --restartsToGo;
    }
    result = UpsampleRow(row);
    if (result == JpegOk) {
      result = ConvertRow(row);
    }
    if (result != JpegOk) {
      return result;
    }
  }
  return JpegOk;
}

std::int32_t JpegDecoder::DecodeProgressiveScan() {
  const std::int32_t result = BeginScan();
  if (result != JpegOk) {
    return result;
  }
  return ss != 0 && se != 0 ? DecodeProgressiveAcScan() : DecodeProgressiveDcScan();
}

// An AC scan covers one component, block by block in raster order over that component; only
// blocks that hold the component's samples are in the stream.
std::int32_t JpegDecoder::DecodeProgressiveAcScan() {
  if (ss > se || se > 63) {
    return JpegNotSupported;  // a band outside the 64 coefficients of a block
  }
  JpegComponent& component = *components[scanComponent];
  const IppiDecodeHuffmanSpec* acTable = acTables[component.acSelector]->DecodeTable();
  std::int32_t blocksBefore = 0;  // blocks of the components ahead of this one in an MCU
  for (std::int32_t i = 0; i < componentCount; ++i) {
    if (components[i]->index < component.index) {
      blocksBefore += components[i]->hSampling * components[i]->vSampling;
    }
  }
  const std::int32_t mcuCoefficients = BlocksPerMcu() * kBlockCoefficients;
  // The component's own samples: the picture scaled by its factors against the largest ones.
  const std::int32_t sampleColumns = (width * component.hSampling + mcuWidth / 8 - 1) / (mcuWidth / 8);
  const std::int32_t sampleRows = (height * component.vSampling + mcuHeight / 8 - 1) / (mcuHeight / 8);
  for (std::int32_t row = 0; row < mcusPerColumn; ++row) {
    for (std::int32_t j = 0; j < component.vSampling; ++j) {
      if ((component.vSampling * row + j) * 8 >= sampleRows) {
        break;
      }
      Ipp16s* const firstBlock = StoredMcu(row, 0) + (blocksBefore + component.hSampling * j) * kBlockCoefficients;
      for (std::int32_t column = 0; column < mcusPerRow; ++column) {
        Ipp16s* block = firstBlock + static_cast<std::size_t>(column) * mcuCoefficients;
        if (column + kPrefetchMcus < mcusPerRow) {
          // The store holds whole MCUs, so a scan of one component strides through it: fetch the
          // blocks a few MCUs ahead while these are decoded.
          const Ipp16s* ahead = block + kPrefetchMcus * mcuCoefficients;
          for (std::int32_t line = 0; line < component.hSampling * kBlockCoefficients; line += kLineCoefficients) {
            __builtin_prefetch(ahead + line, 1);
          }
        }
        for (std::int32_t h = 0; h < component.hSampling; ++h, block += kBlockCoefficients) {
          if ((component.hSampling * column + h) * 8 >= sampleColumns) {
            break;
          }
          if (const std::int32_t restart = RestartTest(); restart != JpegOk) {
            return restart;
          }
          const int first = static_cast<int>(ss);
          const int last = static_cast<int>(se);
          const int low = static_cast<int>(al);
          const IppStatus status =
              ah == 0 ? stub.ippiDecodeHuffman8x8_ACFirst_JPEG_1u16s_C1(source, sourceSize, &position, block, &marker,
                                                                        first, last, low, acTable, huffmanState)
                      : stub.ippiDecodeHuffman8x8_ACRefine_JPEG_1u16s_C1(source, sourceSize, &position, block, &marker,
                                                                         first, last, low, acTable, huffmanState);
          if (const std::int32_t result = BlockResult(status); result != JpegOk) {
            return result;
          }
          --restartsToGo;
        }
      }
    }
  }
  if (al == 0) {
    component.acDone = 1;
  }
  return JpegOk;
}

// A DC scan covers every MCU and every component of the frame, whatever components it names.
std::int32_t JpegDecoder::DecodeProgressiveDcScan() {
  const int low = static_cast<int>(al);
  // The MCUs lie one after the other in the store, in raster order.
  Ipp16s* block = StoredMcu(0, 0);
  for (std::int32_t row = 0; row < mcusPerColumn; ++row) {
    for (std::int32_t column = 0; column < mcusPerRow; ++column) {
      std::int32_t result = RestartTest();
      if (result != JpegOk) {
        return result;
      }
      for (std::int32_t i = 0; i < componentCount; ++i) {
        JpegComponent& component = *components[i];
        const IppiDecodeHuffmanSpec* dcTable = ah == 0 ? dcTables[component.dcSelector]->DecodeTable() : nullptr;
        for (std::int32_t n = component.hSampling * component.vSampling; n > 0; --n, block += kBlockCoefficients) {
          const IppStatus status =
              ah == 0 ? stub.ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(source, sourceSize, &position, block,
                                                                        &component.lastDc, &marker, low, dcTable,
                                                                        huffmanState)
                      : stub.ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1(source, sourceSize, &position, block,
                                                                         &marker, low, huffmanState);
          if (const std::int32_t result = BlockResult(status); result != JpegOk) {
            return result;
          }
        }
      }
      --restartsToGo;
    }
  }
  if (al == 0) {
    dcDone = 1;
  }
  return JpegOk;
}
