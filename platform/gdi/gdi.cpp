/*
 * Emulates a small part of the GDI drawing calls on surfaces held in memory. Windows and device
 * contexts are plain ids looked up in one mutex-guarded table, while brushes are addresses of
 * static records. A caller creates a surface, opens a context on it with GetDC, paints with
 * StretchDIBits or FillRect, and closes it with ReleaseDC, which reports the change once if
 * painting was attempted. The table lock covers only the lookup; pixel work runs afterwards on a
 * shared pointer that keeps the surface alive.
 */
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gdi/stretch.h"
#include "platform/gdi/surface.h"

// Stock objects are these static records; a handle is only ever compared with their addresses.
struct GdiObject {
  std::uint32_t colour;
  bool paints;
};

namespace {

using gdi::PaintSurface;

// GetStockObject uses its argument as the position in this array, so the order must follow the
// numbering of the stock brush constants.
std::array<GdiObject, 6> stockObjects{{
    {0xFFFFFFFFu, true},  // WHITE_BRUSH
    {0xFFC0C0C0u, true},  // LTGRAY_BRUSH
    {0xFF808080u, true},  // GRAY_BRUSH
    {0xFF404040u, true},  // DKGRAY_BRUSH
    {0xFF000000u, true},  // BLACK_BRUSH
    {0u, false},          // NULL_BRUSH
}};

// Compares addresses without reading through the handle, so an arbitrary pointer gives null rather
// than a bad access.
const GdiObject* StockBrush(HBRUSH brush) {
  for (const GdiObject& stock : stockObjects) {
    if (brush == &stock) return &stock;
  }
  return nullptr;
}

// An open context shares ownership of its surface, so painting through it still works after
// DestroyPaintSurface has removed the window from the table.
struct ContextState {
  HWND window = 0;
  std::shared_ptr<PaintSurface> surface;
  int stretchMode = BLACKONWHITE;
  bool painted = false;
};

// Surfaces and device contexts by id. Ids are never handed out twice, so a stale handle finds
// nothing instead of someone else's surface. Handles are never dereferenced.
class HandleTables {
 public:
  // Never destroyed: painting threads may still use it while the process ends.
  static HandleTables& Instance() {
    static HandleTables* const tables = new HandleTables();
    return *tables;
  }

  HWND AddSurface(std::shared_ptr<PaintSurface> surface) {
    std::lock_guard lock(mutex_);
    const HWND id = NextId();
    surfaces_.emplace(id, std::move(surface));
    return id;
  }

  // Hands out shared ownership, so that the caller can use the surface after the table lock is
  // released even if another thread removes it.
  std::shared_ptr<PaintSurface> Surface(HWND window) {
    std::lock_guard lock(mutex_);
    const auto found = surfaces_.find(window);
    return found == surfaces_.end() ? nullptr : found->second;
  }

  std::shared_ptr<PaintSurface> RemoveSurface(HWND window) {
    std::lock_guard lock(mutex_);
    const auto found = surfaces_.find(window);
    if (found == surfaces_.end()) return nullptr;
    auto surface = std::move(found->second);
    surfaces_.erase(found);
    return surface;
  }

  // The handle is the id cast to a pointer type. Windows and contexts draw their ids from the same
  // counter.
  HDC OpenContext(HWND window) {
    std::lock_guard lock(mutex_);
    const auto found = surfaces_.find(window);
    if (found == surfaces_.end()) return nullptr;
    const std::uint32_t id = NextId();
    contexts_.emplace(id, ContextState{window, found->second});
    return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(id));
  }

  // Runs `use` on the context's state under the table lock; false for an unknown context.
  template <class Use>
  bool WithContext(HDC dc, Use&& use) {
    // The mutex is not recursive, so `use` must not call back into these tables.
    std::lock_guard lock(mutex_);
    const auto found = contexts_.find(ContextId(dc));
    if (found == contexts_.end()) return false;
    use(found->second);
    return true;
  }

  // Removes the context when it belongs to `window`; hands back its state.
  bool CloseContext(HWND window, HDC dc, ContextState& closed) {
    std::lock_guard lock(mutex_);
    const auto found = contexts_.find(ContextId(dc));
    // A context paired with the wrong window stays open and can still be released with the right
    // one.
    if (found == contexts_.end() || found->second.window != window) return false;
    closed = std::move(found->second);
    contexts_.erase(found);
    return true;
  }

 private:
  // A handle wider than 32 bits becomes 0, an id that NextId skips, so the lookup fails. Plain
  // truncation would turn 0x100000005 into 5 and could hit another context.
  static std::uint32_t ContextId(HDC dc) {
    const auto value = reinterpret_cast<std::uintptr_t>(dc);
    return value > UINT32_MAX ? 0 : static_cast<std::uint32_t>(value);
  }

  // Callers must hold mutex_, which also guards the counter.
  std::uint32_t NextId() {
    if (++lastId_ == 0) ++lastId_;  // 0 is "no window"
    return lastId_;
  }

  std::mutex mutex_;
  std::uint32_t lastId_ = 0;
  std::unordered_map<HWND, std::shared_ptr<PaintSurface>> surfaces_;
  std::unordered_map<std::uint32_t, ContextState> contexts_;
};

// The surface to paint through `dc`, marking the context as having painted; null when unknown.
std::shared_ptr<PaintSurface> PaintTarget(HDC dc) {
  std::shared_ptr<PaintSurface> surface;
  HandleTables::Instance().WithContext(dc, [&](ContextState& state) {
    state.painted = true;
    surface = state.surface;
  });
  return surface;
}

