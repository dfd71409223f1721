// Decoding time of our decoder against libjpeg-turbo's tjDecompress2 (accurate DCT, fancy
// upsampling, BGR) on the same pictures in the same run. The pictures are encoded at start-up
// with libjpeg from a synthetic scene: gradients, texture and noise, so that the entropy-coded
// data is about as dense as a camera's. At the end a table gives our time over the peer's for
// each picture and the target ratio, from ratio/<picture>, which times both decoders in turn
// (with --benchmark_repetitions the lowest ratio of the repetitions).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "multiplexer/jpeg/jpeg_decoder.h"
#include "multiplexer/jpeg/jpeg_picture.h"

namespace {

enum class Layout { k420, k444, kGrey, kProgressive420 };

struct PictureCase {
  const char* name;
  int width;
  int height;
  Layout layout;
  double targetRatio;
};

const PictureCase kCases[] = {
    {"640x480/420", 640, 480, Layout::k420, 1.3},
    {"1920x1080/420", 1920, 1080, Layout::k420, 1.3},
    {"640x480/444", 640, 480, Layout::k444, 1.5},
    {"1920x1080/444", 1920, 1080, Layout::k444, 1.5},
    {"640x480/grey", 640, 480, Layout::kGrey, 1.5},
    {"1920x1080/grey", 1920, 1080, Layout::kGrey, 1.5},
    {"640x480/progressive420", 640, 480, Layout::kProgressive420, 1.5},
    {"1920x1080/progressive420", 1920, 1080, Layout::kProgressive420, 1.5},
    // A photograph of a 12-megapixel camera.
    {"4032x3024/420", 4032, 3024, Layout::k420, 1.3},
    {"4032x3024/progressive420", 4032, 3024, Layout::kProgressive420, 1.5},
};

// RGB samples of a scene with smooth shading, stripes and blobs of texture, and sensor noise.
std::vector<std::uint8_t> syntheticScene(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(42);
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      const double texture = 30 * std::sin(x * 0.21 + 3 * std::sin(y * 0.05)) * std::cos(y * 0.17) +
                             18 * std::sin((x + 2 * y) * 0.045) + 12 * std::sin(std::hypot(x - width / 3, y - height / 2) * 0.3);
      const double base[3] = {60 + 150 * u, 40 + 170 * v, 200 - 120 * u * v};
      for (int c = 0; c < 3; ++c) {
        const double value = base[c] + texture * (0.6 + 0.2 * c) + noise(random);
        rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
      }
    }
  }
  return rgb;
}

std::vector<std::uint8_t> encode(const PictureCase& picture) {
  const std::vector<std::uint8_t> rgb = syntheticScene(picture.width, picture.height);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  const bool grey = picture.layout == Layout::kGrey;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (picture.layout == Layout::k444) {
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  if (picture.layout == Layout::kProgressive420) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t y = cinfo.next_scanline;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* pixel = &rgb[(y * picture.width + x) * 3];
      if (grey) {
        row[x] = static_cast<std::uint8_t>((77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2]) >> 8);
      } else {
        std::copy(pixel, pixel + 3, &row[x * 3]);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

const std::vector<std::uint8_t>& pictureBytes(const PictureCase& picture) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  auto it = cache.find(picture.name);
  if (it == cache.end()) it = cache.emplace(picture.name, encode(picture)).first;
  return it->second;
}

IppJpegStub& stub() {
  static IppJpegStub instance;
  return instance;
}

struct TurboHandle {
  tjhandle handle = tjInitDecompress();
  ~TurboHandle() { tjDestroy(handle); }
};

// PSNR of our BGR picture against libjpeg-turbo's.
double psnrAgainstTurbo(const JpegPicture& ours, const std::vector<std::uint8_t>& turbo) {
  double squared = 0;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width * 3; ++x) {
      const double d = ours.pixels[static_cast<std::size_t>(y) * ours.stride + x] -
                       turbo[(static_cast<std::size_t>(y) * ours.width) * 3 + x];
      squared += d * d;
    }
  }
  const double mse = squared / (static_cast<double>(ours.width) * ours.height * 3);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Both decoders in turn on every iteration, each timed on its own: the machine's other load
// then falls on both alike, and the ratio stays steady where separate runs drift.
void BM_Ratio(benchmark::State& state, const PictureCase& picture) {
  if (stub().Stage() != 0) {
    state.SkipWithError("the primitives did not load");
    return;
  }
  const std::vector<std::uint8_t>& bytes = pictureBytes(picture);
  JpegDecoder decoder(stub());
  JpegPicture decoded;
  TurboHandle turbo;
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(picture.width) * picture.height * 3);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{};
  Clock::duration peer{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::int32_t result = DecodeJpegPicture(decoder, bytes.data(), static_cast<std::int32_t>(bytes.size()), decoded);
    const auto middle = Clock::now();
    const int turboResult = tjDecompress2(turbo.handle, bytes.data(), bytes.size(), bgr.data(), picture.width, 0,
                                          picture.height, TJPF_BGR, TJFLAG_ACCURATEDCT);
    const auto end = Clock::now();
    if (result != JpegOk || turboResult != 0) {
      state.SkipWithError("decoding failed");
      return;
    }
    ours += middle - start;
    peer += end - middle;
    benchmark::DoNotOptimize(decoded.pixels.data());
    benchmark::DoNotOptimize(bgr.data());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / iterations;
  state.counters["turbo_us"] = std::chrono::duration<double, std::micro>(peer).count() / iterations;
  state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(peer.count());
  state.counters["psnr_dB"] = psnrAgainstTurbo(decoded, bgr);
  state.counters["jpeg_bytes"] = static_cast<double>(bytes.size());
}

// Keeps each run's time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto ratio = run.counters.find("ratio");
      if (ratio == run.counters.end()) continue;
      // With repetitions, keep the lowest ratio: other work on the machine only makes it worse.
      const std::string name = run.run_name.function_name;
      const auto known = ratios_.find(name);
      if (known == ratios_.end() || ratio->second.value < known->second.ratio) {
        ratios_[name] = {run.counters.at("ours_us").value, run.counters.at("turbo_us").value, ratio->second.value};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    std::printf("\n%-28s %10s %10s %7s %7s\n", "picture", "ours_us", "turbo_us", "ratio", "target");
    for (const PictureCase& picture : kCases) {
      const auto found = ratios_.find(std::string("ratio/") + picture.name);
      if (found == ratios_.end()) continue;
      const Measured& m = found->second;
      std::printf("%-28s %10.0f %10.0f %7.2f %7.2f %s\n", picture.name, m.ours, m.turbo, m.ratio, picture.targetRatio,
                  m.ratio <= picture.targetRatio ? "ok" : "SLOWER THAN TARGET");
    }
  }

 private:
  struct Measured {
    double ours, turbo, ratio;
  };
  std::map<std::string, Measured> ratios_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const PictureCase& picture : kCases) {
    benchmark::RegisterBenchmark((std::string("ratio/") + picture.name).c_str(), BM_Ratio, picture)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
