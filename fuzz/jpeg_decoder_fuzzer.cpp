// Any bytes through the decoder and through a feed slot's own decode path: both must answer with a
// result and never crash, hang, or touch memory outside the source, the destination or their own
// buffers; the same bytes decode the same way every time, whichever instruction-set path the
// primitives take, and the slot shows what the decoder gave.
//
// Each input picks, from its length, the primitives' instruction-set path (portable, SSE2, AVX2)
// and whether the slot keeps the picture's shape. One decoder and one slot serve every input, as a
// feed keeps its own for every picture, so that buffers are reused across sizes and kinds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "multiplexer/feed_slot.h"
#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_picture.h"
#include "multiplexer/pixels.h"
#include "platform/kernel/kernel.h"
#include "platform/primitives/simd_choice.h"

namespace {

// Larger pictures only cost time and memory; their code paths are the same. Headers that claim
// more than the slot's own limit (8K UHD) are handed to the slot as well: it must refuse them
// before any buffer takes their size.
constexpr std::int64_t kPixelLimit = 1 << 18;
constexpr std::int64_t kSlotPixelLimit = 7680 * 4320;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

const IppJpegStub& Stub() {
  static const IppJpegStub stub;
  if (stub.Stage() != 0) {
    std::fprintf(stderr, "the JPEG primitives are incomplete (stage %d)\n", stub.Stage());
    std::abort();
  }
  return stub;
}

// Both libraries that hold kernels take the same path.
void UseSimdLevel(int level) {
  using Choose = int (*)(int);
  static const Choose choosers[] = {
      reinterpret_cast<Choose>(GetProcAddress(GetModuleHandleA("ippi20.dll"), "RovovezPrimitivesUseSimdLevel")),
      reinterpret_cast<Choose>(GetProcAddress(GetModuleHandleA("ippj20.dll"), "RovovezPrimitivesUseSimdLevel"))};
  for (Choose choose : choosers) {
    if (choose == nullptr) Fail("the primitives cannot choose their path");
    choose(level);  // a level this processor lacks leaves the path as it was
  }
}

// Whether two buffers of `picture`'s layout hold the same picture. The padding at the end of each
// row and the extra row below are the decoder's scratch space, not part of the picture.
bool SamePixels(const JpegPicture& picture, const std::uint8_t* a, const std::uint8_t* b) {
  const auto rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.bytesPerPixel);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.stride);
    if (std::memcmp(a + row, b + row, rowBytes) != 0) return false;
  }
  return true;
}

// Whether the decoder wrote the picture's pixels: a stream colour that the destination's colour has
// no conversion from (four components without an Adobe segment, say) decodes successfully and
// leaves the destination as it was.
bool PixelsWritten(const JpegPicture& picture) {
  if (picture.result != JpegOk) return false;
  switch (picture.destColour) {
    case ColourBgr:
      return picture.colour == ColourGrey || picture.colour == ColourRgb || picture.colour == ColourYCbCr;
    case ColourCmyk:
      return picture.colour == ColourCmyk || picture.colour == ColourYcck;
    default:
      return false;
  }
}

bool SamePicture(const JpegPicture& a, const JpegPicture& b) {
  if (a.result != b.result || a.width != b.width || a.height != b.height || a.channels != b.channels ||
      a.colour != b.colour) {
    return false;
  }
  return !PixelsWritten(a) || SamePixels(a, a.pixels.data(), b.pixels.data());
}

// The slot's buffer holds the decoder's picture: BGR rows as they are, CMYK turned into BGRX.
bool SlotShows(const FeedSlot& slot, const JpegPicture& picture) {
  if (slot.m_pPixels == nullptr || slot.m_lBufferWidth != picture.width || slot.m_lBufferHeight != picture.height ||
      slot.m_lBufferBpp != picture.bytesPerPixel || slot.m_lStride != picture.stride) {
    return false;
  }
  std::vector<std::uint8_t> expected = picture.pixels;
  if (picture.destColour == ColourCmyk) CmykToBgrx(expected.data(), picture.width, picture.height);
  return SamePixels(picture, slot.m_pPixels, expected.data());
}

// The slot's worker turn after a fetch that delivered these bytes: decode, mark, paint.
void ThroughTheSlot(FeedSlot& slot, const std::uint8_t* data, std::size_t size, bool keepShape) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (array == nullptr) Fail("no picture array");
  void* bytes = nullptr;
  SafeArrayAccessData(array, &bytes);
  std::memcpy(bytes, data, size);
  SafeArrayUnaccessData(array);
  if (slot.m_pPixels != nullptr) {  // as the decoder's own buffers, it starts cleared
    const auto held = static_cast<std::size_t>(slot.m_lStride) * static_cast<std::size_t>(slot.m_lBufferHeight);
    std::memset(slot.m_pPixels, 0, held);
  }
  slot.m_varImage.vt = VT_ARRAY | VT_UI1;
  slot.m_varImage.parray = array;  // the slot frees it
  slot.m_lSourceStatus = StatusImageReady;
  slot.m_bMaintainAspect = keepShape ? TRUE : FALSE;
  slot.UpdateImage();
}

FeedSlot& Slot() {
  static FeedSlot* const slot = [] {
    auto* made = new FeedSlot(&Stub(), 0);
    made->m_bSourceOk = TRUE;
    made->m_hWnd = CreatePaintSurface(64, 48);
    return made;
  }();
  return *slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return 0;
  }
  static JpegDecoder decoder(Stub());
  static JpegPicture first;
  static JpegPicture second;
  UseSimdLevel(static_cast<int>(size % 3));

  const auto count = static_cast<std::int32_t>(size);
  for (JpegPicture* picture : {&first, &second}) {
    // A stream refused before its frame header leaves the header's fields as they were, and rows
    // that a decode leaves unwritten keep what the buffer held: both start the same every time.
    picture->width = picture->height = picture->channels = 0;
    picture->colour = ColourUnknown;
    std::fill(picture->pixels.begin(), picture->pixels.end(), std::uint8_t{0});
    DecodeJpegPicture(decoder, data, count, *picture, kPixelLimit);
  }
  if (!SamePicture(first, second)) Fail("the same bytes decoded differently the second time");

  const std::int64_t pixels = static_cast<std::int64_t>(first.width) * first.height;
  if (pixels <= kPixelLimit || pixels > kSlotPixelLimit) {
    FeedSlot& slot = Slot();
    ThroughTheSlot(slot, data, size, (size / 3) % 2 == 1);
    if (PixelsWritten(first) && !SlotShows(slot, first)) Fail("the slot shows another picture than the decoder gave");
    if (static_cast<std::int64_t>(slot.m_lBufferWidth) * slot.m_lBufferHeight > kSlotPixelLimit) {
      Fail("the slot's buffer took the size of a picture beyond its limit");
    }
  }
  return 0;
}
