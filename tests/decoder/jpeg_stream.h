// A JPEG file taken apart into its segments, to be damaged or rearranged and put back together.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

struct Segment {
  std::uint8_t code = 0;           // 0: no marker, only the bytes of `entropy`
  bool standalone = false;         // SOI, EOI, RSTn: no length field
  std::vector<std::uint8_t> body;  // after the length field
  std::vector<std::uint8_t> entropy;  // the coded data after an SOS, restart markers included
};

class JpegStream {
 public:
  explicit JpegStream(const std::vector<std::uint8_t>& jpeg);

  std::vector<std::uint8_t> Bytes() const;

  // The first segment with this code (SOF0 for 0xC0 ...); fails the test when there is none.
  Segment& First(std::uint8_t code);
  std::size_t IndexOf(std::uint8_t code) const;  // npos when there is none
  void Remove(std::uint8_t code);                // every segment with this code
  void InsertBefore(std::uint8_t code, Segment segment);

  std::vector<Segment> segments;
};

Segment MakeSegment(std::uint8_t code, std::vector<std::uint8_t> body);
// Bytes put into the stream as they are, without a marker of their own.
Segment RawBytes(std::vector<std::uint8_t> bytes);

// Rewrites every quantisation table with 16-bit values (the same numbers).
void WidenQuantTables(JpegStream& stream);
// The bodies of every segment with this code, one after the other: the tables of several DQT or
// DHT segments as one segment would hold them.
std::vector<std::uint8_t> MergedBodies(const JpegStream& stream, std::uint8_t code);

}  // namespace fixtures
