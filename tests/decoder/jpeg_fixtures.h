// Test pictures encoded at run time with libjpeg, and libjpeg-turbo's own decoding of them as
// the reference the decoder is held against.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fixtures {

// Parameterised cases print as their name, so that test names carry no bytes of the case. A test file
// whose cases live in its own namespace brings this in there with `using fixtures::PrintTo;`.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

enum class Colour { Grey, YCbCr, Rgb, Cmyk, Ycck, TwoComponents };
enum class Coding {
  Baseline,            // SOF0
  Extended,            // SOF1: optimised tables in slots 2 and 3
  Progressive,         // SOF2, spectral selection and successive approximation
  SpectralSelection,   // SOF2, every scan al 0
};

struct Factors {
  int h;
  int v;
};

struct Fixture {
  std::string name;
  int width;
  int height;
  Colour colour;
  int hSampling;  // of the first (and fourth) component; the others are 1x1
  int vSampling;
  Coding coding = Coding::Baseline;
  int restartInterval = 0;  // MCUs
  int quality = 90;
  // False lets low qualities give tables with values above 255, which libjpeg writes as 16-bit
  // values in an extended sequential (SOF1) or progressive frame.
  bool baselineTables = true;
  // Every component's factors as written, in place of hSampling and vSampling; empty for those.
  std::vector<Factors> factors = {};
};

// Encodes a picture of gradients, edges and texture.
std::vector<std::uint8_t> Encode(const Fixture& fixture);
// Encodes the given pixels: rows of width x components bytes (RGB for YCbCr and Rgb pictures).
std::vector<std::uint8_t> Encode(const Fixture& fixture, const std::vector<std::uint8_t>& pixels);

struct Reference {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 for BGR, 4 for CMYK
  std::vector<std::uint8_t> pixels;  // tightly packed rows
};

// libjpeg-turbo's decoding (accurate DCT, default upsampling) to BGR for 1 and 3 components and
// to CMYK for 4.
Reference DecodeWithTurbo(const std::vector<std::uint8_t>& jpeg);

// Peak signal-to-noise ratio in dB of two equally long byte runs; infinity when equal.
double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);

}  // namespace fixtures
