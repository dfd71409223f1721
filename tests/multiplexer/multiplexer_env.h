// What the multiplexer's component tests share: a registry of the test process's own with
// libOrvisca.so and libTessellor.so registered, one Multiplexer for the whole process (its final
// release ends the process, so only the death test releases one), JPEG pictures made with
// libjpeg-turbo, and reading what a pane shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/multiplexer.h"
#include "platform/gdi/gdi.h"

namespace mux_test {

// Registers both components into a fresh registry; call once before the first CreateMultiplexer.
void SetUpComponents();
// A new Multiplexer created by CLSID through the registry (null when that failed).
IMultiplexer* CreateMultiplexer();
// The process's shared Multiplexer.
IMultiplexer& SharedMultiplexer();

// A VARIANT holding a URL, cleared when it goes.
struct Url : VARIANT {
  explicit Url(std::string_view text);
  ~Url();
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;
};

// A JPEG file of width x height; pixel(x, y, bytes) writes one pixel (B, G, R for 3 channels,
// grey for 1, C, M, Y, K for 4).
enum class Layout { Colour420, Grey, Cmyk };
std::string EncodeJpeg(int width, int height, Layout layout, const std::function<void(int, int, std::uint8_t*)>& pixel,
                       int quality = 95);

// 0xFFRRGGBB pixels of a surface, rows of its width.
struct Pane {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
Pane ReadPane(HWND window);

// The pixels a white pane of paneWidth x paneHeight shows once `bits` (a top-down 24-bit picture, rows
// padded to four bytes) is stretched into `area` by nearest neighbour.
Pane ExpectedPane(int paneWidth, int paneHeight, const std::uint8_t* bits, int width, int height, const RECT& area);

// The bytes of one of libTessellor.so's placeholder pictures (192 x 144 B, G, R).
std::string Placeholder(int id);

// Calls Tidy every few milliseconds, as the viewer does, until `done` (true) or a generous
// time-out (false).
bool TidyUntil(IMultiplexer& multiplexer, const std::function<bool()>& done, int timeoutMs = 10000);

// GrabDone's value for a slot, or `unset` when the call left it unwritten.
LONG GrabDone(IMultiplexer& multiplexer, SHORT slot, LONG unset = -7);

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

}  // namespace mux_test
