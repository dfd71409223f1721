// From blocks to pixels: the rebuild of a progressive picture from its store, chroma upsampling
// with replicated borders, and colour conversion into the destination, one MCU row at a time.
#include <utility>

#include "multiplexer/jpeg/jpeg_decoder.h"

namespace {

enum class Conversion { CopyC1, CopyP3C3, CopyP4C4, YCbCrToRgb, YCbCrToBgr, YcckToCmyk };

struct ColourPair {
  JpegColour from;
  JpegColour to;
  Conversion conversion;
  std::int32_t planeCount;
  std::int32_t planes[4];  // components whose planes are read, in the primitive's order
};

// Every pair of stream colour and destination colour that converts; any other pair writes
// nothing. Unknown to unknown copies the components as they are, chosen by their count.
constexpr ColourPair kPairs[] = {
    {ColourGrey, ColourGrey, Conversion::CopyC1, 1, {0}},
    {ColourGrey, ColourRgb, Conversion::CopyP3C3, 3, {0, 0, 0}},
    {ColourGrey, ColourBgr, Conversion::CopyP3C3, 3, {0, 0, 0}},
    {ColourRgb, ColourRgb, Conversion::CopyP3C3, 3, {0, 1, 2}},
    {ColourRgb, ColourBgr, Conversion::CopyP3C3, 3, {2, 1, 0}},
    {ColourYCbCr, ColourRgb, Conversion::YCbCrToRgb, 3, {0, 1, 2}},
    {ColourYCbCr, ColourBgr, Conversion::YCbCrToBgr, 3, {0, 1, 2}},
    {ColourCmyk, ColourCmyk, Conversion::CopyP4C4, 4, {0, 1, 2, 3}},
    {ColourYcck, ColourCmyk, Conversion::YcckToCmyk, 4, {0, 1, 2, 3}},
};

constexpr ColourPair kUnknownCopies[] = {
    {ColourUnknown, ColourUnknown, Conversion::CopyC1, 1, {0}},
    {ColourUnknown, ColourUnknown, Conversion::CopyP3C3, 3, {0, 1, 2}},
    {ColourUnknown, ColourUnknown, Conversion::CopyP4C4, 4, {0, 1, 2, 3}},
};

}  // namespace

// The whole picture from the coefficient store, MCU row by MCU row through the same planes,
// upsampling and conversion as a sequential picture: the planes stay one MCU row high and in the
// cache.
std::int32_t JpegDecoder::RebuildImage() {
  for (std::int32_t i = 0; i < componentCount; ++i) {
    if (!quantTables[components[i]->quantSelector]) {
      return JpegBadQuantTableId;  // no table was defined for this component
    }
  }
  for (std::int32_t row = 0; row < mcusPerColumn; ++row) {
    for (std::int32_t column = 0; column < mcusPerRow; ++column) {
      if (const std::int32_t result = ReconstructMcu(StoredMcu(row, column), column); result != JpegOk) {
        return result;
      }
    }
    std::int32_t result = UpsampleRow(row);
    if (result == JpegOk) {
      result = ConvertRow(row);
    }
    if (result != JpegOk) {
      return result;
    }
  }
  return JpegOk;
}

void JpegDecoder::CopyPlaneRow(std::uint8_t* plane, std::int32_t fromRow, std::int32_t toRow) const {
  stub.ippsCopy_8u(plane + static_cast<std::size_t>(fromRow) * planeWidth,
                   plane + static_cast<std::size_t>(toRow) * planeWidth, planeWidth);
}

// The samples of a horizontally subsampled plane sit in columns 1 to planeWidth / 2; the
// upsamplers read one column beyond each side. On the right the picture's own last sample is
// repeated, not the first of the blocks' padding beyond the picture, as a whole-picture upsampler
// does (libjpeg's fancy upsampling among them).
void JpegDecoder::ReplicateSideBorders(std::uint8_t* plane, std::int32_t firstRow, std::int32_t lastRow) const {
  const std::int32_t lastSample = (width + 1) / 2;
  for (std::int32_t row = firstRow; row <= lastRow; ++row) {
    std::uint8_t* samples = plane + static_cast<std::size_t>(row) * planeWidth;
    samples[0] = samples[1];
    samples[lastSample + 1] = samples[lastSample];
  }
}

bool JpegDecoder::HalvesVertically() const { return sampling == Sampling420; }

