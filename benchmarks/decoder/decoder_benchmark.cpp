// Decoding time of our decoder against libjpeg-turbo's tjDecompress2 (accurate DCT, fancy
// upsampling, BGR) on the same pictures in the same run. The pictures are encoded at start-up
// with libjpeg at quality 85 from synthetic scenes: a textured one whose entropy-coded data is
// denser than most cameras give, and a camera-like one (smooth shading, objects with sharp edges,
// mild sensor noise) about as dense as a camera's q85 frames.
//
// Each benchmark iteration is one round: both decoders decode the picture once, each timed on
// its own, the one that goes first alternating from round to round (so that neither always finds
// the caches the other left). The machine's other load falls on both alike within a round; the
// figure is the median of the rounds' ratios, over every repetition, which one slow or one lucky
// round cannot move. The table at the end also gives the quartiles, whose spread tells how noisy
// the machine was.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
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

enum class Layout { k420, k422, k444, kGrey, kProgressive420 };
enum class Scene { kTextured, kCamera };

struct PictureCase {
  std::string name;
  int width;
  int height;
  Layout layout;
  Scene scene;
  double targetRatio;
};

std::vector<PictureCase> allCases() {
  struct Size {
    const char* name;
    int width, height;
  };
  // 640x480 and 1080p cameras, and a 12-megapixel camera's photograph.
  const Size sizes[] = {{"640x480", 640, 480}, {"1920x1080", 1920, 1080}, {"4032x3024", 4032, 3024}};
  struct Kind {
    const char* name;
    Layout layout;
    double targetRatio;
  };
  const Kind kinds[] = {{"420", Layout::k420, 1.0},   {"422", Layout::k422, 1.0},
                        {"444", Layout::k444, 1.0},   {"grey", Layout::kGrey, 1.0},
                        {"progressive420", Layout::kProgressive420, 1.1}};
  std::vector<PictureCase> cases;
  for (const Scene scene : {Scene::kCamera, Scene::kTextured}) {
    for (const Size& size : sizes) {
      for (const Kind& kind : kinds) {
        const std::string name = std::string(scene == Scene::kCamera ? "camera/" : "textured/") + size.name + "/" +
                                 kind.name;
        cases.push_back({name, size.width, size.height, kind.layout, scene, kind.targetRatio});
      }
    }
  }
  return cases;
}

const std::vector<PictureCase>& cases() {
  static const std::vector<PictureCase> all = allCases();
  return all;
}

// RGB samples of a scene. Textured: smooth shading under stripes and blobs of texture over the
// whole picture, and strong noise. Camera-like: the same shading, a few flat objects with sharp
// edges and fine detail over a part of the picture, and the mild noise of a good sensor.
std::vector<std::uint8_t> syntheticScene(int width, int height, Scene scene) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(42);
  const bool camera = scene == Scene::kCamera;
  std::normal_distribution<double> noise(0.0, camera ? 1.5 : 6.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      double texture = 30 * std::sin(x * 0.21 + 3 * std::sin(y * 0.05)) * std::cos(y * 0.17) +
                       18 * std::sin((x + 2 * y) * 0.045) + 12 * std::sin(std::hypot(x - width / 3, y - height / 2) * 0.3);
      double base[3] = {60 + 150 * u, 40 + 170 * v, 200 - 120 * u * v};
      if (camera) {
        // Detail only in the lower third (foliage, a fence), flat boxes with hard edges elsewhere.
        texture *= v > 0.66 ? 0.5 : 0.0;
        const bool box = (static_cast<int>(u * 7) % 3 == 1) && (static_cast<int>(v * 5) % 2 == 1);
        if (box) {
          base[0] = 220 - 60 * v;
          base[1] = 200 - 40 * u;
          base[2] = 90;
        }
      }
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
  const std::vector<std::uint8_t> rgb = syntheticScene(picture.width, picture.height, picture.scene);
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
  if (picture.layout == Layout::k422) cinfo.comp_info[0].v_samp_factor = 1;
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

// Every round of every run of a picture: our time, the peer's, in microseconds.
struct Round {
  double ours;
  double turbo;
};
std::map<std::string, std::vector<Round>>& roundsByPicture() {
  static std::map<std::string, std::vector<Round>> rounds;
  return rounds;
}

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
  const auto decodeOurs = [&] {
    const auto start = Clock::now();
    const std::int32_t result = DecodeJpegPicture(decoder, bytes.data(), static_cast<std::int32_t>(bytes.size()), decoded);
    benchmark::DoNotOptimize(decoded.pixels.data());
    return result == JpegOk ? std::chrono::duration<double, std::micro>(Clock::now() - start).count() : -1.0;
  };
  const auto decodeTurbo = [&] {
    const auto start = Clock::now();
    const int result = tjDecompress2(turbo.handle, bytes.data(), bytes.size(), bgr.data(), picture.width, 0,
                                     picture.height, TJPF_BGR, TJFLAG_ACCURATEDCT);
    benchmark::DoNotOptimize(bgr.data());
    return result == 0 ? std::chrono::duration<double, std::micro>(Clock::now() - start).count() : -1.0;
  };
  // Both once before the rounds: the first decode of each pays for its buffers.
  if (decodeOurs() < 0 || decodeTurbo() < 0) {
    state.SkipWithError("decoding failed");
    return;
  }
  std::vector<Round>& rounds = roundsByPicture()[picture.name];
  bool oursFirst = rounds.size() % 2 == 0;
  for (auto _ : state) {
    Round round{};
    if (oursFirst) {
      round.ours = decodeOurs();
      round.turbo = decodeTurbo();
    } else {
      round.turbo = decodeTurbo();
      round.ours = decodeOurs();
    }
    oursFirst = !oursFirst;
    if (round.ours < 0 || round.turbo < 0) {
      state.SkipWithError("decoding failed");
      return;
    }
    rounds.push_back(round);
  }
  state.counters["psnr_dB"] = psnrAgainstTurbo(decoded, bgr);
  state.counters["jpeg_bytes"] = static_cast<double>(bytes.size());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value below which a quarter (quartile 1) or three quarters (quartile 3) of the values lie.
double quartile(std::vector<double> values, int which) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * which / 4)];
}

void printRatios() {
  std::printf("\n%-34s %9s %9s %9s %6s %6s %6s %6s  %s\n", "picture", "kB", "ours_us", "turbo_us", "ratio", "q1",
              "q3", "target", "rounds");
  for (const PictureCase& picture : cases()) {
    const auto found = roundsByPicture().find(picture.name);
    if (found == roundsByPicture().end() || found->second.empty()) continue;
    std::vector<double> ours, turbo, ratios;
    for (const Round& round : found->second) {
      ours.push_back(round.ours);
      turbo.push_back(round.turbo);
      ratios.push_back(round.ours / round.turbo);
    }
    const double ratio = median(ratios);
    std::printf("%-34s %9.0f %9.0f %9.0f %6.3f %6.3f %6.3f %6.2f  %zu %s\n", picture.name.c_str(),
                static_cast<double>(pictureBytes(picture).size()) / 1000, median(ours), median(turbo), ratio,
                quartile(ratios, 1), quartile(ratios, 3), picture.targetRatio, ratios.size(),
                ratio <= picture.targetRatio ? "ok" : "SLOWER THAN TARGET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const PictureCase& picture : cases()) {
    benchmark::RegisterBenchmark(("ratio/" + picture.name).c_str(), BM_Ratio, picture)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  benchmark::Shutdown();
  return 0;
}
