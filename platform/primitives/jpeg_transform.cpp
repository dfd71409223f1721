// libippj20.so, the sample side: quantisation tables, inverse DCT, upsampling and colour
// conversion. Each entry point checks its arguments and hands rows to the active kernels.
#include <cstddef>

#include "platform/primitives/exported.h"
#include "platform/primitives/jpeg_arithmetic.h"
#include "platform/primitives/kernels.h"
#include "platform/primitives/zigzag.h"

namespace {

using primitives::activeKernels;

// The row is widened before the multiplication, so where ptrdiff_t has 64 bits, row 40000 at step
// 70000 gives 2,800,000,000 rather than overflowing an int. The result is signed because upsample
// also asks for row -1.
std::ptrdiff_t rowOffset(int row, int step) { return static_cast<std::ptrdiff_t>(row) * step; }

// The tests run in a fixed order, pointers, then size, then steps, so a call with several errors
// reports the first of these. The array is tested before its elements are read. All planes share
// srcStep; five pixels of three channels need srcStep of at least 5 and dstStep of at least 15. As
// the width is positive by then, a zero or negative step is refused too.
IppStatus checkPlanes(const Ipp8u* const* planes, int count, int srcStep, const Ipp8u* pDst, int dstStep,
                      IppiSize roi, int dstChannels) {
  if (planes == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  for (int c = 0; c < count; ++c) {
    if (planes[c] == nullptr) return ippStsNullPtrErr;
  }
  if (roi.width <= 0 || roi.height <= 0) return ippStsSizeErr;
  if (srcStep < roi.width || dstStep < roi.width * dstChannels) return ippStsStepErr;
  return ippStsNoErr;
}

// A 3 x 2 source with verticalFactor 2 admits destinations up to 6 x 4, so an odd 5 x 3 passes.
// The border samples around the source cannot be checked from these arguments; filling them stays
// the caller's duty.
IppStatus checkUpsampling(const Ipp8u* pSrc, int srcStep, IppiSize srcRoi, const Ipp8u* pDst, int dstStep,
                          IppiSize dstRoi, int verticalFactor) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0) return ippStsSizeErr;
  // Wider than twice the source would read past the one border sample the caller provides.
  if (dstRoi.width > 2 * srcRoi.width || dstRoi.height > verticalFactor * srcRoi.height) return ippStsSizeErr;
  if (srcStep < srcRoi.width || dstStep < dstRoi.width) return ippStsStepErr;
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiQuantInvTableInit_JPEG_8u16u(const Ipp8u* pQuantRawTable, Ipp16u* pQuantInvTable) {
  if (pQuantRawTable == nullptr || pQuantInvTable == nullptr) return ippStsNullPtrErr;
  // Undoing the zig-zag here lets the inverse DCT multiply coefficient and table entry at the same
  // index. Raw entry 2, for example, goes to index 8, the first column of the second row.
  for (int k = 0; k < 64; ++k) pQuantInvTable[primitives::kZigzagToNatural[k]] = pQuantRawTable[k];
  return ippStsNoErr;
}

IppStatus ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(const Ipp16s* pSrc, Ipp8u* pDst, int dstStep,
                                              const Ipp16u* pQuantInvTable) {
  if (pSrc == nullptr || pDst == nullptr || pQuantInvTable == nullptr) return ippStsNullPtrErr;
  // The kernel writes eight bytes in each row, so a smaller step would make rows overwrite each
  // other. This also rules out negative steps, that is, planes stored bottom-up.
  if (dstStep < 8) return ippStsStepErr;
  activeKernels().inverseDct(pSrc, pQuantInvTable, pDst, dstStep);
  return ippStsNoErr;
}

namespace {

// Rows of the doubled plane; with a vertical factor of 2, output row 2j leans on source row
// j - 1 and row 2j + 1 on row j + 1.
IppStatus upsample(const Ipp8u* pSrc, int srcStep, IppiSize srcRoi, Ipp8u* pDst, int dstStep, IppiSize dstRoi,
                   int verticalFactor) {
  if (const IppStatus status = checkUpsampling(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, verticalFactor);
      status != ippStsNoErr) {
    return status;
  }
  const auto& kernels = activeKernels();
  // The destination height drives the loop, so an odd picture simply stops early: five output rows
  // from three source rows end with y = 4, which uses source rows 2 and 1 and never touches the
  // row below the last.
  for (int y = 0; y < dstRoi.height; ++y) {
    Ipp8u* out = pDst + rowOffset(y, dstStep);
    if (verticalFactor == 1) {
      kernels.upsampleH2V1Row(pSrc + rowOffset(y, srcStep), out, dstRoi.width);
    } else {
      const int sourceRow = y >> 1;
      // At y = 0 the far row is -1, which lies before pSrc; at y = 5 of a three-row source it is
      // row 3, just past the end. Both must be readable memory that the caller has filled.
      const int farRow = (y & 1) == 0 ? sourceRow - 1 : sourceRow + 1;
      kernels.upsampleH2V2Row(pSrc + rowOffset(sourceRow, srcStep), pSrc + rowOffset(farRow, srcStep), out,
                              dstRoi.width);
    }
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiSampleUpH2V1_JPEG_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                       IppiSize dstRoiSize) {
  return upsample(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, 1);
}

IppStatus ippiSampleUpH2V2_JPEG_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                       IppiSize dstRoiSize) {
  return upsample(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, 2);
}

namespace {

using YccRowKernel = decltype(primitives::JpegKernels::yccToBgrRow);

// The pointer to member names which kernel to take from the active set, so both pixel orders share
// one check and one loop.
IppStatus convertYcc(const Ipp8u* const planes[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                     YccRowKernel primitives::JpegKernels::*rowKernel) {
  if (const IppStatus status = checkPlanes(planes, 3, srcStep, pDst, dstStep, roi, 3); status != ippStsNoErr) {
    return status;
  }
  // Fetched once before the loop, so a whole picture is converted by one path even if useSimdLevel
  // switches the active set meanwhile.
  const YccRowKernel convertRow = activeKernels().*rowKernel;
  for (int y = 0; y < roi.height; ++y) {
    const std::ptrdiff_t offset = rowOffset(y, srcStep);
    // One offset serves the three planes because they have the same step. The kernel takes one Cb
    // and one Cr for each pixel, so subsampled chroma has to be brought to full size first.
    convertRow(planes[0] + offset, planes[1] + offset, planes[2] + offset, pDst + rowOffset(y, dstStep), roi.width);
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiYCbCrToRGB_JPEG_8u_P3C3R(const Ipp8u* const pSrcYCbCr[3], int srcStep, Ipp8u* pDstRGB, int dstStep,
                                       IppiSize roiSize) {
  return convertYcc(pSrcYCbCr, srcStep, pDstRGB, dstStep, roiSize, &primitives::JpegKernels::yccToRgbRow);
}

IppStatus ippiYCbCrToBGR_JPEG_8u_P3C3R(const Ipp8u* const pSrcYCbCr[3], int srcStep, Ipp8u* pDstBGR, int dstStep,
                                       IppiSize roiSize) {
  return convertYcc(pSrcYCbCr, srcStep, pDstBGR, dstStep, roiSize, &primitives::JpegKernels::yccToBgrRow);
}

// Adobe YCCK: the YCbCr triple is inverted CMY, K is kept. Four-component pictures are rare, so
// this stays portable.
IppStatus ippiYCCKToCMYK_JPEG_8u_P4C4R(const Ipp8u* const pSrcYCCK[4], int srcStep, Ipp8u* pDstCMYK, int dstStep,
                                       IppiSize roiSize) {
  namespace a = primitives::arithmetic;
  if (const IppStatus status = checkPlanes(pSrcYCCK, 4, srcStep, pDstCMYK, dstStep, roiSize, 4);
      status != ippStsNoErr) {
    return status;
  }
  for (int y = 0; y < roiSize.height; ++y) {
    const std::ptrdiff_t offset = rowOffset(y, srcStep);
    Ipp8u* out = pDstCMYK + rowOffset(y, dstStep);
    for (int x = 0; x < roiSize.width; ++x) {
      const a::Rgb rgb = a::yccToRgb(pSrcYCCK[0][offset + x], pSrcYCCK[1][offset + x], pSrcYCCK[2][offset + x]);
      // Clamping comes before the inversion: Y = 255, Cb = 128, Cr = 255 gives r = 433, which
      // clamps to 255 and yields C = 0, whereas 255 - 433 = -178 would wrap to 78 in a byte.
      out[0] = static_cast<Ipp8u>(255 - a::clampToByte(rgb.r));
      out[1] = static_cast<Ipp8u>(255 - a::clampToByte(rgb.g));
      out[2] = static_cast<Ipp8u>(255 - a::clampToByte(rgb.b));
      out[3] = pSrcYCCK[3][offset + x];
      out += 4;
    }
  }
  return ippStsNoErr;
}