// The last row of an MCU row of 4:2:0 leans on the first chroma row of the MCU row below, which
// comes only with that row: it is made and converted once that row is decoded, from the last
// chroma row of the row above (kept in rows 0 and 1 of savedRow) and the first one of this row.
std::int32_t JpegDecoder::FinishRowAbove(std::int32_t mcuRow) {
  const std::int32_t halfWidth = planeWidth / 2;
  for (std::int32_t i = 0; i < componentCount; ++i) {
    JpegComponent& component = *components[i];
    if (component.vFactor != 2) {
      continue;
    }
    std::uint8_t* sampled = component.sampledPlane.get();
    std::uint8_t* context = component.savedRow.get();
    ReplicateSideBorders(sampled, 1, 1);
    stub.ippsCopy_8u(sampled + planeWidth, context + 2 * static_cast<std::size_t>(planeWidth), planeWidth);
    // Two rows out of the one kept: the first (below row mcuHeight - 2, already converted) is not
    // used, the second is the picture's.
    Ipp8u* lastRows = component.plane.get() + static_cast<std::size_t>(mcuHeight - 2) * planeWidth;
    if (stub.ippiSampleUpH2V2_JPEG_8u_C1R(context + planeWidth + 1, planeWidth, IppiSize{halfWidth, 1}, lastRows,
                                          planeWidth, IppiSize{planeWidth, 2}) != ippStsNoErr) {
      return JpegPrimitiveFailed;
    }
  }
  return ConvertRows(mcuHeight * mcuRow - 1, mcuHeight - 1, 1);
}

std::int32_t JpegDecoder::UpsampleRow(std::int32_t mcuRow) {
  const std::int32_t halfWidth = planeWidth / 2;
  const IppiSize fullSize{planeWidth, mcuHeight};
  if (mcuRow > 0 && HalvesVertically()) {
    // Before this row's samples replace the planes of the row above.
    if (const std::int32_t result = FinishRowAbove(mcuRow); result != JpegOk) {
      return result;
    }
  }
  for (std::int32_t i = 0; i < componentCount; ++i) {
    JpegComponent& component = *components[i];
    std::uint8_t* sampled = component.sampledPlane.get();
    if (component.hFactor == 1) {
      // A full-resolution plane is what the inverse DCT wrote: the two buffers change places
      // (both are sized alike), and the next MCU row is written into the one just converted.
      std::swap(component.sampledPlane, component.plane);
      continue;
    }
    ReplicateSideBorders(sampled, 0, planeHeight - 1);
    if (component.vFactor == 1) {
      if (stub.ippiSampleUpH2V1_JPEG_8u_C1R(sampled + 1, planeWidth, IppiSize{halfWidth, mcuHeight},
                                            component.plane.get(), planeWidth, fullSize) != ippStsNoErr) {
        return JpegPrimitiveFailed;
      }
      continue;
    }
    // Rows 1 to 8 hold the samples. Above them goes the true last row of the MCU row above (its
    // own first row for the first MCU row); below them their own last row, which is right for the
    // last MCU row only: the others convert their last row later (FinishRowAbove). In the last
    // MCU row the picture may end before the blocks do: below its own last sample row goes that
    // row again, not the blocks' padding.
    const std::int32_t lastSampleRow = mcuHeight / 2;
    const std::int32_t lastPictureSampleRow =
        mcuRow == mcusPerColumn - 1 ? (mcuHeight - padBottom + 1) / 2 : lastSampleRow;
    std::uint8_t* savedRow = component.savedRow.get();
    const std::uint8_t* lastSamples = sampled + static_cast<std::size_t>(lastSampleRow) * planeWidth;
    if (mcuRow == 0) {
      CopyPlaneRow(sampled, 1, 0);
    } else {
      stub.ippsCopy_8u(savedRow, sampled, planeWidth);
    }
    CopyPlaneRow(sampled, lastPictureSampleRow, lastPictureSampleRow + 1);
    stub.ippsCopy_8u(lastSamples, savedRow, planeWidth);
    stub.ippsCopy_8u(lastSamples, savedRow + planeWidth, planeWidth);
    // Only the rows converted now: the last MCU row's picture rows, the other rows' all but their
    // last, which FinishRowAbove makes.
    const IppiSize rowsNow{planeWidth, mcuRow == mcusPerColumn - 1 ? mcuHeight - padBottom : mcuHeight - 1};
    if (stub.ippiSampleUpH2V2_JPEG_8u_C1R(sampled + planeWidth + 1, planeWidth, IppiSize{halfWidth, lastSampleRow},
                                          component.plane.get(), planeWidth, rowsNow) != ippStsNoErr) {
      return JpegPrimitiveFailed;
    }
  }
  return JpegOk;
}

