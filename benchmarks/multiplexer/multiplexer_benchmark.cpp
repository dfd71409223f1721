// Frames per second and CPU time per frame of N feeds at interval 0, each fetching a JPEG picture
// from the loopback camera and painting it into its pane, against a reference that does the same
// work with libcurl, libjpeg-turbo and the GDI stand-in's own scaling code (gdi::StretchNearest,
// the column map behind StretchDIBits, and the same letterbox) on one thread per feed. So the
// ratio measures what the multiplexer adds in fetching, decoding and threading, not a slower or
// faster scaler. Scenes: a 640 x 480 and a 1920 x 1080 picture stretched over a 768 x 576 pane,
// and the 1920 x 1080 picture letterboxed into it.
//
// Each scene and feed count runs in alternating rounds: the multiplexer first, then the reference
// paced to the frame rate the multiplexer just reached, each for the same time. CPU time is this
// process's; the camera answers from a child process, so its work is in neither figure. The
// summary prints the median of the per-round ratios.
//
//   multiplexer_benchmark [benchmark flags] [ROUNDS]   (default 3)
#include <benchmark/benchmark.h>
#include <curl/curl.h>  // curl_global_init
#include <signal.h>
#include <sys/prctl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmarks/support/kept_connection.h"
#include "benchmarks/support/rounds.h"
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

// The camera's address once StartCamera has run: "http://127.0.0.1:<port>".
std::string cameraOrigin;
int rounds = 3;

