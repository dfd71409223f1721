// The graphics stand-in: windows are 32-bit ids of paint surfaces (see surface.h), painted through
// device contexts from any thread.
//
//   Owner side (the forms runtime, or a test):
//     HWND pane = CreatePaintSurface(320, 240);           // starts white
//     SetSurfaceChangedCallback(pane, [] { ... });        // after each ReleaseDC that painted
//     ReadSurfacePixels(pane, [](const std::uint32_t* px, int w, int h) { ... });
//     ResizePaintSurface(pane, w, h);  DestroyPaintSurface(pane);
//   Painting side (the multiplexer's workers):
//     HDC dc = GetDC(pane); SetStretchBltMode(dc, COLORONCOLOR); StretchDIBits(dc, ...);
//     FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); ReleaseDC(pane, dc);
//
// Pixels are 0xFFRRGGBB (QImage::Format_RGB32), rows of `width` pixels, top row first. Every
// stretch mode scales nearest-neighbour. The changed callback runs on the painting thread, outside
// the pixel lock; it must not block on the thread that replaces the callback or destroys the
// surface, because those wait for a call in progress to finish.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/wintypes.h"

struct GdiObject;
typedef GdiObject* HGDIOBJ;
typedef GdiObject* HBRUSH;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: the first row in memory is the top row
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020u;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// ---- surfaces (owner side) ----

// A new white surface of the given size (negative sizes count as 0); never returns 0.
HWND CreatePaintSurface(int width, int height);
// FALSE for an unknown window. Device contexts still open keep painting into the old pixels.
BOOL DestroyPaintSurface(HWND window);
BOOL ResizePaintSurface(HWND window, int width, int height);
// Replaces the callback (an empty one removes it); waits for a call in progress to finish.
BOOL SetSurfaceChangedCallback(HWND window, std::function<void()> changed);
// Runs `read` with the pixels under the surface's lock; FALSE for an unknown window.
BOOL ReadSurfacePixels(HWND window, const std::function<void(const std::uint32_t* pixels, int width, int height)>& read);

// ---- painting (any thread) ----

// Null for an unknown window. Each device context must be given back with ReleaseDC.
HDC GetDC(HWND window);
// 1 when the context was released, 0 when it was unknown or belongs to another window. Tells
// the surface's owner when something was painted through the context.
int ReleaseDC(HWND window, HDC dc);
// (0, 0, width, height) of the surface.
BOOL GetClientRect(HWND window, RECT* rect);
// Returns the previous mode, or 0 for an unknown context or mode.
int SetStretchBltMode(HDC dc, int mode);
// Paints `bits` (24 or 32 bits per pixel, BI_RGB, rows padded to 4 bytes; top-down when biHeight is
// negative) from the source rectangle onto the destination rectangle, clipped to the surface.
// Returns the number of source rows, or 0 when nothing could be painted (bad context, bitmap
// description, usage or raster operation, sizes not positive, source rectangle outside the bitmap).
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Fills [left, right) x [top, bottom) with a stock brush; non-zero on success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// One of the stock brushes above; null for any other index.
HGDIOBJ GetStockObject(int index);