std::int32_t JpegDecoder::ConvertRow(std::int32_t mcuRow) {
  // The last MCU row converts only the rows that belong to the picture; with 4:2:0 the others
  // leave their last row to the next MCU row.
  const bool lastMcuRow = mcuRow == mcusPerColumn - 1;
  const std::int32_t rows = lastMcuRow ? mcuHeight - padBottom : HalvesVertically() ? mcuHeight - 1 : mcuHeight;
  return ConvertRows(mcuHeight * mcuRow, 0, rows);
}

// Converts `rows` rows of the planes, from plane row planeRow, into the destination from picture
// row firstRow, and hands them to the row sink when there is one.
std::int32_t JpegDecoder::ConvertRows(std::int32_t firstRow, std::int32_t planeRow, std::int32_t rows) {
  const std::int32_t destinationRow = sinkRows > 0 ? firstRow % sinkRows : firstRow;
  const std::int32_t result =
      Convert(destination + static_cast<std::size_t>(destStride) * destinationRow, planeRow, rows);
  if (result == JpegOk && rowsFinished) {
    rowsFinished(firstRow, rows);
  }
  return result;
}

std::int32_t JpegDecoder::Convert(std::uint8_t* target, std::int32_t firstRow, std::int32_t rows) {
  // A single component marked YCbCr has no chroma planes: it is shown as grey.
  const JpegColour from = colour == ColourYCbCr && componentCount == 1 ? ColourGrey : colour;
  const ColourPair* pair = nullptr;
  if (from == ColourUnknown && destColour == ColourUnknown) {
    for (const ColourPair& candidate : kUnknownCopies) {
      if (candidate.planeCount == componentCount) {
        pair = &candidate;
      }
    }
    if (pair == nullptr) {
      return JpegNotSupported;  // no copy interleaves this many components
    }
  } else {
    for (const ColourPair& candidate : kPairs) {
      if (candidate.from == from && candidate.to == destColour) {
        pair = &candidate;
      }
    }
    if (pair == nullptr) {
      return JpegOk;  // nothing to write for this pair
    }
  }
  // A colour marked by an Adobe segment need not match the number of components, and the pixels
  // written must fit the destination's bytes per pixel.
  const std::int32_t bytesPerPixel = pair->conversion == Conversion::CopyC1 ? 1 : pair->planeCount;
  const Ipp8u* planes[4] = {};
  for (std::int32_t p = 0; p < pair->planeCount; ++p) {
    if (pair->planes[p] >= componentCount) {
      return JpegNotSupported;
    }
    planes[p] = components[pair->planes[p]]->plane.get() + static_cast<std::size_t>(firstRow) * planeWidth;
  }
  if (bytesPerPixel > destChannels) {
    return JpegNotSupported;
  }
  const IppiSize size{destWidth, rows};
  IppStatus status = ippStsNoErr;
  switch (pair->conversion) {
    case Conversion::CopyC1:
      status = stub.ippiCopy_8u_C1R(planes[0], planeWidth, target, destStride, size);
      break;
    case Conversion::CopyP3C3:
      status = stub.ippiCopy_8u_P3C3R(planes, planeWidth, target, destStride, size);
      break;
    case Conversion::CopyP4C4:
      status = stub.ippiCopy_8u_P4C4R(planes, planeWidth, target, destStride, size);
      break;
    case Conversion::YCbCrToRgb:
      status = stub.ippiYCbCrToRGB_JPEG_8u_P3C3R(planes, planeWidth, target, destStride, size);
      break;
    case Conversion::YCbCrToBgr:
      status = stub.ippiYCbCrToBGR_JPEG_8u_P3C3R(planes, planeWidth, target, destStride, size);
      break;
    case Conversion::YcckToCmyk:
      status = stub.ippiYCCKToCMYK_JPEG_8u_P4C4R(planes, planeWidth, target, destStride, size);
      break;
  }
  return status == ippStsNoErr ? JpegOk : JpegPrimitiveFailed;
}
