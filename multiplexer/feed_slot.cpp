#include "multiplexer/feed_slot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "multiplexer/jpeg/jpeg_picture.h"
#include "multiplexer/letterbox.h"
#include "multiplexer/pixels.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr DWORD kDecodeWaitMs = 1000;
constexpr DWORD kWorkerTurnMs = 5;
// The largest picture a slot decodes: 8K UHD. A damaged or hostile frame header of a few hundred
// bytes may claim tens of millions of pixels; the buffers such a header asks for take gigabytes
// before the missing data is noticed, in every slot that shows it.
constexpr std::int64_t kMaxPicturePixels = 7680 * 4320;
constexpr LONG kPlaceholderStride = kPlaceholderWidth * 3;
constexpr DWORD kPlaceholderBytes = kPlaceholderStride * kPlaceholderHeight;

LONGLONG ReadPerformanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// "%s_%d_%d": the base name, the slot index and the process id, so that two viewers never share one.
HANDLE CreateSlotObject(const char* baseName, std::int32_t index, bool mutex) {
  char name[96];
  std::snprintf(name, sizeof name, "%s_%d_%d", baseName, index, static_cast<int>(GetCurrentProcessId()));
  return mutex ? CreateMutexA(nullptr, TRUE, name) : CreateEventA(nullptr, TRUE, FALSE, name);
}

// An abandoned mutex is owned all the same; a time-out or a bad handle is not.
bool TakeMutex(HANDLE mutex, DWORD milliseconds) {
  const DWORD result = WaitForSingleObject(mutex, milliseconds);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

DWORD FeedWorkerProc(void* slot) {
  static_cast<FeedSlot*>(slot)->Run();
  return 0;
}

// Copies placeholder `id` of this module into `pixels` (kPlaceholderBytes); false when the
// module or the resource cannot be found or has another size.
bool CopyPlaceholder(WORD id, std::uint8_t* pixels) {
  HMODULE module = GetModuleHandleA("Tessellor.dll");
  if (module == nullptr) return false;
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), RT_RCDATA);
  if (resource == nullptr || SizeofResource(module, resource) != kPlaceholderBytes) return false;
  const void* bytes = LockResource(LoadResource(module, resource));
  if (bytes == nullptr) return false;
  std::memcpy(pixels, bytes, kPlaceholderBytes);
  return true;
}

}  // namespace

const SlotClock& PerformanceCounterClock() {
  static const SlotClock clock = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return SlotClock{&ReadPerformanceCounter, frequency.QuadPart};
  }();
  return clock;
}

FeedSlot::FeedSlot(const IppJpegStub* stub, std::int32_t index, const SlotClock& clock)
    : m_nIndex(index), m_pStub(stub), m_clock(clock) {
  m_llFrequency = clock.frequency > 0 ? clock.frequency : 1;
  RestartClock();
  VariantInit(&m_varImage);
  VariantInit(&m_varPendingSource);
  // Created owned (mutexes) or set (events) only to put them in a known state, then freed.
  m_hDisplayMutex = CreateSlotObject("Rovovez_Display_Mutex", index, true);
  m_hURLMutex = CreateSlotObject("Rovovez_URL_Mutex", index, true);
  m_hRunEvent = CreateSlotObject("Rovovez_Run_Event", index, false);
  m_hURLReadyEvent = CreateSlotObject("Rovovez_URL_Ready_Event", index, false);
  ResetEvent(m_hRunEvent);
  ReleaseMutex(m_hURLMutex);
  ReleaseMutex(m_hDisplayMutex);
  ResetEvent(m_hURLReadyEvent);
  if (stub != nullptr) m_pDecoder = std::make_unique<JpegDecoder>(*stub);
}

FeedSlot::~FeedSlot() {
  VariantClear(&m_varPendingSource);
  VariantClear(&m_varImage);
}

bool FeedSlot::Start() {
  if (m_hDisplayMutex == nullptr || m_hURLMutex == nullptr || m_hRunEvent == nullptr || m_hURLReadyEvent == nullptr) {
    return false;
  }
  m_hThread = CreateThread(nullptr, 0, &FeedWorkerProc, this, 0, nullptr);
  return m_hThread != nullptr;
}

bool FeedSlot::WorkerEnded() const {
  return m_hThread == nullptr || WaitForSingleObject(m_hRunEvent, 0) == WAIT_OBJECT_0;
}

void FeedSlot::Run() {
  ResetEvent(m_hRunEvent);
  while (!m_bStop) {
    if (m_bActive && ElapsedMs() > m_lInterval) {
      if (Grab()) UpdateImage();
      RestartClock();
    }
    if (!m_bActive && m_bChangePending) SetEvent(m_hURLReadyEvent);
    if (!m_bStop) Sleep(kWorkerTurnMs);
  }
  SetEvent(m_hRunEvent);
}

