// The viewer's user-interface thread per displayed frame, on a display of its own (Xvfb): the real
// program with four views at interval 0 against the loopback camera (a 640 x 480 picture per view,
// stretched over each 384 x 288 pane), against a minimal Qt program run in the same way that gets
// the same decoded frames at the same rate (one worker per view decodes with libjpeg-turbo and hands
// each frame to the UI thread, which paints it scaled into its widget). CPU is the UI thread's own
// (utime + stime of the process's first thread), over the same measuring time; frames are those the
// viewer fetched and the peer handed over. Also the viewer's resident memory at the start and the
// end of the run.
//
//   viewer_ui_benchmark [benchmark flags] [SECONDS]   (default 10; the viewer first settles for 8 s)
//   viewer_ui_benchmark --peer FPS                    (the peer itself, started by the benchmark)
//
// Google Benchmark runs the viewer first and then the peer at the viewer's frame rate, each once
// over SECONDS of manual time; the summary prints the ratio of their CPU per frame.
#include <benchmark/benchmark.h>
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

#include "tests/multiplexer/multiplexer_env.h"
#include "tests/support/camera_server.h"
#include "tests/viewer/child_processes.h"
#include "viewer/state/settings_file.h"

namespace {

constexpr int kViews = 4;
constexpr int kPictureWidth = 640, kPictureHeight = 480;
constexpr int kPaneWidth = 380, kPaneHeight = 284;  // the viewer's pane inside its border

// A natural-looking picture per view: gradients, texture and a little noise.
std::string Picture(int view) {
  unsigned noise = 12345u + static_cast<unsigned>(view);
  return mux_test::EncodeJpeg(kPictureWidth, kPictureHeight, mux_test::Layout::Colour420, [&](int x, int y, std::uint8_t* p) {
    noise = noise * 1103515245u + 12345u;
    const int texture = ((x / 8 + y / 8) % 2) * 24 + static_cast<int>((noise >> 16) % 16);
    p[0] = static_cast<std::uint8_t>((x * 255 / kPictureWidth + texture + view * 40) % 256);
    p[1] = static_cast<std::uint8_t>((y * 255 / kPictureHeight + texture) % 256);
    p[2] = static_cast<std::uint8_t>(((x + y) * 128 / kPictureWidth + texture) % 256);
  }, 85);
}

// The process's first thread's CPU seconds (it runs the Qt event loop) from /proc.
double UiThreadCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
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

int RunPeer(double framesPerSecond) {
  int argc = 1;
  char name[] = "peer";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget window;
  auto* grid = new QGridLayout(&window);
  std::vector<PeerPane*> panes;
  for (int i = 0; i < kViews; ++i) {
    panes.push_back(new PeerPane);
    grid->addWidget(panes.back(), i / 2, i % 2);
  }
  window.show();
  std::atomic<bool> running{true};
  std::vector<std::thread> workers;
  const auto period = std::chrono::duration<double>(kViews / framesPerSecond);
  for (int i = 0; i < kViews; ++i) {
    workers.emplace_back([&, i] {
      const std::string jpeg = Picture(i);
      tjhandle decoder = tjInitDecompress();
      auto next = std::chrono::steady_clock::now();
      while (running) {
        QImage frame(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
        tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), frame.bits(),
                      kPictureWidth, static_cast<int>(frame.bytesPerLine()), kPictureHeight, TJPF_RGB, 0);
        QMetaObject::invokeMethod(panes[static_cast<std::size_t>(i)], [pane = panes[static_cast<std::size_t>(i)], frame] {
          pane->Show(frame);
        }, Qt::QueuedConnection);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
      }
      tjDestroy(decoder);
    });
  }
  const int result = app.exec();  // ended by SIGTERM's default action
  running = false;
  for (std::thread& worker : workers) worker.join();
  return result;
}

struct Measure {
  double cpuSeconds;
  double wallSeconds;
};

