// IppJpegStub: binds the JPEG primitives by name at run time.
//
// The primitives live in four libraries that the multiplexer never links ("ippcore.dll",
// "ippi20.dll", "ippj20.dll", "ipps20.dll", which the kernel maps to libNAME.so in the program's
// folder). Construction loads them and looks up every function; how far that got is kept in the
// stage: 0 when everything was found, otherwise the number of the last step that failed
// (1-4 a library, 5-29 a function; see kIppBindings in ipp_jpeg_stub.cpp). The client refuses to
// run with a stage above 0, so the forwarding operations may only be called on a stub of stage 0.
//
// After construction the stub is read-only: every feed's decoder calls the forwarding operations
// concurrently, each with its own tables, state and buffers.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/base/wintypes.h"
#include "platform/primitives/ipp_jpeg.h"

// The functions the decoder calls, in the order of their lookup steps 5 to 27:
// X(library, function name). ippMalloc and ippFree (steps 28 and 29) are looked up but never called.
#define ROVOVEZ_IPP_FORWARDED_FUNCTIONS(X)       \
  X(Ippi, ippiCopy_8u_C1R)                             \
  X(Ippi, ippiCopy_8u_P3C3R)                           \
  X(Ippi, ippiCopy_8u_P4C4R)                           \
  X(Ippj, ippiDecodeHuffmanStateFree_JPEG_8u)          \
  X(Ippj, ippiDecodeHuffmanStateInit_JPEG_8u)          \
  X(Ippj, ippiDecodeHuffmanStateInitAlloc_JPEG_8u)     \
  X(Ippj, ippiYCbCrToRGB_JPEG_8u_P3C3R)                \
  X(Ippj, ippiYCbCrToBGR_JPEG_8u_P3C3R)                \
  X(Ippj, ippiYCCKToCMYK_JPEG_8u_P4C4R)                \
  X(Ippj, ippiSampleUpH2V1_JPEG_8u_C1R)                \
  X(Ippj, ippiSampleUpH2V2_JPEG_8u_C1R)                \
  X(Ippj, ippiDCTQuantInv8x8LS_JPEG_16s8u_C1R)         \
  X(Ippj, ippiDecodeHuffman8x8_JPEG_1u16s_C1)          \
  X(Ippj, ippiDecodeHuffman8x8_ACFirst_JPEG_1u16s_C1)  \
  X(Ippj, ippiDecodeHuffman8x8_ACRefine_JPEG_1u16s_C1) \
  X(Ippj, ippiDecodeHuffman8x8_DCFirst_JPEG_1u16s_C1)  \
  X(Ippj, ippiDecodeHuffman8x8_DCRefine_JPEG_1u16s_C1) \
  X(Ippj, ippiDecodeHuffmanSpecFree_JPEG_8u)           \
  X(Ippj, ippiDecodeHuffmanSpecInitAlloc_JPEG_8u)      \
  X(Ippj, ippiQuantInvTableInit_JPEG_8u16u)            \
  X(Ipps, ippsZero_8u)                                 \
  X(Ipps, ippsCopy_8u)                                 \
  X(IppCore, ippAlignPtr)

// Steps 28 and 29: looked up so that the stage tells whether the library is complete.
#define ROVOVEZ_IPP_LOOKED_UP_ONLY(X) \
  X(IppCore, ippMalloc)               \
  X(IppCore, ippFree)

class IppJpegStub {
 public:
  // Loads the four libraries and looks up every function; never fails as a whole.
  IppJpegStub();
  // Unloads whatever is still loaded.
  ~IppJpegStub();
  IppJpegStub(const IppJpegStub&) = delete;
  IppJpegStub& operator=(const IppJpegStub&) = delete;

  // 0 when every library and function was found, else the last step that failed (1 to 29).
  std::int16_t Stage() const { return stage; }

  // Frees every loaded library, in the order ippi20, ipps20, ippcore, ippj20. The function
  // addresses stay as they were but must not be called afterwards.
  void Unload();

  // One forwarding operation per function: the arguments go unchanged to the function found, and
  // its result (the IPP status, or the aligned address) comes back.
#define ROVOVEZ_IPP_FORWARD(library, name)                     \
  template <typename... Args>                         \
  auto name(Args&&... args) const {                   \
    return name##_(std::forward<Args>(args)...);      \
  }
  ROVOVEZ_IPP_FORWARDED_FUNCTIONS(ROVOVEZ_IPP_FORWARD)
#undef ROVOVEZ_IPP_FORWARD

  // The libraries in the order of their loading steps 1 to 4.
  enum Library { IppCore, Ippi, Ippj, Ipps, LibraryCount };

 private:
  friend struct IppBindingTable;

  std::int16_t stage = 0;
#define ROVOVEZ_IPP_FIELD(library, name) decltype(&::name) name##_ = nullptr;
  ROVOVEZ_IPP_FORWARDED_FUNCTIONS(ROVOVEZ_IPP_FIELD)
  ROVOVEZ_IPP_LOOKED_UP_ONLY(ROVOVEZ_IPP_FIELD)
#undef ROVOVEZ_IPP_FIELD
  HMODULE libraries[LibraryCount] = {};
};
