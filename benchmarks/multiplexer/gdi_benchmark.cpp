// Painting a 640 x 480 24-bit picture into a 768 x 576 pane with StretchDIBits, against Qt's own
// nearest-neighbour scaling (QImage::scaled with Qt::FastTransformation, then to the pane's 32-bit
// format) of the same picture in the same run; compare the two CPU times.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kPictureWidth = 640, kPictureHeight = 480;
constexpr int kPaneWidth = 768, kPaneHeight = 576;

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kPictureWidth * kPictureHeight * 3));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + i / 1920);
  return bits;
}

void BM_QtFastScale(benchmark::State& state) {
  const std::vector<std::uint8_t> bits = Picture();
  // Qt reads R, G, B; the byte order does not change the work.
  const QImage picture(bits.data(), kPictureWidth, kPictureHeight, kPictureWidth * 3, QImage::Format_RGB888);
  for (auto _ : state) {
    QImage scaled = picture.scaled(kPaneWidth, kPaneHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    benchmark::DoNotOptimize(scaled.constBits());
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StretchDIBits(benchmark::State& state) {
  const std::vector<std::uint8_t> bits = Picture();
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kPictureWidth, -kPictureHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const HWND pane = CreatePaintSurface(kPaneWidth, kPaneHeight);
  for (auto _ : state) {
    HDC dc = GetDC(pane);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, kPaneWidth, kPaneHeight, 0, 0, kPictureWidth, kPictureHeight, bits.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(pane, dc);
  }
  DestroyPaintSurface(pane);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_QtFastScale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchDIBits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
