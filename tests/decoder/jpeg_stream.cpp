/*
 * Splits a JPEG byte string into segments that a test can edit, and writes them back as bytes. The
 * constructor walks the file marker by marker and fills `segments` in file order; the other
 * functions search, change or build entries for that list. Bytes() works out the length fields
 * again from the bodies, so an edit need not keep a length up to date. Coded data stays with the
 * SOS segment before it, so removing that segment takes its scan along.
 */
#include "tests/decoder/jpeg_stream.h"

#include <stdexcept>

namespace fixtures {
namespace {

bool IsStandalone(std::uint8_t code) { return code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7); }

}  // namespace

JpegStream::JpegStream(const std::vector<std::uint8_t>& jpeg) {
  std::size_t at = 0;
  while (at + 1 < jpeg.size()) {
    if (jpeg[at] != 0xFF) {
      throw std::runtime_error("no marker where a segment should start");
    }
    Segment segment;
    segment.code = jpeg[at + 1];
    segment.standalone = IsStandalone(segment.code);
    at += 2;
    if (!segment.standalone) {
      // The big-endian length counts its own two bytes: 00 43 is 67, so the body is the 65 bytes
      // that follow. at() throws when the file ends inside the field.
      const std::size_t length = static_cast<std::size_t>(jpeg.at(at) << 8 | jpeg.at(at + 1));
      segment.body.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2),
                          jpeg.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    }
    if (segment.code == 0xDA) {
      // Coded data runs to the first marker that is neither a stuffed byte nor a restart.
      const std::size_t start = at;
      // Stops on the next real marker and leaves `at` there for the outer loop, so each scan of a
      // progressive file gets its own coded data.
      while (at + 1 < jpeg.size() &&
             !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && !(jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7))) {
        ++at;
      }
      segment.entropy.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                             jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    }
    segments.push_back(std::move(segment));
  }
}

std::vector<std::uint8_t> JpegStream::Bytes() const {
  std::vector<std::uint8_t> bytes;
  for (const Segment& segment : segments) {
    // RawBytes() leaves the code at 0, which asks for neither marker nor length.
    if (segment.code == 0) {
      bytes.insert(bytes.end(), segment.entropy.begin(), segment.entropy.end());
      continue;
    }
    bytes.push_back(0xFF);
    bytes.push_back(segment.code);
    if (!segment.standalone) {
      const std::size_t length = segment.body.size() + 2;
      bytes.push_back(static_cast<std::uint8_t>(length >> 8));
      bytes.push_back(static_cast<std::uint8_t>(length));
      bytes.insert(bytes.end(), segment.body.begin(), segment.body.end());
    }
    bytes.insert(bytes.end(), segment.entropy.begin(), segment.entropy.end());
  }
  return bytes;
}

std::size_t JpegStream::IndexOf(std::uint8_t code) const {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].code == code) {
      return i;
    }
  }
  return static_cast<std::size_t>(-1);
}

// The reference points into `segments`, so InsertBefore() and Remove() can invalidate it; finish
// with it before changing the list.
Segment& JpegStream::First(std::uint8_t code) {
  const std::size_t index = IndexOf(code);
  if (index == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("the picture has no such segment");
  }
  return segments[index];
}

void JpegStream::Remove(std::uint8_t code) {
  std::erase_if(segments, [code](const Segment& segment) { return segment.code == code; });
}

void JpegStream::InsertBefore(std::uint8_t code, Segment segment) {
  const std::size_t index = IndexOf(code);
  if (index == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("the picture has no such segment");
  }
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(index), std::move(segment));
}

Segment MakeSegment(std::uint8_t code, std::vector<std::uint8_t> body) {
  Segment segment;
  segment.code = code;
  segment.standalone = IsStandalone(code);
  segment.body = std::move(body);
  return segment;
}

Segment RawBytes(std::vector<std::uint8_t> bytes) {
  Segment segment;
  segment.standalone = true;
  segment.entropy = std::move(bytes);
  return segment;
}

void WidenQuantTables(JpegStream& stream) {
  for (Segment& segment : stream.segments) {
    if (segment.code != 0xDB) {
      continue;
    }
    // Expects one table per segment. 0x10 sets 16-bit precision and keeps the table number, then a
    // zero high byte goes before each value: 00 10 0B becomes 10 00 10 00 0B.
    std::vector<std::uint8_t> wide = {static_cast<std::uint8_t>(0x10 | segment.body[0])};
    for (std::size_t i = 1; i < segment.body.size(); ++i) {
      wide.insert(wide.end(), {0, segment.body[i]});
    }
    segment.body = wide;
  }
}

std::vector<std::uint8_t> MergedBodies(const JpegStream& stream, std::uint8_t code) {
  std::vector<std::uint8_t> body;
  for (const Segment& segment : stream.segments) {
    if (segment.code == code) {
      body.insert(body.end(), segment.body.begin(), segment.body.end());
    }
  }
  return body;
}

}  // namespace fixtures
