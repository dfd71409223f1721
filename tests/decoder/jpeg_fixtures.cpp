/*
 * Makes the JPEG streams the decoder tests run on, and the reference pixels and the figure their
 * results are judged by. The short Encode draws a synthetic picture and passes it to the longer
 * one, which drives a libjpeg compressor in the order that library needs: error handler,
 * destination, image fields, defaults, overrides, scan script, rows. DecodeWithTurbo reads such a
 * stream back through TurboJPEG, and Psnr compares two runs of bytes. Fatal libjpeg errors and
 * streams TurboJPEG refuses end in std::runtime_error. Calls share no state, and the noise starts
 * from a fixed seed, so a fixture gives the same pixels each time.
 */
#include "tests/decoder/jpeg_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <cstdlib>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <turbojpeg.h>

namespace fixtures {
namespace {

int ComponentsOf(Colour colour) {
  switch (colour) {
    case Colour::Grey:
      return 1;
    case Colour::YCbCr:
    case Colour::Rgb:
      return 3;
    case Colour::Cmyk:
    case Colour::Ycck:
      return 4;
    case Colour::TwoComponents:
      return 2;
  }
  return 0;
}

// Smooth gradients, a few sharp edges and some texture, different in every channel, so that
// every frequency band carries something.
std::vector<std::uint8_t> SourcePixels(int width, int height, int channels) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat
        // after short periods, so the texture below is taken from bit 16 upwards.
        noise = noise * 1103515245u + 12345u;
        const double wave = 60.0 * std::sin((x * (c + 1) + y * (3 - c % 3)) * 0.07);
        const double ramp = 255.0 * (c % 2 == 0 ? x : y) / std::max(1, (c % 2 == 0 ? width : height));
        const double edge = ((x / 13 + y / 11 + c) % 3 == 0) ? 40.0 : 0.0;
        // The sum can run from about -20 (wave at its lowest, plus 40) to about 290, and
        // converting a double outside 0 to 255 to a byte is undefined, hence the clamp.
        const double value = 0.5 * ramp + wave + edge + static_cast<double>((noise >> 16) % 24) + 40.0;
        pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      }
    }
  }
  return pixels;
}

// Every scan at al 0: the DC of all components, then two bands for each component.
std::vector<jpeg_scan_info> SpectralScript(int components) {
  // Gives 1 + 2 x components scans, so 3 for grey and 7 for three components. Progressive JPEG
  // allows several components together only in DC scans; each AC band needs a scan of its own per
  // component.
  std::vector<jpeg_scan_info> scans;
  jpeg_scan_info dc{};
  dc.comps_in_scan = components;
  for (int c = 0; c < components; ++c) {
    dc.component_index[c] = c;
  }
  scans.push_back(dc);
  for (int c = 0; c < components; ++c) {
    for (const auto& [first, last] : {std::pair{1, 5}, std::pair{6, 63}}) {
      jpeg_scan_info band{};
      band.comps_in_scan = 1;
      band.component_index[0] = c;
      band.Ss = first;
      band.Se = last;
      scans.push_back(band);
    }
  }
  return scans;
}

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Throwing instead lets a test fail with the library's own message.
[[noreturn]] void Fail(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  throw std::runtime_error(message);
}

}  // namespace

std::vector<std::uint8_t> Encode(const Fixture& fixture) {
  return Encode(fixture, SourcePixels(fixture.width, fixture.height, ComponentsOf(fixture.colour)));
}

