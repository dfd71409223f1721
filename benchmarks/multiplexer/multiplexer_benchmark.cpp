// Frames per second and CPU time per frame of N feeds at interval 0, each fetching a JPEG picture
// from the loopback camera and painting it into its pane, against a reference that does the same
// work with libcurl, libjpeg-turbo and the GDI stand-in's own scaling code (gdi::StretchNearest,
// the column map behind StretchDIBits, and the same letterbox) on one thread per feed. So the
// ratio measures what the multiplexer adds in fetching, decoding and threading, not a slower or
// faster scaler. Scenes: a 640 x 480 and a 1920 x 1080 picture stretched over a 768 x 576 pane,
// and the 1920 x 1080 picture letterboxed into it. Both run in this process for the same time; CPU
// time is the process's, camera included, so the two figures compare like with like. The summary
// prints the ratio per scene and feed count.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "multiplexer/letterbox.h"
#include "platform/gdi/stretch.h"
#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"

namespace {

using namespace mux_test;

constexpr int kPaneWidth = 768, kPaneHeight = 576;
constexpr auto kRunTime = std::chrono::seconds(3);
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct Scene {
  const char* name;
  int pictureWidth;
  int pictureHeight;
  bool letterboxed;
  std::string Target() const { return "/" + std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight) + ".jpg"; }
};
constexpr Scene kScenes[] = {
    {"640x480 stretched", 640, 480, false},
    {"1920x1080 stretched", 1920, 1080, false},
    {"1920x1080 letterboxed", 1920, 1080, true},
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A natural-looking picture: gradients, texture and a little noise.
std::string NaturalPicture(int width, int height) {
  unsigned noise = 12345;
  return EncodeJpeg(width, height, Layout::Colour420, [&](int x, int y, std::uint8_t* p) {
    noise = noise * 1103515245u + 12345u;
    const int texture = ((x / 8 + y / 8) % 2) * 24 + static_cast<int>((noise >> 16) % 16);
    p[0] = static_cast<std::uint8_t>((x * 255 / width + texture) % 256);
    p[1] = static_cast<std::uint8_t>((y * 255 / height + texture) % 256);
    p[2] = static_cast<std::uint8_t>(((x + y) * 128 / width + texture) % 256);
  }, 85);
}

rovovez::test::CameraServer& Camera() {
  static rovovez::test::CameraServer* camera = [] {
    auto* server = new rovovez::test::CameraServer();
    for (const Scene& scene : kScenes) server->SetPicture(scene.Target(), NaturalPicture(scene.pictureWidth, scene.pictureHeight));
    return server;
  }();
  return *camera;
}

struct Measurement {
  double framesPerSecond = 0;
  double cpuMsPerFrame = 0;
};
// Keyed by scene index and feed count.
std::map<std::pair<int, int>, Measurement> multiplexerRuns, referenceRuns;

// Counts the frames and the process's CPU time over kRunTime and reports them.
void MeasureRun(benchmark::State& state, const std::atomic<std::int64_t>& frames, Measurement& out) {
  const std::int64_t startFrames = frames;
  const double startCpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kRunTime);
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::int64_t counted = frames - startFrames;
  const double cpuSeconds = ProcessCpuSeconds() - startCpu;
  out.framesPerSecond = static_cast<double>(counted) / wallSeconds;
  out.cpuMsPerFrame = counted > 0 ? cpuSeconds * 1000.0 / static_cast<double>(counted) : 0;
  state.counters["frames_per_s"] = out.framesPerSecond;
  state.counters["cpu_ms_per_frame"] = out.cpuMsPerFrame;
  state.SetIterationTime(wallSeconds);
}

