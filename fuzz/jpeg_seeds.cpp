// fuzz_jpeg_seeds FOLDER: writes the seed corpus of the decoder's fuzz target, one small picture
// of every colour, sampling, coding and restart setting the decoder supports.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/decoder/jpeg_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_jpeg_seeds FOLDER\n");
    return 2;
  }
  using fixtures::Coding;
  using fixtures::Colour;
  const fixtures::Fixture seeds[] = {
      {"ycbcr420", 33, 17, Colour::YCbCr, 2, 2},
      {"ycbcr422_restart", 24, 9, Colour::YCbCr, 2, 1, Coding::Baseline, 2},
      {"ycbcr444_extended", 9, 9, Colour::YCbCr, 1, 1, Coding::Extended},
      {"grey", 17, 9, Colour::Grey, 1, 1},
      {"progressive420", 33, 17, Colour::YCbCr, 2, 2, Coding::Progressive},
      {"progressive_restart", 16, 16, Colour::YCbCr, 1, 1, Coding::Progressive, 1},
      {"spectral_grey", 17, 9, Colour::Grey, 1, 1, Coding::SpectralSelection},
      {"rgb", 16, 8, Colour::Rgb, 1, 1},
      {"cmyk", 16, 8, Colour::Cmyk, 1, 1},
      {"ycck420", 16, 16, Colour::Ycck, 2, 2},
      {"two_components", 8, 8, Colour::TwoComponents, 1, 1},
  };
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const fixtures::Fixture& seed : seeds) {
    const std::vector<std::uint8_t> jpeg = fixtures::Encode(seed);
    std::ofstream(folder / (seed.name + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  return 0;
}