std::vector<std::uint8_t> Encode(const Fixture& fixture, const std::vector<std::uint8_t>& pixels) {
  const int components = ComponentsOf(fixture.colour);

  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // Set before jpeg_create_compress, which already reports its errors through info.err.
  info.err = jpeg_std_error(&errors);
  errors.error_exit = Fail;
  jpeg_create_compress(&info);
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  jpeg_mem_dest(&info, &output, &outputSize);

  info.image_width = static_cast<JDIMENSION>(fixture.width);
  info.image_height = static_cast<JDIMENSION>(fixture.height);
  info.input_components = components;
  // Both tables are indexed by the value of Colour, so they must follow the order of its
  // enumerators. Ycck, for example, is 4: CMYK pixels in, YCCK in the file.
  const J_COLOR_SPACE inputSpaces[] = {JCS_GRAYSCALE, JCS_RGB, JCS_RGB, JCS_CMYK, JCS_CMYK, JCS_UNKNOWN};
  const J_COLOR_SPACE jpegSpaces[] = {JCS_GRAYSCALE, JCS_YCbCr, JCS_RGB, JCS_CMYK, JCS_YCCK, JCS_UNKNOWN};
  info.in_color_space = inputSpaces[static_cast<int>(fixture.colour)];
  jpeg_set_defaults(&info);
  // Resets the components' sampling factors and table numbers, so the loop that sets the factors
  // has to come after it. jpeg_set_defaults in turn must come before all of these overrides.
  jpeg_set_colorspace(&info, jpegSpaces[static_cast<int>(fixture.colour)]);
  jpeg_set_quality(&info, fixture.quality, fixture.baselineTables ? TRUE : FALSE);
  info.dct_method = JDCT_ISLOW;
  for (int c = 0; c < components; ++c) {
    // Components 0 and 3 share the fixture's factors: Ycck with 2 and 2 is written as 2x2, 1x1,
    // 1x1, 2x2. An entry in fixture.factors takes precedence for its component.
    const bool subsampled = c == 0 || c == 3;
    const bool written = static_cast<std::size_t>(c) < fixture.factors.size();
    info.comp_info[c].h_samp_factor = written ? fixture.factors[c].h : subsampled ? fixture.hSampling : 1;
    info.comp_info[c].v_samp_factor = written ? fixture.factors[c].v : subsampled ? fixture.vSampling : 1;
  }
  info.restart_interval = static_cast<unsigned int>(fixture.restartInterval);

  // Declared outside the switch because info.scan_info points into it until compression has
  // finished.
  std::vector<jpeg_scan_info> script;
  switch (fixture.coding) {
    case Coding::Baseline:
      break;
    case Coding::Extended:
      // Tables in slots 2 and 3 are not baseline: libjpeg writes SOF1.
      info.optimize_coding = TRUE;
      // Component 0 gets DC table 2 and AC table 3, component 1 the reverse, and so on in turn.
      // libjpeg's defaults fill only slots 0 and 1, so these slots depend on the optimised tables.
      for (int c = 0; c < components; ++c) {
        info.comp_info[c].dc_tbl_no = 2 + c % 2;
        info.comp_info[c].ac_tbl_no = 3 - c % 2;
      }
      break;
    case Coding::Progressive:
      jpeg_simple_progression(&info);
      break;
    case Coding::SpectralSelection:
      script = SpectralScript(components);
      info.scan_info = script.data();
      info.num_scans = static_cast<int>(script.size());
      break;
  }

  jpeg_start_compress(&info, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(fixture.width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * rowBytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The memory destination's buffer belongs to the caller and outlives the compressor, so it is
  // copied here and freed below.
  std::vector<std::uint8_t> jpeg(output, output + outputSize);
  jpeg_destroy_compress(&info);
  std::free(output);
  return jpeg;
}

Reference DecodeWithTurbo(const std::vector<std::uint8_t>& jpeg) {
  Reference reference;
  tjhandle handle = tjInitDecompress();
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &reference.width, &reference.height, &subsampling,
                          &colourspace) != 0) {
    tjDestroy(handle);
    throw std::runtime_error("TurboJPEG cannot read the header");
  }
  // TurboJPEG does not convert CMYK or YCCK to RGB, so four-component pictures stay CMYK. The 0
  // passed as pitch below means rows without padding.
  const bool fourComponents = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
  reference.channels = fourComponents ? 4 : 3;
  reference.pixels.resize(static_cast<std::size_t>(reference.width) * reference.height * reference.channels);
  const int status = tjDecompress2(handle, jpeg.data(), jpeg.size(), reference.pixels.data(), reference.width, 0,
                                   reference.height, fourComponents ? TJPF_CMYK : TJPF_BGR, TJFLAG_ACCURATEDCT);
  tjDestroy(handle);
  if (status != 0) {
    throw std::runtime_error("TurboJPEG cannot decode the picture");
  }
  return reference;
}

double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double difference = static_cast<double>(a[i]) - b[i];
    squares += difference * difference;
  }
  // Also the result for a count of 0. If every byte differs by 1, the formula below gives 20
  // log10(255), about 48.1 dB.
  if (squares == 0) {
    return std::numeric_limits<double>::infinity();
  }
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squares);
}

}  // namespace fixtures