// right - left without overflow; an extent beyond the int range is clipped by the surface anyway.
int ExtentOf(LONG from, LONG to) {
  // From -2000000000 to 2000000000 the extent is 4000000000, which is clamped to 2147483647. A
  // reversed rectangle gives a negative extent.
  const std::int64_t extent = static_cast<std::int64_t>(to) - from;
  return static_cast<int>(std::clamp<std::int64_t>(extent, INT32_MIN, INT32_MAX));
}

// INT32_MIN is refused as a height because StretchDIBits negates negative heights, and that value
// has no positive counterpart in an int.
bool DescribesPaintableBitmap(const BITMAPINFOHEADER& header) {
  return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biPlanes == 1 && header.biCompression == BI_RGB &&
         (header.biBitCount == 24 || header.biBitCount == 32) && header.biWidth > 0 && header.biHeight != 0 &&
         header.biHeight != INT32_MIN;
}

}  // namespace

HWND CreatePaintSurface(int width, int height) {
  return HandleTables::Instance().AddSurface(std::make_shared<PaintSurface>(width, height));
}

BOOL DestroyPaintSurface(HWND window) {
  const auto surface = HandleTables::Instance().RemoveSurface(window);
  if (!surface) return FALSE;
  // Contexts still open keep the surface alive, and releasing one after painting would otherwise
  // call back into an owner that has already destroyed its window.
  surface->SetChangedCallback(nullptr);
  return TRUE;
}

BOOL ResizePaintSurface(HWND window, int width, int height) {
  const auto surface = HandleTables::Instance().Surface(window);
  if (!surface) return FALSE;
  surface->Resize(width, height);
  return TRUE;
}

BOOL SetSurfaceChangedCallback(HWND window, std::function<void()> changed) {
  const auto surface = HandleTables::Instance().Surface(window);
  if (!surface) return FALSE;
  surface->SetChangedCallback(std::move(changed));
  return TRUE;
}

BOOL ReadSurfacePixels(HWND window,
                       const std::function<void(const std::uint32_t* pixels, int width, int height)>& read) {
  const std::shared_ptr<const PaintSurface> surface = HandleTables::Instance().Surface(window);
  if (!surface) return FALSE;
  surface->WithPixels(read);
  return TRUE;
}

HDC GetDC(HWND window) { return HandleTables::Instance().OpenContext(window); }

int ReleaseDC(HWND window, HDC dc) {
  ContextState closed;
  if (!HandleTables::Instance().CloseContext(window, dc, closed)) return 0;
  // CloseContext has let go of the table lock by now, so a callback may use the functions here
  // without deadlocking on it.
  if (closed.painted) closed.surface->NotifyChanged();
  return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  const auto surface = HandleTables::Instance().Surface(window);
  if (!surface) return FALSE;
  int width, height;
  surface->Size(width, height);
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

int SetStretchBltMode(HDC dc, int mode) {
  // 0 reports failure, both for a mode out of range and for an unknown context, where `previous`
  // keeps its initial value.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = 0;
  HandleTables::Instance().WithContext(dc, [&](ContextState& state) { previous = std::exchange(state.stretchMode, mode); });
  return previous;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (!DescribesPaintableBitmap(header)) return 0;
  const int bytesPerPixel = header.biBitCount / 8;
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, which round up to 3
  // units or 12 bytes. The product is taken in 64 bits because a large width times 32 overflows an
  // int.
  const std::int64_t stride = (static_cast<std::int64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  if (stride > INT32_MAX) return 0;
  const bool topDown = header.biHeight < 0;
  const gdi::SourceBitmap source{static_cast<const std::uint8_t*>(bits), header.biWidth,
                                 topDown ? -header.biHeight : header.biHeight, static_cast<int>(stride), bytesPerPixel,
                                 topDown};
  // A bottom-up bitmap counts its source rectangle from its lower-left corner.
  const std::int64_t sourceTop =
      topDown ? ySrc : static_cast<std::int64_t>(source.height) - ySrc - static_cast<std::int64_t>(srcHeight);
  // For a bottom-up bitmap of height 100, ySrc 10 and srcHeight 20 give top row 70. Extreme
  // arguments can leave the int range, so they are refused before the cast below.
  if (sourceTop < INT32_MIN || sourceTop > INT32_MAX) return 0;
  const gdi::Area from{xSrc, static_cast<int>(sourceTop), srcWidth, srcHeight};
  const gdi::Area to{xDest, yDest, destWidth, destHeight};

  // Looked up only after the arguments have passed, so a refused call does not mark the context as
  // painted.
  const auto surface = PaintTarget(dc);
  if (!surface) return 0;
  bool painted = false;
  surface->WithPixels([&](const gdi::TargetPixels& target) { painted = gdi::StretchNearest(source, from, target, to); });
  return painted ? srcHeight : 0;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  const GdiObject* stock = StockBrush(brush);
  if (rect == nullptr || stock == nullptr) return 0;
  const auto surface = PaintTarget(dc);
  if (!surface) return 0;
  // Tested after the lookup, so an unknown context gives 0 even with the brush that paints
  // nothing.
  if (!stock->paints) return 1;
  const gdi::Area area{rect->left, rect->top, ExtentOf(rect->left, rect->right), ExtentOf(rect->top, rect->bottom)};
  surface->WithPixels([&](const gdi::TargetPixels& target) { gdi::FillArea(target, area, stock->colour); });
  return 1;
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(stockObjects.size())) return nullptr;
  return &stockObjects[static_cast<std::size_t>(index)];
}
