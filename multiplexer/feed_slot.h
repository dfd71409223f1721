// FeedSlot: one running feed. It owns the feed's image source, a worker thread that fetches a
// picture whenever the slot's interval has passed, a JPEG decoder and the pixel buffer, and paints
// the buffer into the client's window; when nothing can be shown it paints a placeholder picture
// or white, and it can mark the picture with a green pause symbol.
//
// The Multiplexer creates, changes and frees slots on its client's thread; the worker fetches,
// decodes and paints. Flags that both threads touch are atomics; the hand-overs keep their order:
// the client sets m_bActive last and clears it first, and changes the source only after the
// worker has signalled m_hURLReadyEvent (idle) or m_hRunEvent (ended). A change of source or a
// deletion ends the fetch the worker waits in (EndFetch); nothing that fetch brought is shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "interfaces/krimgsource_http.h"
#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_decoder.h"
#include "platform/base/wintypes.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"

// Where a slot reads the time: the performance counter, or a test's clock.
struct SlotClock {
  LONGLONG (*read)();
  LONGLONG frequency;  // counts per second
};
const SlotClock& PerformanceCounterClock();

// Resource ids of the placeholder pictures: 192 x 144 B, G, R, rows of 576 bytes, top row first.
inline constexpr WORD kNoFeedPicture = 103;
inline constexpr WORD kFeedErrorPicture = 204;
inline constexpr LONG kPlaceholderWidth = 192;
inline constexpr LONG kPlaceholderHeight = 144;

class FeedSlot {
 public:
  FeedSlot(const IppJpegStub* stub, std::int32_t index, const SlotClock& clock = PerformanceCounterClock());
  ~FeedSlot();
  FeedSlot(const FeedSlot&) = delete;
  FeedSlot& operator=(const FeedSlot&) = delete;

  // Starts the worker thread; false when no thread could be started.
  bool Start();
  // The worker has ended (or never started): the slot may be freed. Polls without waiting.
  bool WorkerEnded() const;
  // The grab loop, on the worker thread, until m_bStop.
  void Run();
  // Milliseconds since the last grab ended (or the slot was made).
  std::int32_t ElapsedMs() const;
  // Decodes the fetched picture or puts a placeholder into the buffer, marks it, then paints.
  void UpdateImage();
  // Paints the buffer into m_hWnd; skipped while the buffer is busy. Worker or client thread.
  void Draw();
  // Stops the worker, waits until it has ended and releases the slot's resources. Client thread.
  void Teardown();
  // Ends the fetch the worker is waiting in, if any, so that a change of source or a deletion need
  // not wait for the camera; a fetch that begins later is not touched. Client thread.
  void EndFetch();
  void RestartClock();

  // The fields, shared as the class comment describes.
  IKRImgSource_HTTP* m_pSource = nullptr;
  std::int32_t m_nIndex;
  std::atomic<HWND> m_hWnd{0};
  std::atomic<LONG> m_lInterval{0};
  std::atomic<BOOL> m_bSourceOk{FALSE};
  std::atomic<BOOL> m_bDrawPause{FALSE};
  std::atomic<BOOL> m_bMaintainAspect{FALSE};
  std::atomic<BOOL> m_bPaused{FALSE};
  std::atomic<BOOL> m_bAwaitingStatus{FALSE};
  std::atomic<BOOL> m_bActive{FALSE};
  std::atomic<BOOL> m_bStop{FALSE};
  HANDLE m_hRunEvent = nullptr;
  std::atomic<BOOL> m_bDeleteRequested{FALSE};
  std::atomic<LONG> m_lGrabDone{0};
  std::atomic<BOOL> m_bDecodedOk{FALSE};
  VARIANT m_varImage;
  VARIANT m_varPendingSource;  // guarded by m_hURLMutex
  std::atomic<BOOL> m_bChangePending{FALSE};
  HANDLE m_hURLReadyEvent = nullptr;
  const IppJpegStub* m_pStub;
  HANDLE m_hURLMutex = nullptr;
  LONGLONG m_llFrequency = 1;
  std::atomic<LONGLONG> m_llLastGrab{0};
  std::unique_ptr<JpegDecoder> m_pDecoder;
  // The pixel buffer and its description, guarded by m_hDisplayMutex.
  std::int32_t m_lStride = 0;
  std::int32_t m_lBufferBpp = 0;
  std::uint8_t* m_pPixels = nullptr;
  std::int32_t m_lBufferWidth = 0;
  std::int32_t m_lBufferHeight = 0;
  std::int32_t m_lWidth = 0;
  std::int32_t m_lHeight = 0;
  std::int32_t m_lChannels = 0;
  std::int32_t m_lBpp = 0;
  BITMAPINFO m_bmi{};
  HANDLE m_hDisplayMutex = nullptr;
  std::int32_t m_lSourceStatus = StatusNoImage;  // worker thread only

 private:
  // One fetch, when the source is usable and the slot is not paused past its first status; false
  // when a change of source or a deletion came during the fetch (nothing of it is to be shown).
  bool Grab();
  void FreePicture();
  // Decodes m_varImage into the buffer and frees the picture; false when no picture came of it.
  bool DecodePicture();
  bool DecodeBytes(const std::uint8_t* bytes, std::int32_t count);
  // Gives the buffer this picture size and pixel size, with `rows` rows of memory; it is kept when
  // it already has them. False when out of memory (the buffer is then gone).
  bool ShapeBuffer(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, std::int32_t rows);
  // "Feed Error" (failed) or "No Feed Configured" while no usable status has come, else white.
  void ShowPlaceholder(bool failed);
  // m_bmi for the buffer: top-down, 24 or 32 bits.
  void DescribeBuffer();
  // Stretches the buffer over the pane, or letterboxes it when the picture's shape is kept.
  void PaintBuffer(HDC dc, const RECT& pane);

  const SlotClock& m_clock;
  HANDLE m_hThread = nullptr;
};
