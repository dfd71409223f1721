// Frames per second and CPU time per frame of N feeds at interval 0, each fetching a 640 x 480
// 4:2:0 picture from the loopback camera and painting it into a 768 x 576 pane, against a
// reference that does the same work with libcurl, libjpeg-turbo and a nearest-neighbour scale on
// one thread per feed. Both run in this process for the same time; CPU time is the process's,
// camera included, so the two figures compare like with like. The summary prints the ratio.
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
#include <vector>

#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"

namespace {

using namespace mux_test;

constexpr int kPictureWidth = 640, kPictureHeight = 480;
constexpr int kPaneWidth = 768, kPaneHeight = 576;
constexpr auto kRunTime = std::chrono::seconds(3);

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

rovovez::test::CameraServer& Camera() {
  static rovovez::test::CameraServer* camera = [] {
    auto* server = new rovovez::test::CameraServer();
    // A natural-looking picture: gradients, texture and a little noise.
    unsigned noise = 12345;
    server->SetPicture(EncodeJpeg(kPictureWidth, kPictureHeight, Layout::Colour420, [&](int x, int y, std::uint8_t* p) {
      noise = noise * 1103515245u + 12345u;
      const int texture = ((x / 8 + y / 8) % 2) * 24 + static_cast<int>((noise >> 16) % 16);
      p[0] = static_cast<std::uint8_t>((x * 255 / kPictureWidth + texture) % 256);
      p[1] = static_cast<std::uint8_t>((y * 255 / kPictureHeight + texture) % 256);
      p[2] = static_cast<std::uint8_t>(((x + y) * 128 / kPictureWidth + texture) % 256);
    }, 85));
    return server;
  }();
  return *camera;
}

struct Measurement {
  double framesPerSecond = 0;
  double cpuMsPerFrame = 0;
};
std::map<int, Measurement> multiplexerRuns, referenceRuns;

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
  const int feeds = static_cast<int>(state.range(0));
  IMultiplexer& mux = SharedMultiplexer();
  std::atomic<std::int64_t> frames{0};
  std::vector<HWND> panes;
  for (int i = 0; i < feeds; ++i) {
    panes.push_back(CreatePaintSurface(kPaneWidth, kPaneHeight));
    SetSurfaceChangedCallback(panes.back(), [&frames] { ++frames; });
  }
  for (auto _ : state) {
    Url url(Camera().Url("/image.jpg"));
    for (HWND pane : panes) {
      SHORT slot = -1;
      mux.CreateFeed(&url, &slot, static_cast<LONG>(pane), 0, 0);
    }
    TidyUntil(mux, [&] { return frames.load() >= feeds; });  // every feed is running
    MeasureRun(state, frames, multiplexerRuns[feeds]);
    mux.Shutdown();
  }
  for (HWND pane : panes) DestroyPaintSurface(pane);
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// One reference feed: keep-alive GET, decode to BGR, nearest-neighbour scale into a 32-bit pane.
void ReferenceFeed(const std::string& url, const std::atomic<bool>& stop, std::atomic<std::int64_t>& frames) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  std::string body;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  tjhandle decoder = tjInitDecompress();
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kPictureWidth * kPictureHeight * 3));
  std::vector<std::uint32_t> pane(static_cast<std::size_t>(kPaneWidth * kPaneHeight));
  std::vector<int> columns(kPaneWidth);
  for (int x = 0; x < kPaneWidth; ++x) columns[static_cast<std::size_t>(x)] = (2 * x + 1) * kPictureWidth / (2 * kPaneWidth) * 3;
  while (!stop) {
    body.clear();
    if (curl_easy_perform(curl) != CURLE_OK) continue;
    if (tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(body.data()), body.size(), bgr.data(),
                      kPictureWidth, kPictureWidth * 3, kPictureHeight, TJPF_BGR, TJFLAG_ACCURATEDCT) != 0) {
      continue;
    }
    for (int y = 0; y < kPaneHeight; ++y) {
      const std::uint8_t* row = &bgr[static_cast<std::size_t>((2 * y + 1) * kPictureHeight / (2 * kPaneHeight) * kPictureWidth * 3)];
      std::uint32_t* out = &pane[static_cast<std::size_t>(y * kPaneWidth)];
      for (int x = 0; x < kPaneWidth; ++x) {
        const std::uint8_t* p = row + columns[static_cast<std::size_t>(x)];
        out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      }
    }
    benchmark::DoNotOptimize(pane.data());
    ++frames;
  }
  tjDestroy(decoder);
  curl_easy_cleanup(curl);
}

void BM_Reference(benchmark::State& state) {
  const int feeds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> frames{0};
    std::vector<std::thread> threads;
    const std::string url = Camera().Url("/image.jpg");
    for (int i = 0; i < feeds; ++i) threads.emplace_back(ReferenceFeed, url, std::cref(stop), std::ref(frames));
    while (frames < feeds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MeasureRun(state, frames, referenceRuns[feeds]);
    stop = true;
    for (auto& thread : threads) thread.join();
  }
}

BENCHMARK(BM_Reference)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Multiplexer)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetUpComponents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [feeds, mine] : multiplexerRuns) {
    const auto reference = referenceRuns.find(feeds);
    if (reference == referenceRuns.end() || reference->second.cpuMsPerFrame <= 0) continue;
    std::printf("%2d feeds: multiplexer %.1f frames/s, %.3f ms CPU/frame; reference %.1f frames/s, %.3f ms CPU/frame; "
                "CPU ratio %.2f (target <= 1.30)\n",
                feeds, mine.framesPerSecond, mine.cpuMsPerFrame, reference->second.framesPerSecond,
                reference->second.cpuMsPerFrame, mine.cpuMsPerFrame / reference->second.cpuMsPerFrame);
  }
  std::fflush(stdout);
  std::_Exit(0);  // the shared Multiplexer is never released: its final release would end the process anyway
}