void FeedSlot::EndFetch() {
  if (m_hThread != nullptr) CancelSynchronousIo(m_hThread);
}

bool FeedSlot::Grab() {
  // A picture left over from a dropped frame is freed here rather than lost.
  FreePicture();
  if (m_bSourceOk && m_pSource != nullptr && (m_bAwaitingStatus || !m_bPaused)) {
    m_pSource->get_Image(&m_varImage);
    // The fetch was ended (or overtaken) by a change of source or a deletion: what it brought
    // belongs to no source the pane will show, so neither its picture nor its status is kept.
    if (m_bChangePending || m_bStop) {
      FreePicture();
      return false;
    }
    m_lGrabDone = 1;
    LONG status = StatusFailed;
    m_pSource->get_StatusCode(&status);
    m_lSourceStatus = status;
    if (status < StatusFailed) m_bAwaitingStatus = FALSE;
  } else {
    m_lSourceStatus = StatusNoImage;
  }
  return true;
}

void FeedSlot::FreePicture() {
  if (m_varImage.parray != nullptr) SafeArrayDestroy(m_varImage.parray);
  m_varImage.parray = nullptr;
}

std::int32_t FeedSlot::ElapsedMs() const {
  const double frequency = static_cast<double>(m_llFrequency);
  const double now = static_cast<double>(m_clock.read()) / frequency * 1000.0;
  const double last = static_cast<double>(m_llLastGrab.load()) / frequency * 1000.0;
  return static_cast<std::int32_t>(now - last);
}

void FeedSlot::RestartClock() { m_llLastGrab = m_clock.read(); }

void FeedSlot::UpdateImage() {
  m_lWidth = m_lHeight = m_lChannels = m_lBpp = 0;
  if (!TakeMutex(m_hDisplayMutex, kDecodeWaitMs)) return;  // frame dropped

  bool error = false;
  if (m_bSourceOk) {
    error = !DecodePicture();
    // Once a picture has been shown, a failed one leaves it (or whatever rows a broken one wrote).
    if (error && m_bDecodedOk) error = false;
  }
  if (!m_bSourceOk || error) ShowPlaceholder(error);
  if (m_pPixels == nullptr) {
    ReleaseMutex(m_hDisplayMutex);
    return;
  }
  DescribeBuffer();
  if (m_bDrawPause) DrawPauseMark(m_pPixels, m_lBufferWidth, m_lBufferHeight, m_lStride, m_lBufferBpp);
  ReleaseMutex(m_hDisplayMutex);
  Draw();
}

bool FeedSlot::DecodePicture() {
  SAFEARRAY* array = m_varImage.parray;
  bool decoded = false;
  if (m_lSourceStatus == StatusImageReady && array != nullptr && m_pDecoder) {
    void* data = nullptr;
    const bool oneDimensional = SafeArrayGetDim(array) == 1 && array->cbElements == 1;
    const ULONG count = oneDimensional ? array->rgsabound[0].cElements : 0;
    if (count > 0 && count <= static_cast<ULONG>(INT32_MAX) && SUCCEEDED(SafeArrayAccessData(array, &data))) {
      try {
        decoded = DecodeBytes(static_cast<const std::uint8_t*>(data), static_cast<std::int32_t>(count));
      } catch (const std::exception&) {
        decoded = false;  // out of memory inside the decoder: this picture is lost, the slot goes on
      }
      SafeArrayUnaccessData(array);
    }
  }
  if (m_pDecoder) {
    m_pDecoder->ReleaseComment();
    m_pDecoder->Close();
  }
  if (array != nullptr) SafeArrayDestroy(array);
  m_varImage.parray = nullptr;
  return decoded;
}

bool FeedSlot::DecodeBytes(const std::uint8_t* bytes, std::int32_t count) {
  m_pDecoder->Reset();
  if (m_pDecoder->SetSource(bytes, count) != JpegOk) return false;
  JpegColour headerColour = ColourUnknown;
  JpegSampling sampling = Sampling444;
  if (m_pDecoder->ReadHeader(m_lWidth, m_lHeight, m_lChannels, headerColour, sampling) != JpegOk) return false;
  const JpegDestination destination = DestinationForChannels(m_lChannels);
  const JpegColour colour = destination.colour;
  m_lBpp = destination.bytesPerPixel;
  if (m_lWidth < 1 || m_lHeight < 1 || m_lBpp < 1) return false;
  if (static_cast<std::int64_t>(m_lWidth) * m_lHeight > kMaxPicturePixels) return false;
  // One row more than the picture, as the buffer has always been sized.
  if (!ShapeBuffer(m_lWidth, m_lHeight, m_lBpp, m_lHeight + 1)) return false;
  if (m_pDecoder->SetDestination(m_pPixels, m_lWidth, m_lStride, m_lHeight, m_lBpp, colour) != JpegOk) return false;
  if (m_bStop) return false;
  if (m_pDecoder->ReadData() != JpegOk) return false;
  if (colour == ColourCmyk) CmykToBgrx(m_pPixels, m_lWidth, m_lHeight);
  m_bDecodedOk = TRUE;
  return true;
}

