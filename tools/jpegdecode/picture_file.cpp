#include "tools/jpegdecode/picture_file.h"

#include <fcntl.h>
#include <tmmintrin.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/primitives/processor_features.h"

namespace {

// The two buffers must be different ones: rgb[0] is written before bgr[0] is read, so a swap in
// place would lose the blue byte.
void BgrToRgbPortable(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t pixels) {
  for (const std::uint8_t* end = bgr + 3 * pixels; bgr != end; bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

// Five pixels a step with one byte shuffle; each 16-byte store also writes the first byte of
// the next pixel, which the next step (or the last pixels' loop) writes again.
__attribute__((target("ssse3"))) void BgrToRgbSsse3(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::size_t x = 0;
  for (; x + 6 <= pixels; x += 5) {  // 16 bytes read: five pixels and one byte of the sixth
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x), _mm_shuffle_epi8(in, order));
  }
  // Takes the pixels the wide steps leave, at most five. With 12 pixels the steps run at x = 0 and
  // x = 5, and the last two are done here.
  BgrToRgbPortable(bgr + 3 * x, rgb + 3 * x, pixels - x);
}

void BgrToRgb(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t pixels) {
  static const bool ssse3 = primitives::ProcessorRunsSsse3();
  (ssse3 ? BgrToRgbSsse3 : BgrToRgbPortable)(bgr, rgb, pixels);
}

std::string HeaderOf(const JpegPicture& picture) {
  const std::string width = std::to_string(picture.width);
  const std::string height = std::to_string(picture.height);
  if (picture.destColour == ColourBgr) return "P6\n" + width + " " + height + "\n255\n";
  if (picture.destColour == ColourCmyk) {
    return "P7\nWIDTH " + width + "\nHEIGHT " + height + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  }
  // The empty header tells WriteRows that the format has no form for this picture.
  return {};
}

}  // namespace

// The process number keeps two processes writing to the same path apart, and staying in the same
// folder lets the rename replace the name in one step.
NetpbmFileWriter::NetpbmFileWriter(const std::string& path)
    : path_(path), temporary_(path + ".tmp-" + std::to_string(::getpid())) {
  descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) Fail(temporary_);
}

NetpbmFileWriter::~NetpbmFileWriter() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void NetpbmFileWriter::WriteRows(const JpegPicture& picture, const std::uint8_t* rows, std::int32_t count) {
  if (!error_.empty()) return;
  if (rowsWritten_ == 0) {
    const std::string header = HeaderOf(picture);
    if (header.empty()) {
      error_ = "this picture";
      return;
    }
    Write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
  }
  const bool cmyk = picture.destColour == ColourCmyk;
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (cmyk ? 4 : 3);
  // Only CMYK rows without padding already have the file's layout: at width 5 that means a stride
  // of exactly 20 bytes.
  if (cmyk && static_cast<std::size_t>(picture.stride) == rowBytes) {
    Write(rows, rowBytes * count);
  } else {
    // A run of rows at a time, while the decoder's rows are still in the cache: BGR into RGB, and
    // CMYK rows without their padding.
    if (block_.size() < rowBytes * count) block_.resize(rowBytes * count);
    std::uint8_t* out = block_.data();
    for (std::int32_t r = 0; r < count; ++r, rows += picture.stride, out += rowBytes) {
      if (cmyk) {
        std::memcpy(out, rows, rowBytes);
      } else {
        BgrToRgb(rows, out, static_cast<std::size_t>(picture.width));
      }
    }
    // The block only grows, so the length comes from this run and not from the block's size.
    Write(block_.data(), rowBytes * count);
  }
  rowsWritten_ += count;
}

bool NetpbmFileWriter::Commit(const JpegPicture& picture, std::string& error) {
  if (error_.empty() && rowsWritten_ != picture.height) error_ = "this picture: rows are missing";
  if (error_.empty()) {
    const int descriptor = descriptor_;
    // Given up before the close, so that the destructor does not close the same number again even
    // if the close fails.
    descriptor_ = -1;
    // A close can still report a failed write, so the file takes its final name only after it
    // succeeds.
    if (::close(descriptor) != 0) {
      Fail(temporary_);
    } else if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      Fail(path_);
    } else {
      committed_ = true;
    }
  }
  error = error_;
  return committed_;
}

void NetpbmFileWriter::Write(const std::uint8_t* bytes, std::size_t count) {
  while (error_.empty() && count > 0) {
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A short write goes round the loop with the rest; a result of zero ends it, as it could
    // otherwise repeat forever.
    if (written <= 0) {
      Fail(temporary_);
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// Reads errno, so it has to follow the failing call directly. Later failures do not replace the
// first message.
void NetpbmFileWriter::Fail(const std::string& name) {
  if (error_.empty()) error_ = name + ": " + std::strerror(errno);
}
