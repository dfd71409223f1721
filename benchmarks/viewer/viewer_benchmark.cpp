// The whole viewer per displayed frame, on a display of its own (Xvfb): the real program with four
// views at interval 0 against the loopback camera, against a small Qt program that does the same
// work the plain way: one thread per view fetches the picture with libcurl over a kept connection,
// decodes it with libjpeg-turbo and hands it to the UI thread, which paints it scaled into its
// widget. Scenes: a 640 x 480 and a 1920 x 1080 picture per view.
//
// Each scene runs in alternating rounds, the viewer first and then the peer paced to the frame rate
// the viewer just reached; a side is measured for SECONDS once its frames flow. Its figures are CPU
// per displayed frame of the whole process (utime + stime of every thread) and of its UI thread
// alone (the process's first thread, which runs the Qt event loop); frames are the pictures the
// camera served it. The camera runs in this process, so its CPU is in neither figure. The summary
// prints the median of the per-round ratios, and the viewer's resident memory at the end.
//
//   viewer_benchmark [benchmark flags] [SECONDS [ROUNDS]]   (default 10 s, 3 rounds)
//   viewer_benchmark --peer FPS URL...                      (the peer itself, started by the benchmark)
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/kept_connection.h"
#include "benchmarks/support/rounds.h"
#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"
#include "tests/viewer/child_processes.h"
#include "viewer/state/settings_file.h"