bool FeedSlot::ShapeBuffer(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, std::int32_t rows) {
  if (m_pPixels != nullptr && width == m_lBufferWidth && height == m_lBufferHeight && bytesPerPixel == m_lBufferBpp) {
    return true;
  }
  const std::int64_t stride = (static_cast<std::int64_t>(bytesPerPixel) * width + 3) & ~std::int64_t{3};
  const std::int64_t bytes = stride * rows;
  std::free(m_pPixels);
  m_pPixels = nullptr;
  m_lBufferWidth = m_lBufferHeight = m_lBufferBpp = 0;
  if (stride > INT32_MAX || static_cast<std::uint64_t>(bytes) > SIZE_MAX) return false;
  // Cleared: a decode that fails after this point leaves rows it never wrote, and those are
  // painted; they must not show whatever the memory held before.
  m_pPixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (m_pPixels == nullptr) return false;
  m_lStride = static_cast<std::int32_t>(stride);
  m_lBufferBpp = bytesPerPixel;
  m_lBufferWidth = width;
  m_lBufferHeight = height;
  return true;
}

void FeedSlot::ShowPlaceholder(bool failed) {
  if (!ShapeBuffer(kPlaceholderWidth, kPlaceholderHeight, 3, kPlaceholderHeight)) return;
  if (m_bAwaitingStatus) {
    // Not found: the buffer keeps what it held.
    CopyPlaceholder(failed ? kFeedErrorPicture : kNoFeedPicture, m_pPixels);
  } else {
    std::memset(m_pPixels, 255, kPlaceholderBytes);
  }
}

void FeedSlot::DescribeBuffer() {
  m_bmi = BITMAPINFO{};
  m_bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  m_bmi.bmiHeader.biWidth = m_lBufferWidth;
  m_bmi.bmiHeader.biHeight = -m_lBufferHeight;  // top row first
  m_bmi.bmiHeader.biPlanes = 1;
  m_bmi.bmiHeader.biCompression = BI_RGB;
  m_bmi.bmiHeader.biBitCount = static_cast<WORD>(8 * m_lBufferBpp);
}

void FeedSlot::Draw() {
  if (!TakeMutex(m_hDisplayMutex, 0)) return;
  if (m_pPixels != nullptr) {
    const HWND window = m_hWnd;
    HDC dc = GetDC(window);
    RECT pane{};
    if (dc != nullptr && GetClientRect(window, &pane) && pane.right > 0 && pane.bottom > 0) PaintBuffer(dc, pane);
    if (dc != nullptr) ReleaseDC(window, dc);
  }
  ReleaseMutex(m_hDisplayMutex);
}

void FeedSlot::PaintBuffer(HDC dc, const RECT& pane) {
  const LONG w = m_lBufferWidth, h = m_lBufferHeight;
  SetStretchBltMode(dc, COLORONCOLOR);
  if (m_bSourceOk && m_bMaintainAspect) {
    const Letterbox box = FitPicture(pane.right, pane.bottom, w, h);
    StretchDIBits(dc, box.picture.left, box.picture.top, box.picture.right - box.picture.left,
                  box.picture.bottom - box.picture.top, 0, 0, w, h, m_pPixels, &m_bmi, DIB_RGB_COLORS, SRCCOPY);
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (const RECT& bar : box.bars) FillRect(dc, &bar, white);
  } else {
    StretchDIBits(dc, 0, 0, pane.right, pane.bottom, 0, 0, w, h, m_pPixels, &m_bmi, DIB_RGB_COLORS, SRCCOPY);
  }
}

void FeedSlot::Teardown() {
  m_bStop = TRUE;
  if (m_hThread != nullptr) {
    WaitForSingleObject(m_hRunEvent, INFINITE);
    // The worker has nothing left to do after signalling; waiting for it to return as well means
    // no thread is still running this module's code when the module is unloaded.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  std::free(m_pPixels);
  m_pPixels = nullptr;
  m_pDecoder.reset();
  CloseHandle(m_hDisplayMutex);
  CloseHandle(m_hURLMutex);
  CloseHandle(m_hURLReadyEvent);
  CloseHandle(m_hRunEvent);
  m_hDisplayMutex = m_hURLMutex = m_hURLReadyEvent = m_hRunEvent = nullptr;
}
