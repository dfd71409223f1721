// fuzz_jpeg_seeds FOLDER: writes the seed corpus of the decoder's fuzz target, one small picture
// of every colour, sampling, coding, restart setting and table layout the decoder meets: those it
// supports, and those that cameras' encoders write and that it may refuse.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/decoder/jpeg_fixtures.h"
#include "tests/decoder/jpeg_stream.h"

namespace {

using fixtures::Coding;
using fixtures::Colour;
using fixtures::JpegStream;

constexpr std::uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kDht = 0xC4, kSos = 0xDA, kDqt = 0xDB, kApp14 = 0xEE;

struct Seed {
  fixtures::Fixture picture;
  void (*edit)(JpegStream&) = nullptr;  // applied to the encoded picture
};

// 16-bit quantisation values are what makes an encoder write an extended sequential frame.
void SixteenBitTables(JpegStream& stream) {
  fixtures::WidenQuantTables(stream);
  stream.First(kSof0).code = kSof1;
}

void OneSegmentPerKindOfTable(JpegStream& stream) {
  const fixtures::Segment quant = fixtures::MakeSegment(kDqt, fixtures::MergedBodies(stream, kDqt));
  const fixtures::Segment huffman = fixtures::MakeSegment(kDht, fixtures::MergedBodies(stream, kDht));
  stream.Remove(kDqt);
  stream.Remove(kDht);
  stream.InsertBefore(kSof0, quant);
  stream.InsertBefore(kSos, huffman);
}

void WithoutAdobeSegment(JpegStream& stream) { stream.Remove(kApp14); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_jpeg_seeds FOLDER\n");
    return 2;
  }
  const Seed seeds[] = {
      {{"ycbcr420", 33, 17, Colour::YCbCr, 2, 2}},
      {{"ycbcr422_restart", 24, 9, Colour::YCbCr, 2, 1, Coding::Baseline, 2}},
      {{"ycbcr444_extended", 9, 9, Colour::YCbCr, 1, 1, Coding::Extended}},
      {{"grey", 17, 9, Colour::Grey, 1, 1}},
      {{"progressive420", 33, 17, Colour::YCbCr, 2, 2, Coding::Progressive}},
      {{"progressive422", 33, 17, Colour::YCbCr, 2, 1, Coding::Progressive}},
      {{"progressive420_restart", 40, 24, Colour::YCbCr, 2, 2, Coding::Progressive, 2}},
      {{"progressive_restart", 16, 16, Colour::YCbCr, 1, 1, Coding::Progressive, 1}},
      {{"spectral_grey", 17, 9, Colour::Grey, 1, 1, Coding::SpectralSelection}},
      {{"rgb", 16, 8, Colour::Rgb, 1, 1}},
      {{"cmyk", 16, 8, Colour::Cmyk, 1, 1}},
      {{"cmyk_without_adobe", 16, 8, Colour::Cmyk, 1, 1}, WithoutAdobeSegment},
      {{"cmyk_progressive", 17, 9, Colour::Cmyk, 1, 1, Coding::Progressive}},
      {{"ycck420", 16, 16, Colour::Ycck, 2, 2}},
      {{"ycck420_progressive", 24, 16, Colour::Ycck, 2, 2, Coding::Progressive}},
      {{"two_components", 8, 8, Colour::TwoComponents, 1, 1}},
      {{"sixteen_bit_tables", 24, 16, Colour::YCbCr, 2, 2}, SixteenBitTables},
      // Low qualities without baseline tables: values above 255, which libjpeg writes as an extended frame.
      {{"sixteen_bit_values", 24, 16, Colour::YCbCr, 2, 2, Coding::Baseline, 0, 5, false}},
      {{"sixteen_bit_values_progressive", 24, 16, Colour::YCbCr, 2, 2, Coding::Progressive, 0, 3, false}},
      {{"tables_in_one_segment", 24, 16, Colour::YCbCr, 2, 2}, OneSegmentPerKindOfTable},
      // libavcodec's samplings: 4:2:2 as Y 2x2 with chroma 1x2, 4:4:4 as 1x2 for every component.
      {{"libavcodec422", 32, 16, Colour::YCbCr, 2, 2, Coding::Baseline, 0, 90, true, {{2, 2}, {1, 2}, {1, 2}}}},
      {{"libavcodec444", 16, 16, Colour::YCbCr, 1, 2, Coding::Baseline, 0, 90, true, {{1, 2}, {1, 2}, {1, 2}}}},
      {{"libavcodec422_progressive", 32, 16, Colour::YCbCr, 2, 2, Coding::Progressive, 0, 90, true,
        {{2, 2}, {1, 2}, {1, 2}}}},
  };
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const Seed& seed : seeds) {
    std::vector<std::uint8_t> jpeg = fixtures::Encode(seed.picture);
    if (seed.edit != nullptr) {
      JpegStream stream(jpeg);
      seed.edit(stream);
      jpeg = stream.Bytes();
    }
    std::ofstream(folder / (seed.picture.name + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  return 0;
}