namespace {

constexpr int kViews = 4;
constexpr int kPaneWidth = 380, kPaneHeight = 284;  // the viewer's quad pane inside its border

struct Scene {
  const char* name;
  int width;
  int height;
};
constexpr Scene kScenes[] = {{"640x480", 640, 480}, {"1920x1080", 1920, 1080}};

std::string ViewTarget(int view) { return "/view" + std::to_string(view) + ".jpg"; }

// A natural-looking picture per view: gradients, texture and a little noise.
std::string Picture(const Scene& scene, int view) {
  unsigned noise = 12345u + static_cast<unsigned>(view);
  return mux_test::EncodeJpeg(scene.width, scene.height, mux_test::Layout::Colour420, [&](int x, int y, std::uint8_t* p) {
    noise = noise * 1103515245u + 12345u;
    const int texture = ((x / 8 + y / 8) % 2) * 24 + static_cast<int>((noise >> 16) % 16);
    p[0] = static_cast<std::uint8_t>((x * 255 / scene.width + texture + view * 40) % 256);
    p[1] = static_cast<std::uint8_t>((y * 255 / scene.height + texture) % 256);
    p[2] = static_cast<std::uint8_t>(((x + y) * 128 / scene.width + texture) % 256);
  }, 85);
}

// CPU seconds (utime + stime) from a /proc stat file: a process's, or one of its threads'.
double CpuSecondsFrom(const std::string& statPath) {
  std::ifstream stat(statPath);
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name = text.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
double ProcessCpuSeconds(pid_t pid) { return CpuSecondsFrom("/proc/" + std::to_string(pid) + "/stat"); }
double UiThreadCpuSeconds(pid_t pid) {
  return CpuSecondsFrom("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// ---- the peer ----

class PeerPane : public QWidget {
 public:
  PeerPane() { setFixedSize(kPaneWidth, kPaneHeight); }
  void Show(QImage frame) {
    frame_ = std::move(frame);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(rect(), frame_);
  }

 private:
  QImage frame_;
};

// One view of the peer: fetch, decode and hand over at `period`, until `running` goes false.
void PeerFeed(const std::string& url, std::chrono::duration<double> period, PeerPane* pane,
              const std::atomic<bool>& running) {
  bench::KeptConnection camera(url);
  tjhandle decoder = tjInitDecompress();
  auto next = std::chrono::steady_clock::now();
  while (running) {
    if (camera.Fetch()) {
      int width = 0, height = 0, subsampling = 0, colourspace = 0;
      if (tjDecompressHeader3(decoder, camera.Data(), camera.Size(), &width, &height, &subsampling, &colourspace) == 0) {
        QImage frame(width, height, QImage::Format_RGB32);
        if (tjDecompress2(decoder, camera.Data(), camera.Size(), frame.bits(), width, static_cast<int>(frame.bytesPerLine()),
                          height, TJPF_BGRX, 0) == 0) {
          QMetaObject::invokeMethod(pane, [pane, frame] { pane->Show(frame); }, Qt::QueuedConnection);
        }
      }
    }
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
  tjDestroy(decoder);
}

int RunPeer(double framesPerSecond, const std::vector<std::string>& urls) {
  int argc = 1;
  char name[] = "peer";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QWidget window;
  auto* grid = new QGridLayout(&window);
  std::vector<PeerPane*> panes;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    panes.push_back(new PeerPane);
    grid->addWidget(panes.back(), static_cast<int>(i) / 2, static_cast<int>(i) % 2);
  }
  window.show();
  std::atomic<bool> running{true};
  std::vector<std::thread> workers;
  const std::chrono::duration<double> period(static_cast<double>(urls.size()) / framesPerSecond);
  for (std::size_t i = 0; i < urls.size(); ++i) workers.emplace_back(PeerFeed, urls[i], period, panes[i], std::cref(running));
  const int result = app.exec();  // ended by SIGTERM's default action
  running = false;
  for (std::thread& worker : workers) worker.join();
  return result;
}

// ---- measuring ----

struct Figures {
  double framesPerSecond = 0;
  double processMsPerFrame = 0;
  double uiMsPerFrame = 0;
  double wallSeconds = 0;
};

// What every round shares: the display's camera, the program folder and the measuring time.
struct Session {
  std::string bin;
  std::string self;  // this program, which is also the peer
  int seconds = 10;
  int rounds = 3;
  rovovez::test::CameraServer* camera = nullptr;
};
Session session;

// Waits until the child's pictures flow (a few per view, 30 s at most), then a little longer so
// that start-up work is over, and measures it for the session's time.
Figures MeasureOnceFlowing(pid_t pid, std::chrono::milliseconds settle) {
  const int start = session.camera->RequestCount();
  for (int i = 0; i < 3000 && session.camera->RequestCount() - start < 3 * kViews; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(settle);
  const int frames = session.camera->RequestCount();
  const double processCpu = ProcessCpuSeconds(pid);
  const double uiCpu = UiThreadCpuSeconds(pid);
  const auto began = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(session.seconds));
  Figures figures;
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const int counted = session.camera->RequestCount() - frames;
  figures.framesPerSecond = counted / figures.wallSeconds;
  if (counted > 0) {
    figures.processMsPerFrame = (ProcessCpuSeconds(pid) - processCpu) * 1000 / counted;
    figures.uiMsPerFrame = (UiThreadCpuSeconds(pid) - uiCpu) * 1000 / counted;
  }
  return figures;
}

struct SceneResult {
  double viewerFramesPerSecond = 0;
  double viewerProcessMs = 0, peerProcessMs = 0, viewerUiMs = 0, peerUiMs = 0;  // medians
  double processRatio = 0, uiRatio = 0;                                          // medians of the rounds'
  long viewerResidentKiB = 0;
  bool done = false;
};
SceneResult results[std::size(kScenes)];

void BM_ViewerAgainstPeer(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  state.SetLabel(scene.name);
  for (int v = 1; v <= kViews; ++v) session.camera->SetPicture(ViewTarget(v), Picture(scene, v - 1));
  std::vector<std::string> peerArgs = {session.self, "--peer", "0"};
  for (int v = 1; v <= kViews; ++v) peerArgs.push_back(session.camera->Url(ViewTarget(v)));
  SceneResult& result = results[state.range(0)];
  for (auto _ : state) {
    std::vector<double> fps, viewerProcess, peerProcess, viewerUi, peerUi, processRatios, uiRatios;
    double measured = 0;
    for (int round = 0; round < session.rounds; ++round) {
      const pid_t viewer = viewer_test::Spawn({session.bin + "/rovovez"});
      const Figures mine = MeasureOnceFlowing(viewer, std::chrono::seconds(3));  // the splash has gone
      result.viewerResidentKiB = ResidentKiB(viewer);
      viewer_test::Stop(viewer);
      if (mine.framesPerSecond <= 0) {
        state.SkipWithError("the viewer showed no frames");
        return;
      }
      peerArgs[2] = std::to_string(mine.framesPerSecond);
      const pid_t peer = viewer_test::Spawn(peerArgs);
      const Figures its = MeasureOnceFlowing(peer, std::chrono::seconds(1));
      viewer_test::Stop(peer);
      measured += mine.wallSeconds + its.wallSeconds;
      fps.push_back(mine.framesPerSecond);
      viewerProcess.push_back(mine.processMsPerFrame);
      peerProcess.push_back(its.processMsPerFrame);
      viewerUi.push_back(mine.uiMsPerFrame);
      peerUi.push_back(its.uiMsPerFrame);
      processRatios.push_back(bench::Ratio(mine.processMsPerFrame, its.processMsPerFrame));
      uiRatios.push_back(bench::Ratio(mine.uiMsPerFrame, its.uiMsPerFrame));
    }
    state.SetIterationTime(measured);
    result = {bench::Median(fps),          bench::Median(viewerProcess), bench::Median(peerProcess),
              bench::Median(viewerUi),     bench::Median(peerUi),        bench::Median(processRatios),
              bench::Median(uiRatios),     result.viewerResidentKiB,     true};
  }
  state.counters["viewer_frames_per_s"] = result.viewerFramesPerSecond;
  state.counters["viewer_cpu_ms_per_frame"] = result.viewerProcessMs;
  state.counters["peer_cpu_ms_per_frame"] = result.peerProcessMs;
  state.counters["process_ratio"] = result.processRatio;
  state.counters["ui_thread_ratio"] = result.uiRatio;
  state.counters["viewer_rss_kib"] = static_cast<double>(result.viewerResidentKiB);
}
BENCHMARK(BM_ViewerAgainstPeer)->DenseRange(0, static_cast<int>(std::size(kScenes)) - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Four views at interval 0, each with its own picture of the camera.
bool PrepareViewer() {
  viewer::Common record;
  record.QuadView = true;
  record.FeedCount = kViews;
  record.Feeds.resize(kViews + 1);
  for (int v = 1; v <= kViews; ++v) {
    const viewer::FeedEntry feed{QStringLiteral("View %1").arg(v), QString::fromStdString(session.camera->Url(ViewTarget(v))), 0};
    record.Feeds[static_cast<std::size_t>(v)] = feed;
    record.ViewFeeds(v, 1) = feed;
    record.ViewFeedCount[v] = 1;
    record.ViewInterval[v] = 0;
  }
  return viewer::SaveSettings(record, viewer::WindowRect{}).saved &&
         viewer_test::Run({session.bin + "/regsvr", session.bin + "/libOrvisca.so"}) &&
         viewer_test::Run({session.bin + "/regsvr", session.bin + "/libTessellor.so"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--peer") return RunPeer(std::atof(argv[2]), {argv + 3, argv + argc});
  benchmark::Initialize(&argc, argv);
  session.bin = ROVOVEZ_TEST_PROGRAM_FOLDER;
  session.self = argv[0];
  if (argc > 1) session.seconds = std::max(1, std::atoi(argv[1]));
  if (argc > 2) session.rounds = std::max(1, std::atoi(argv[2]));
  const std::filesystem::path home = viewer_test::MakeScratchHome("rovovez-viewer-benchmark", session.bin);
  if (home.empty()) return 2;
  pid_t xvfb = -1;
  const int display = viewer_test::StartXvfb(xvfb);
  if (display < 0) return 1;
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  QCoreApplication app(argc, argv);  // the helpers run Qt's events while they wait

  rovovez::test::CameraServer camera;
  session.camera = &camera;
  if (!PrepareViewer()) {
    std::fprintf(stderr, "cannot prepare the viewer\n");
    viewer_test::Stop(xvfb);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  viewer_test::Stop(xvfb);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  for (std::size_t i = 0; i < std::size(kScenes); ++i) {
    const SceneResult& r = results[i];
    if (!r.done) continue;
    std::printf("%-9s at %.0f frames/s, median of %d rounds: whole process %.3f ms/frame, peer %.3f, ratio %.2f "
                "(target at most 1.0); UI thread %.3f ms/frame, peer %.3f, ratio %.2f; viewer %ld KiB resident\n",
                kScenes[i].name, r.viewerFramesPerSecond, session.rounds, r.viewerProcessMs, r.peerProcessMs,
                r.processRatio, r.viewerUiMs, r.peerUiMs, r.uiRatio, r.viewerResidentKiB);
  }
  return 0;
}