void BM_Multiplexer(benchmark::State& state) {
  const int sceneIndex = static_cast<int>(state.range(0));
  const Scene& scene = kScenes[sceneIndex];
  const int feeds = static_cast<int>(state.range(1));
  state.SetLabel(scene.name);
  IMultiplexer& mux = SharedMultiplexer();
  std::atomic<std::int64_t> frames{0};
  std::vector<HWND> panes;
  for (int i = 0; i < feeds; ++i) {
    panes.push_back(CreatePaintSurface(kPaneWidth, kPaneHeight));
    SetSurfaceChangedCallback(panes.back(), [&frames] { ++frames; });
  }
  for (auto _ : state) {
    Url url(Camera().Url(scene.Target()));
    for (HWND pane : panes) {
      SHORT slot = -1;
      mux.CreateFeed(&url, &slot, static_cast<LONG>(pane), 0, 0);
      if (scene.letterboxed) mux.SetMaintainAspectRatio(slot, -1);
    }
    TidyUntil(mux, [&] { return frames.load() >= feeds; });  // every feed is running
    MeasureRun(state, frames, multiplexerRuns[{sceneIndex, feeds}]);
    mux.Shutdown();
  }
  for (HWND pane : panes) DestroyPaintSurface(pane);
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Paints a top-down B, G, R picture into a 32-bit pane as the feed slot does: stretched over the
// whole pane, or letterboxed with white bars, through the GDI stand-in's own scaling code.
void PaintReference(const Scene& scene, const std::vector<std::uint8_t>& bgr, std::vector<std::uint32_t>& pane) {
  const gdi::SourceBitmap source{bgr.data(), scene.pictureWidth, scene.pictureHeight, scene.pictureWidth * 3, 3, true};
  const gdi::TargetPixels target{pane.data(), kPaneWidth, kPaneHeight};
  const gdi::Area whole{0, 0, scene.pictureWidth, scene.pictureHeight};
  if (!scene.letterboxed) {
    gdi::StretchNearest(source, whole, target, {0, 0, kPaneWidth, kPaneHeight});
    return;
  }
  const Letterbox box = FitPicture(kPaneWidth, kPaneHeight, scene.pictureWidth, scene.pictureHeight);
  const auto area = [](const RECT& r) { return gdi::Area{r.left, r.top, r.right - r.left, r.bottom - r.top}; };
  gdi::StretchNearest(source, whole, target, area(box.picture));
  for (const RECT& bar : box.bars) gdi::FillArea(target, area(bar), kWhite);
}

// One reference feed: keep-alive GET, decode to B, G, R, paint into a 32-bit pane.
void ReferenceFeed(const Scene& scene, const std::string& url, const std::atomic<bool>& stop,
                   std::atomic<std::int64_t>& frames) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  std::string body;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  tjhandle decoder = tjInitDecompress();
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(scene.pictureWidth * scene.pictureHeight * 3));
  std::vector<std::uint32_t> pane(static_cast<std::size_t>(kPaneWidth * kPaneHeight));
  while (!stop) {
    body.clear();
    if (curl_easy_perform(curl) != CURLE_OK) continue;
    if (tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(body.data()), body.size(), bgr.data(),
                      scene.pictureWidth, scene.pictureWidth * 3, scene.pictureHeight, TJPF_BGR, TJFLAG_ACCURATEDCT) != 0) {
      continue;
    }
    PaintReference(scene, bgr, pane);
    benchmark::DoNotOptimize(pane.data());
    ++frames;
  }
  tjDestroy(decoder);
  curl_easy_cleanup(curl);
}

void BM_Reference(benchmark::State& state) {
  const int sceneIndex = static_cast<int>(state.range(0));
  const Scene& scene = kScenes[sceneIndex];
  const int feeds = static_cast<int>(state.range(1));
  state.SetLabel(scene.name);
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> frames{0};
    std::vector<std::thread> threads;
    const std::string url = Camera().Url(scene.Target());
    for (int i = 0; i < feeds; ++i) {
      threads.emplace_back(ReferenceFeed, std::cref(scene), url, std::cref(stop), std::ref(frames));
    }
    while (frames < feeds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MeasureRun(state, frames, referenceRuns[{sceneIndex, feeds}]);
    stop = true;
    for (auto& thread : threads) thread.join();
  }
}

// Scene index x feed count.
void Scenes(benchmark::internal::Benchmark* benchmark) {
  for (int scene = 0; scene < static_cast<int>(std::size(kScenes)); ++scene) {
    for (int feeds : {4, 16}) benchmark->Args({scene, feeds});
  }
}

BENCHMARK(BM_Reference)->Apply(Scenes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Multiplexer)->Apply(Scenes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetUpComponents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, mine] : multiplexerRuns) {
    const auto reference = referenceRuns.find(key);
    if (reference == referenceRuns.end() || reference->second.cpuMsPerFrame <= 0) continue;
    std::printf("%-22s %2d feeds: multiplexer %6.1f frames/s, %6.3f ms CPU/frame; reference %6.1f frames/s, "
                "%6.3f ms CPU/frame; CPU ratio %.2f (target <= 1.30)\n",
                kScenes[key.first].name, key.second, mine.framesPerSecond, mine.cpuMsPerFrame,
                reference->second.framesPerSecond, reference->second.cpuMsPerFrame,
                mine.cpuMsPerFrame / reference->second.cpuMsPerFrame);
  }
  std::fflush(stdout);
  std::_Exit(0);  // the shared Multiplexer is never released: its final release would end the process anyway
}