Measure MeasureUiThread(pid_t pid, int seconds) {
  const double cpu = UiThreadCpuSeconds(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {UiThreadCpuSeconds(pid) - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// What both runs share: the display, the camera, the settings, and the viewer's figures that the
// peer is run and compared against.
struct Session {
  std::string bin;
  std::string self;  // this program, which is also the peer
  int seconds = 10;
  rovovez::test::CameraServer* camera = nullptr;
  double viewerFramesPerSecond = 0;
  double viewerMsPerFrame = 0;
  double peerMsPerFrame = 0;
};
Session session;

void BM_ViewerUiThread(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t viewer = viewer_test::Spawn({session.bin + "/rovovez"});
    std::this_thread::sleep_for(std::chrono::seconds(8));  // start-up and the splash are over
    const long rssStart = ResidentKiB(viewer);
    const int framesBefore = session.camera->RequestCount();
    const Measure run = MeasureUiThread(viewer, session.seconds);
    const int frames = session.camera->RequestCount() - framesBefore;
    const long rssEnd = ResidentKiB(viewer);
    viewer_test::Stop(viewer);
    state.SetIterationTime(run.wallSeconds);
    session.viewerFramesPerSecond = frames / run.wallSeconds;
    session.viewerMsPerFrame = frames > 0 ? run.cpuSeconds * 1000 / frames : 0;
    state.counters["frames_per_s"] = session.viewerFramesPerSecond;
    state.counters["ui_cpu_ms_per_frame"] = session.viewerMsPerFrame;
    state.counters["rss_kib_after_start"] = static_cast<double>(rssStart);
    state.counters["rss_kib_at_end"] = static_cast<double>(rssEnd);
  }
}

void BM_PeerUiThread(benchmark::State& state) {
  if (session.viewerFramesPerSecond <= 0) {
    state.SkipWithError("the peer runs at the viewer's frame rate: run the viewer first");
    return;
  }
  for (auto _ : state) {
    const pid_t peer = viewer_test::Spawn({session.self, "--peer", std::to_string(session.viewerFramesPerSecond)});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Measure run = MeasureUiThread(peer, session.seconds);
    viewer_test::Stop(peer);
    state.SetIterationTime(run.wallSeconds);
    const double frames = session.viewerFramesPerSecond * run.wallSeconds;
    session.peerMsPerFrame = frames > 0 ? run.cpuSeconds * 1000 / frames : 0;
    state.counters["frames_per_s"] = session.viewerFramesPerSecond;
    state.counters["ui_cpu_ms_per_frame"] = session.peerMsPerFrame;
  }
}

BENCHMARK(BM_ViewerUiThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PeerUiThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peer") return RunPeer(std::atof(argv[2]));
  benchmark::Initialize(&argc, argv);
  session.bin = ROVOVEZ_TEST_PROGRAM_FOLDER;
  session.self = argv[0];
  session.seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::filesystem::path home = viewer_test::MakeScratchHome("rovovez-ui-benchmark", session.bin);
  if (home.empty()) return 2;
  pid_t xvfb = -1;
  const int display = viewer_test::StartXvfb(xvfb);
  if (display < 0) return 1;
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  QCoreApplication app(argc, argv);  // the helpers run Qt's events while they wait

  rovovez::test::CameraServer server;
  session.camera = &server;
  viewer::Common record;
  record.QuadView = true;
  record.FeedCount = kViews;
  record.Feeds.resize(kViews + 1);
  for (int v = 1; v <= kViews; ++v) {
    const std::string target = "/view" + std::to_string(v) + ".jpg";
    server.SetPicture(target, Picture(v - 1));
    const viewer::FeedEntry feed{QStringLiteral("View %1").arg(v), QString::fromStdString(server.Url(target)), 0};
    record.Feeds[static_cast<std::size_t>(v)] = feed;
    record.ViewFeeds(v, 1) = feed;
    record.ViewFeedCount[v] = 1;
    record.ViewInterval[v] = 0;
  }
  const bool prepared = viewer::SaveSettings(record, viewer::WindowRect{}).saved &&
                        viewer_test::Run({session.bin + "/regsvr", session.bin + "/libOrvisca.so"}) &&
                        viewer_test::Run({session.bin + "/regsvr", session.bin + "/libTessellor.so"});
  if (!prepared) {
    std::fprintf(stderr, "cannot prepare the viewer\n");
    viewer_test::Stop(xvfb);
    return 1;
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  viewer_test::Stop(xvfb);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  if (session.peerMsPerFrame > 0) {
    std::printf("UI thread CPU per frame at %.0f frames/s: viewer %.3f ms, peer %.3f ms; ratio %.2f (target at most 1.2)\n",
                session.viewerFramesPerSecond, session.viewerMsPerFrame, session.peerMsPerFrame,
                session.viewerMsPerFrame / session.peerMsPerFrame);
  }
  return 0;
}
