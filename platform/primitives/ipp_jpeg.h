// Our own declarations of the JPEG primitives that the decoder loads by name from
// libippcore.so, libippi20.so, libippj20.so and libipps20.so. The decoder never links them: it
// resolves each name at run time and calls through pointers of the types below.
//
// Conventions every function keeps:
//  - the result is an IppStatus, 0 for success, negative for an error, positive for a warning
//    (ippAlignPtr and ippMalloc return addresses); on an error nothing is written except what the
//    function says;
//  - a "step" is the distance in bytes between the starts of two rows;
//  - a block is 64 Ipp16s coefficients in natural (row-major) order; the Huffman functions write
//    it in that order, the dequantising inverse DCT reads it in that order;
//  - a raw quantisation table is 64 bytes in the zig-zag order of the DQT segment; the inverse
//    table built from it is 64 Ipp16u, each raw value kept whole in one of them (so the table of
//    16-bit values is 256 times the table of their high bytes plus that of their low bytes); the
//    order of the entries only the dequantising inverse DCT relies on;
//  - the Huffman functions never read at or past pSrc[nSrcLenBytes] and advance *pSrcCurrPos
//    over the bytes they have taken into the state's bit buffer. When they meet a marker (0xFF
//    followed by a byte other than 0x00) they store the marker's second byte in *pMarker and
//    leave *pSrcCurrPos just after that byte, so that the caller can read the marker's segment
//    from there; a 0xFF that is the last byte of the data is stored as the marker 0xFF with
//    *pSrcCurrPos at the end of the data. While *pMarker is not 0 they read no more bytes and go
//    on as if the rest of the scan were zero bits; a block that needed any of those bits is
//    completed from them and gives the warning ippStsJPEGMarkerWarn (the scan's data ended
//    before the block). Data that ends without a marker before a block is complete gives
//    ippStsJPEGOutOfBufErr. The bit buffer and
//    the end-of-band run carry over between calls in the state; ippiDecodeHuffmanStateInit
//    discards both (start of a scan, restart marker);
//  - a bit pattern that no code of the table matches gives ippStsJPEGHuffCodeErr, a DC
//    category above 15 or a spectral band or point transform outside T.81's ranges
//    ippStsJPEGDCTRangeErr;
//  - no function allocates memory except the two InitAlloc functions and ippMalloc;
//  - all functions are safe to call concurrently on separate data.
#pragma once

#include <cstdint>

extern "C" {

typedef std::uint8_t Ipp8u;
typedef std::int16_t Ipp16s;
typedef std::uint16_t Ipp16u;
typedef std::int32_t Ipp32s;
typedef int IppStatus;

struct IppiSize {
  int width;
  int height;
};

// Opaque to the decoder; defined by the primitives.
struct IppiDecodeHuffmanSpec;
struct IppiDecodeHuffmanState;

enum : IppStatus {
  ippStsNoErr = 0,
  ippStsErr = -2,
  ippStsSizeErr = -6,
  ippStsNullPtrErr = -8,
  ippStsMemAllocErr = -9,
  ippStsJPEGHuffTableErr = -64,
  ippStsJPEGOutOfBufErr = -65,
  ippStsJPEGDCTRangeErr = -66,
  ippStsJPEGHuffCodeErr = -67,
  ippStsStepErr = -14,
  ippStsJPEGMarkerWarn = 27,  // a warning: the block was completed from zero bits after a marker
};

// ---- libippi20.so ----
IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiCopy_8u_P4C4R(const Ipp8u* const pSrc[4], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);

// ---- libippj20.so ----
IppStatus ippiDecodeHuffmanStateFree_JPEG_8u(IppiDecodeHuffmanState* pState);
IppStatus ippiDecodeHuffmanStateInit_JPEG_8u(IppiDecodeHuffmanState* pState);
IppStatus ippiDecodeHuffmanStateInitAlloc_JPEG_8u(IppiDecodeHuffmanState** ppState);

IppStatus ippiYCbCrToRGB_JPEG_8u_P3C3R(const Ipp8u* const pSrcYCbCr[3], int srcStep, Ipp8u* pDstRGB, int dstStep,
                                       IppiSize roiSize);
IppStatus ippiYCbCrToBGR_JPEG_8u_P3C3R(const Ipp8u* const pSrcYCbCr[3], int srcStep, Ipp8u* pDstBGR, int dstStep,
                                       IppiSize roiSize);
IppStatus ippiYCCKToCMYK_JPEG_8u_P4C4R(const Ipp8u* const pSrcYCCK[4], int srcStep, Ipp8u* pDstCMYK, int dstStep,
                                       IppiSize roiSize);

// Triangle-filter ("fancy") 2:1 upsampling of one chroma plane: H2V1 doubles the width,
// H2V2 the width and the height. The destination region may be smaller than the doubled source
// region (a picture of odd size), never larger (ippStsSizeErr). Each output sample weighs its
// nearest source sample 3/4 and the next one 1/4 (in both directions for H2V2), so the functions
// read one sample beyond the left and right end of every source row, and H2V2 also the row above
// the first and the row below the last: the caller fills those borders (usually by replication).
IppStatus ippiSampleUpH2V1_JPEG_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                       IppiSize dstRoiSize);
IppStatus ippiSampleUpH2V2_JPEG_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                       IppiSize dstRoiSize);