// Serves every scene's picture from a child process, forked before this process starts threads,
// until this process ends (the child reads end of file on the pipe then).
bool StartCamera() {
  int toParent[2], fromParent[2];
  if (pipe(toParent) != 0 || pipe(fromParent) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(toParent[0]);
    close(fromParent[1]);
    rovovez::test::CameraServer camera;
    for (const Scene& scene : kScenes) camera.SetPicture(scene.Target(), NaturalPicture(scene.pictureWidth, scene.pictureHeight));
    const std::uint16_t port = camera.Port();
    if (write(toParent[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) _exit(1);
    char ignored;
    while (read(fromParent[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(toParent[1]);
  close(fromParent[0]);  // the write end stays open for this process's life
  std::uint16_t port = 0;
  if (read(toParent[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) return false;
  close(toParent[0]);
  cameraOrigin = "http://127.0.0.1:" + std::to_string(port);
  return true;
}

struct Measurement {
  double framesPerSecond = 0;
  double cpuMsPerFrame = 0;
  double wallSeconds = 0;
};
struct Comparison {
  double framesPerSecond = 0;  // the multiplexer's, median over the rounds
  double multiplexerMs = 0, referenceMs = 0, ratio = 0;
};
// Keyed by scene index and feed count.
std::map<std::pair<int, int>, Comparison> comparisons;

// Counts the frames and the process's CPU time over kRunTime.
Measurement MeasureRun(const std::atomic<std::int64_t>& frames) {
  const std::int64_t startFrames = frames;
  const double startCpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kRunTime);
  Measurement out;
  out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::int64_t counted = frames - startFrames;
  const double cpuSeconds = ProcessCpuSeconds() - startCpu;
  out.framesPerSecond = static_cast<double>(counted) / out.wallSeconds;
  out.cpuMsPerFrame = counted > 0 ? cpuSeconds * 1000.0 / static_cast<double>(counted) : 0;
  return out;
}

// One round of the multiplexer: N feeds of the scene into panes of their own.
Measurement RunMultiplexer(const Scene& scene, int feeds) {
  IMultiplexer& mux = SharedMultiplexer();
  std::atomic<std::int64_t> frames{0};
  std::vector<HWND> panes;
  for (int i = 0; i < feeds; ++i) {
    panes.push_back(CreatePaintSurface(kPaneWidth, kPaneHeight));
    SetSurfaceChangedCallback(panes.back(), [&frames] { ++frames; });
  }
  Url url(cameraOrigin + scene.Target());
  for (HWND pane : panes) {
    SHORT slot = -1;
    mux.CreateFeed(&url, &slot, static_cast<LONG>(pane), 0, 0);
    if (scene.letterboxed) mux.SetMaintainAspectRatio(slot, -1);
  }
  TidyUntil(mux, [&] { return frames.load() >= feeds; });  // every feed is running
  const Measurement run = MeasureRun(frames);
  mux.Shutdown();
  for (HWND pane : panes) DestroyPaintSurface(pane);
  return run;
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

// One reference feed: keep-alive GET, decode to B, G, R, paint into a 32-bit pane, one frame per
// `period`.
void ReferenceFeed(const Scene& scene, const std::string& url, std::chrono::duration<double> period,
                   const std::atomic<bool>& stop, std::atomic<std::int64_t>& frames) {
  bench::KeptConnection camera(url);
  tjhandle decoder = tjInitDecompress();
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(scene.pictureWidth * scene.pictureHeight * 3));
  std::vector<std::uint32_t> pane(static_cast<std::size_t>(kPaneWidth * kPaneHeight));
  auto next = std::chrono::steady_clock::now();
  while (!stop) {
    if (camera.Fetch() &&
        tjDecompress2(decoder, camera.Data(), camera.Size(), bgr.data(),
                      scene.pictureWidth, scene.pictureWidth * 3, scene.pictureHeight, TJPF_BGR, TJFLAG_ACCURATEDCT) == 0) {
      PaintReference(scene, bgr, pane);
      benchmark::DoNotOptimize(pane.data());
      ++frames;
    }
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
  tjDestroy(decoder);
}

// One round of the reference at `framesPerSecond` over all its feeds.
Measurement RunReference(const Scene& scene, int feeds, double framesPerSecond) {
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> frames{0};
  std::vector<std::thread> threads;
  const std::string url = cameraOrigin + scene.Target();
  const std::chrono::duration<double> period(feeds / framesPerSecond);
  for (int i = 0; i < feeds; ++i) {
    threads.emplace_back(ReferenceFeed, std::cref(scene), url, period, std::cref(stop), std::ref(frames));
  }
  while (frames < feeds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Measurement run = MeasureRun(frames);
  stop = true;
  for (auto& thread : threads) thread.join();
  return run;
}

void BM_MultiplexerAgainstReference(benchmark::State& state) {
  const int sceneIndex = static_cast<int>(state.range(0));
  const Scene& scene = kScenes[sceneIndex];
  const int feeds = static_cast<int>(state.range(1));
  state.SetLabel(scene.name);
  Comparison& result = comparisons[{sceneIndex, feeds}];
  for (auto _ : state) {
    std::vector<double> fps, mine, theirs, ratios;
    double measured = 0;
    for (int round = 0; round < rounds; ++round) {
      const Measurement multiplexer = RunMultiplexer(scene, feeds);
      if (multiplexer.framesPerSecond <= 0) {
        state.SkipWithError("the multiplexer painted no frames");
        return;
      }
      const Measurement reference = RunReference(scene, feeds, multiplexer.framesPerSecond);
      measured += multiplexer.wallSeconds + reference.wallSeconds;
      fps.push_back(multiplexer.framesPerSecond);
      mine.push_back(multiplexer.cpuMsPerFrame);
      theirs.push_back(reference.cpuMsPerFrame);
      ratios.push_back(bench::Ratio(multiplexer.cpuMsPerFrame, reference.cpuMsPerFrame));
    }
    state.SetIterationTime(measured);
    result = {bench::Median(fps), bench::Median(mine), bench::Median(theirs), bench::Median(ratios)};
  }
  state.counters["frames_per_s"] = result.framesPerSecond;
  state.counters["cpu_ms_per_frame"] = result.multiplexerMs;
  state.counters["reference_cpu_ms_per_frame"] = result.referenceMs;
  state.counters["cpu_ratio"] = result.ratio;
}

// Scene index x feed count.
void Scenes(benchmark::internal::Benchmark* benchmark) {
  for (int scene = 0; scene < static_cast<int>(std::size(kScenes)); ++scene) {
    for (int feeds : {4, 16}) benchmark->Args({scene, feeds});
  }
}

BENCHMARK(BM_MultiplexerAgainstReference)->Apply(Scenes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartCamera()) {
    std::fprintf(stderr, "cannot start the camera\n");
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetUpComponents();
  benchmark::Initialize(&argc, argv);
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, c] : comparisons) {
    std::printf("%-22s %2d feeds at %6.1f frames/s, median of %d rounds: multiplexer %6.3f ms CPU/frame, "
                "reference %6.3f; CPU ratio %.2f (target <= 1.30)\n",
                kScenes[key.first].name, key.second, c.framesPerSecond, rounds, c.multiplexerMs, c.referenceMs, c.ratio);
  }
  std::fflush(stdout);
  std::_Exit(0);  // the shared Multiplexer is never released: its final release would end the process anyway
}
