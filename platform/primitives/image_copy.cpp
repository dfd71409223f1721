// libippi20.so: rectangle copies and the interleaving of planes into pixels.
#include <cstddef>
#include <cstring>

#include "platform/primitives/exported.h"
#include "platform/primitives/kernels.h"

namespace {

// Copies a rectangle of bytes row by row, or merges three or four planes into packed pixels. The
// arguments are checked first, so a bad pointer, size or step returns an error status before any
// pixel is written. Both plane entry points share one template, which hands the rows to a kernel
// taken from the active set, while the single-channel copy uses memcpy. Steps count bytes and may
// exceed the row length.
IppStatus checkRegion(const void* pDst, int dstStep, IppiSize roi, int bytesPerPixel) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (roi.width <= 0 || roi.height <= 0) return ippStsSizeErr;
  if (dstStep < roi.width * bytesPerPixel) return ippStsStepErr;
  return ippStsNoErr;
}

// Interleaves `Channels` planes that share one row step into pixels of `Channels` bytes.
template <int Channels>
IppStatus interleavePlanes(const Ipp8u* const pSrc[Channels], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  // The array parameter is really a pointer, so it can be null itself and is tested before its
  // entries are read.
  if (pSrc == nullptr) return ippStsNullPtrErr;
  for (int c = 0; c < Channels; ++c) {
    if (pSrc[c] == nullptr) return ippStsNullPtrErr;
  }
  if (const IppStatus status = checkRegion(pDst, dstStep, roi, Channels); status != ippStsNoErr) return status;
  if (srcStep < roi.width) return ippStsStepErr;
  const auto& kernels = primitives::activeKernels();
  const auto interleaveRow = Channels == 3 ? kernels.interleave3Row : kernels.interleave4Row;
  for (int y = 0; y < roi.height; ++y) {
    // Widened before multiplying: row 50000 at a step of 60000 is 3000000000, beyond a 32-bit int.
    const std::ptrdiff_t rowOffset = static_cast<std::ptrdiff_t>(y) * srcStep;
    const Ipp8u* row[Channels];
    for (int c = 0; c < Channels; ++c) row[c] = pSrc[c] + rowOffset;
    interleaveRow(row, pDst + static_cast<std::ptrdiff_t>(y) * dstStep, roi.width);
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (pSrc == nullptr) return ippStsNullPtrErr;
  if (const IppStatus status = checkRegion(pDst, dstStep, roiSize, 1); status != ippStsNoErr) return status;
  if (srcStep < roiSize.width) return ippStsStepErr;
  for (int y = 0; y < roiSize.height; ++y) {
    // Writes width bytes per row, so padding up to dstStep keeps its contents; memcpy needs rows
    // that do not overlap.
    std::memcpy(pDst + static_cast<std::ptrdiff_t>(y) * dstStep, pSrc + static_cast<std::ptrdiff_t>(y) * srcStep,
                static_cast<std::size_t>(roiSize.width));
  }
  return ippStsNoErr;
}

IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return interleavePlanes<3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_8u_P4C4R(const Ipp8u* const pSrc[4], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return interleavePlanes<4>(pSrc, srcStep, pDst, dstStep, roiSize);
}