// Dequantise, inverse-transform (accurate integer DCT), level-shift by 128 and saturate one block
// into an 8 x 8 region of a plane. pSrc needs no particular alignment; dequantised coefficients
// are kept to 16 bits (wrapping), which every 8-bit picture satisfies; any 16-bit coefficient and
// table value is defined.
IppStatus ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R(const Ipp16s* pSrc, Ipp8u* pDst, int dstStep,
                                              const Ipp16u* pQuantInvTable);

// Sequential block: writes all 64 coefficients, adds the DC difference to *pLastDC.
IppStatus ippiDecodeHuffman8x8_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos, Ipp16s* pDst,
                                             Ipp16s* pLastDC, int* pMarker, const IppiDecodeHuffmanSpec* pDcTable,
                                             const IppiDecodeHuffmanSpec* pAcTable,
                                             IppiDecodeHuffmanState* pDecHuffState);
// Progressive scans add to a block that holds the earlier scans' coefficients: AC first writes
// the non-zero coefficients Ss..Se (1 <= Ss <= Se <= 63) scaled by 2^Al, AC refine corrects
// Ss..Se by the bit Al, DC first writes the DC coefficient (*pLastDC carries the prediction),
// DC refine sets bit Al of the DC coefficient. Al is at most 13.
IppStatus ippiDecodeHuffman8x8_ACFirst_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                     Ipp16s* pDst, int* pMarker, int Ss, int Se, int Al,
                                                     const IppiDecodeHuffmanSpec* pAcTable,
                                                     IppiDecodeHuffmanState* pDecHuffState);
IppStatus ippiDecodeHuffman8x8_ACRefine_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                      Ipp16s* pDst, int* pMarker, int Ss, int Se, int Al,
                                                      const IppiDecodeHuffmanSpec* pAcTable,
                                                      IppiDecodeHuffmanState* pDecHuffState);
IppStatus ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                     Ipp16s* pDst, Ipp16s* pLastDC, int* pMarker, int Al,
                                                     const IppiDecodeHuffmanSpec* pDcTable,
                                                     IppiDecodeHuffmanState* pDecHuffState);
IppStatus ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1(const Ipp8u* pSrc, int nSrcLenBytes, int* pSrcCurrPos,
                                                      Ipp16s* pDst, int* pMarker, int Al,
                                                      IppiDecodeHuffmanState* pDecHuffState);

IppStatus ippiDecodeHuffmanSpecFree_JPEG_8u(IppiDecodeHuffmanSpec* pDecHuffSpec);
// pListBits: the 16 code-length counts of a DHT table; pListVals: its symbol values (up to 256).
// Refuses (negative status) a table whose counts overflow the code space or exceed 256 symbols.
IppStatus ippiDecodeHuffmanSpecInitAlloc_JPEG_8u(const Ipp8u* pListBits, const Ipp8u* pListVals,
                                                 IppiDecodeHuffmanSpec** ppDecHuffSpec);
// pQuantInvTable: 64 entries, no alignment required.
IppStatus ippiQuantInvTableInit_JPEG_8u16u(const Ipp8u* pQuantRawTable, Ipp16u* pQuantInvTable);

// ---- libipps20.so ----
IppStatus ippsZero_8u(Ipp8u* pDst, int len);
IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);

// ---- libippcore.so ----
// The first address at or above ptr that is a multiple of alignBytes (a power of two; any other
// value returns ptr unchanged).
void* ippAlignPtr(void* ptr, int alignBytes);
// 64-byte aligned memory, or null for a length <= 0 or when memory is exhausted.
void* ippMalloc(int length);
void ippFree(void* ptr);

}  // extern "C"
