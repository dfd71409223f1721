// The segment parser: refusals with their result codes, segments that are passed over, the
// colour decision and the MCU geometry, on libjpeg pictures taken apart and put back together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"
#include "tests/decoder/jpeg_stream.h"

namespace {

using fixtures::PrintTo;

using fixtures::Coding;
using fixtures::Colour;
using fixtures::JpegStream;
using fixtures::MakeSegment;
using fixtures::MergedBodies;
using fixtures::RawBytes;
using fixtures::Segment;
using fixtures::WidenQuantTables;

// Takes JPEG streams written by libjpeg, changes chosen segments or bytes, and checks what the
// decoder makes of the result. The shared pictures are encoded on first use and never altered:
// each test edits a JpegStream copy and turns it back into bytes. HeaderRun then gives the
// header's result code and the fields the parser recorded, while DecodePicture gives the result
// code and pixels of a full decode. Table-driven suites cover refusals, harmless variants, the
// colour decision and the MCU geometry; single tests cover recorded segments, colour conversion
// and progressive scans that stop early.
constexpr std::uint8_t SOF0 = 0xC0, DHT = 0xC4, SOS = 0xDA, DQT = 0xDB, EOI = 0xD9, APP0 = 0xE0, APP14 = 0xEE;

// SOF body: P, Y (2), X (2), Nf, then 3 bytes per component: Ci, HiVi, Tqi.
constexpr std::size_t kSofComponents = 6;
// SOS body: Ns, then 2 bytes per component: Cs, TdTa; then Ss, Se, AhAl.

const std::vector<std::uint8_t>& ColourPicture() {  // 4:2:0, 2 x 2 MCUs
  // The function-local static encodes on the first call and hands out the same bytes afterwards,
  // so tests may hold the reference but have to edit a copy.
  static const auto jpeg = fixtures::Encode({"", 32, 32, Colour::YCbCr, 2, 2});
  return jpeg;
}
const std::vector<std::uint8_t>& GreyPicture() {
  // One component and 16 x 16 pixels, so four 8 x 8 blocks carry the whole picture.
  static const auto jpeg = fixtures::Encode({"", 16, 16, Colour::Grey, 1, 1});
  return jpeg;
}
const std::vector<std::uint8_t>& RestartPicture() {
  // At 4:2:0 an MCU covers 16 x 16 pixels, so 48 x 32 gives 3 x 2 = 6 MCUs. With a restart
  // interval of 1 the coded data holds five restart markers, enough to cut at the second one or to
  // renumber them all.
  static const auto jpeg = fixtures::Encode({"", 48, 32, Colour::YCbCr, 2, 2, Coding::Baseline, 1});
  return jpeg;
}

// Every scan at al 0, so that a repeated scan writes the same coefficients again.
const std::vector<std::uint8_t>& SpectralPicture() {
  static const auto jpeg = fixtures::Encode({"", 16, 16, Colour::Grey, 1, 1, Coding::SpectralSelection});
  return jpeg;
}

// Works only on a stream whose segment just before EOI is a scan. The cases repeat the spectral
// picture's scan 100 times and expect it to decode, and 500 times and expect JpegNotSupported, so
// the decoder's limit on scans has to lie between the two.
void RepeatLastScan(JpegStream& stream, int copies) {
  // A copy rather than a reference, because each insertion below may move the segments.
  const Segment last = stream.segments[stream.IndexOf(EOI) - 1];
  for (int copy = 0; copy < copies; ++copy) {
    stream.InsertBefore(EOI, last);
  }
}

// Twelve bytes of body: the five letters, a two-byte version (0, 100), two flag words of two bytes
// each, and the transform as the last byte.
Segment AdobeSegment(std::uint8_t transform) {
  return MakeSegment(APP14, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform});
}

// The input stays as it was, which lets many cases share one encoded picture. A plain function
// pointer takes only lambdas without captures, so an edit cannot depend on state outside the
// stream.
std::vector<std::uint8_t> Edited(const std::vector<std::uint8_t>& jpeg, void (*edit)(JpegStream&)) {
  JpegStream stream(jpeg);
  edit(stream);
  return stream.Bytes();
}

// ---- Refused streams ----

struct Refusal {
  const char* name;
  const std::vector<std::uint8_t>& (*picture)();
  void (*edit)(JpegStream&);
  // Expected from parsing up to the scan. Any value but JpegOk ends the case there, and dataResult
  // is then never looked at.
  std::int32_t headerResult;
  std::int32_t dataResult = JpegOk;  // when the header passes
};

class Refused : public testing::TestWithParam<Refusal> {};

// The header is judged by itself first, so a case also fixes the stage at which its stream is
// refused. The full decode runs only when the header has passed.
TEST_P(Refused, WithItsResultCode) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const Refusal& refusal = GetParam();
  const std::vector<std::uint8_t> jpeg = Edited(refusal.picture(), refusal.edit);
  const HeaderRun header(jpeg);
  EXPECT_EQ(header.result, refusal.headerResult);
  if (header.result == JpegOk) {
    EXPECT_EQ(DecodePicture(jpeg).result, refusal.dataResult);
  }
}

// Each edit breaks one rule and keeps the rest consistent. Selectors of 4 lie outside the range 0
// to 3 and fail in the header, while selector 3 is valid but names a table that was never defined,
// which shows only once the data is decoded. HuffmanCountsAbove256 sets 16 counts of 17, 272 codes
// in all. VerticalFactorZero writes 0x10 at body index 6 + 3 + 1 = 10, the factors of the second
// component.
const Refusal kRefusals[] = {
    {"Precision12", ColourPicture, [](JpegStream& s) { s.First(SOF0).body[0] = 12; }, JpegNotSupported},
    {"LosslessFrame", ColourPicture, [](JpegStream& s) { s.First(SOF0).code = 0xC3; }, JpegNotSupported},
    {"ArithmeticFrame", ColourPicture, [](JpegStream& s) { s.First(SOF0).code = 0xC9; }, JpegNotSupported},
    {"FiveComponents", ColourPicture,
     [](JpegStream& s) {
       // Two more component entries go in along with the new count, so the body has the 6 + 5 x 3
       // = 21 bytes that five components need. Without them the length would be wrong too, and the
       // case could end with JpegBadSegmentLength.
       Segment& sof = s.First(SOF0);
       sof.body[5] = 5;
       sof.body.insert(sof.body.end(), {4, 0x11, 0, 5, 0x11, 0});
     },
     JpegBadFrameComponents},
    {"FrameLengthOneTooLarge", ColourPicture, [](JpegStream& s) { s.First(SOF0).body.push_back(0); },
     JpegBadSegmentLength},
    {"VerticalFactorZero", ColourPicture, [](JpegStream& s) { s.First(SOF0).body[kSofComponents + 3 + 1] = 0x10; },
     JpegBadFrameComponents},
    {"FrameQuantSelector4", ColourPicture, [](JpegStream& s) { s.First(SOF0).body[kSofComponents + 2] = 4; },
     JpegBadQuantTableId},
    {"HugeSequentialFrame", ColourPicture,
     [](JpegStream& s) { std::fill_n(s.First(SOF0).body.begin() + 1, 4, std::uint8_t{0xFF}); }, JpegNotSupported},
    {"QuantTableId4", ColourPicture, [](JpegStream& s) { s.First(DQT).body[0] = 4; }, JpegBadQuantTableId},
    {"QuantTableOneByteShort", ColourPicture, [](JpegStream& s) { s.First(DQT).body.pop_back(); },
     JpegBadSegmentLength},
    {"HuffmanCountsAbove256", ColourPicture,
     [](JpegStream& s) { std::fill_n(s.First(DHT).body.begin() + 1, 16, std::uint8_t{17}); }, JpegBadHuffmanTable},
    {"HuffmanTableId4", ColourPicture, [](JpegStream& s) { s.First(DHT).body[0] = 4; }, JpegBadHuffmanTable},
    {"HuffmanTenBytesLeft", ColourPicture,
     [](JpegStream& s) { s.First(DHT).body.insert(s.First(DHT).body.end(), 10, 0); }, JpegBadSegmentLength},
    {"RestartLengthFive", ColourPicture, [](JpegStream& s) { s.InsertBefore(SOS, MakeSegment(0xDD, {0, 1, 0})); },
     JpegBadSegmentLength},
    {"ScanWithoutComponents", ColourPicture, [](JpegStream& s) { s.First(SOS).body[0] = 0; },
     JpegBadScanComponentCount},
    {"ScanWithFiveComponents", ColourPicture, [](JpegStream& s) { s.First(SOS).body[0] = 5; },
     JpegBadScanComponentCount},
    {"ScanComponentNotInFrame", ColourPicture, [](JpegStream& s) { s.First(SOS).body[1] = 99; },
     JpegComponentNotInFrame},
    {"SequentialScanOfOneComponent", ColourPicture,
     [](JpegStream& s) {
       // Names one component of the three, with the full range 0 to 63 of a sequential scan. The
       // right-hand side is built before the assignment, so body[1] and body[2] are still the old
       // selector and table bytes when they are read.
       std::vector<std::uint8_t>& body = s.First(SOS).body;
       body = {1, body[1], body[2], 0, 63, 0};
     },
     JpegNotSupported},
    {"ScanDcSelector4", ColourPicture, [](JpegStream& s) { s.First(SOS).body[2] = 0x40; }, JpegBadHuffmanTable},
    {"CommentLengthBelow2", ColourPicture, [](JpegStream& s) { s.InsertBefore(SOF0, RawBytes({0xFF, 0xFE, 0, 1})); },
     JpegNotSupported},
    {"EndsWithoutScan", ColourPicture, [](JpegStream& s) { s.segments.resize(s.IndexOf(SOS)); }, JpegDataEnded},
    // The header passes, the data does not.
    {"Sampling411", ColourPicture, [](JpegStream& s) { s.First(SOF0).body[kSofComponents + 1] = 0x41; }, JpegOk,
     JpegNotSupported},
    {"UndefinedHuffmanTable", ColourPicture, [](JpegStream& s) { s.First(SOS).body[4] = 0x33; }, JpegOk,
     JpegBadHuffmanTable},
    {"UndefinedQuantTable", ColourPicture, [](JpegStream& s) { s.First(SOF0).body[kSofComponents + 3 + 2] = 3; },
     JpegOk, JpegBadQuantTableId},
    {"LaterFrameOfAnotherSize", ColourPicture,
     [](JpegStream& s) {
       // Body bytes 1 and 2 hold the height, high byte first; changing the low one turns 32 rows
       // into 16 and leaves the width alone.
       Segment later = s.First(SOF0);
       later.body[2] = 16;
       s.InsertBefore(EOI, later);
     },
     JpegOk, JpegNotSupported},
    // The same sampling class written with other factors lays out other MCUs.
    {"LaterFrameWithOtherFactors", [] () -> const std::vector<std::uint8_t>& {
       // Progressive, because a frame placed between scans matters only where more scans follow
       // it.
       static const auto jpeg = fixtures::Encode({"", 16, 16, Colour::YCbCr, 1, 1, Coding::Progressive});
       return jpeg;
     },
     [](JpegStream& s) {
       // With 1x2 for all three components the ratios still say 4:4:4, but an MCU grows from 8 x 8
       // to 8 x 16 pixels. The 16 x 16 picture would then have 2 x 1 MCUs in place of 2 x 2, which
       // no longer fits coefficients already laid out for the first frame.
       Segment later = s.First(0xC2);
       for (std::size_t c = 0; c < 3; ++c) later.body[kSofComponents + 3 * c + 1] = 0x12;
       // After the first scan, so that the scans after it would meet it.
       s.segments.insert(s.segments.begin() + static_cast<std::ptrdiff_t>(s.IndexOf(SOS)) + 1, later);
     },
     JpegOk, JpegNotSupported},
    {"LaterProgressiveFrame", ColourPicture,
     [](JpegStream& s) {
       // Size, factors and tables match the first frame; only the marker code says progressive, so
       // the change of coding alone has to cause the refusal.
       Segment later = s.First(SOF0);
       later.code = 0xC2;
       s.InsertBefore(EOI, later);
     },
     JpegOk, JpegNotSupported},
    {"TwoComponents", [] () -> const std::vector<std::uint8_t>& {
       static const auto jpeg = fixtures::Encode({"", 16, 16, Colour::TwoComponents, 1, 1});
       return jpeg;
     },
     [](JpegStream&) {}, JpegOk, JpegNotSupported},
    {"TooManyScans", SpectralPicture, [](JpegStream& s) { RepeatLastScan(s, 500); }, JpegOk, JpegNotSupported},
    {"SecondSequentialScan", ColourPicture, [](JpegStream& s) { RepeatLastScan(s, 1); }, JpegOk, JpegNotSupported},
    {"SecondSequentialScanWithoutData", ColourPicture,
     [](JpegStream& s) {
       // A scan header with no coded data behind it. The expected code is still JpegNotSupported
       // and not JpegDataEnded, so the second scan has to be refused before its data is read.
       Segment empty = s.First(SOS);
       empty.entropy.clear();
       s.InsertBefore(EOI, empty);
     },
     JpegOk, JpegNotSupported},
    {"TwoComponentsSubsampled", [] () -> const std::vector<std::uint8_t>& {
       // The same kind of picture as in TwoComponents but with 2x2 factors on the first component,
       // so the refusal is checked for subsampled data as well.
       static const auto jpeg = fixtures::Encode({"", 16, 16, Colour::TwoComponents, 2, 2});
       return jpeg;
     },
     [](JpegStream&) {}, JpegOk, JpegNotSupported},
    {"RestartMarkerMissing", RestartPicture,
     [](JpegStream& s) {
       // Cut the coded data just before its second restart marker.
       std::vector<std::uint8_t>& data = s.First(SOS).entropy;
       // Inside coded data a 0xFF that belongs to the data is followed by a stuffed 0, so 0xFF
       // with 0xD0 to 0xD7 can only be a restart marker. The count comes last in the condition and
       // therefore rises for markers alone.
       int restarts = 0;
       for (std::size_t i = 0; i + 1 < data.size(); ++i) {
         if (data[i] == 0xFF && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7 && ++restarts == 2) {
           // Cuts at the 0xFF itself, so the marker goes too and the data ends after the second of
           // six MCUs.
           data.resize(i);
           break;
         }
       }
       // Drops EOI and whatever else follows the scan, so that the stream really ends where the
       // marker was due.
       s.segments.resize(s.IndexOf(SOS) + 1);
     },
     JpegOk, JpegDataEnded},
};

INSTANTIATE_TEST_SUITE_P(Streams, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// ---- Streams that decode as their original ----

struct Variant {
  const char* name;
  const std::vector<std::uint8_t>& (*picture)();
  void (*edit)(JpegStream&);
};

class DecodesAsOriginal : public testing::TestWithParam<Variant> {};

// Both pictures come from the same decoder and the same coefficients, so the pixels have to be
// equal byte for byte and no PSNR margin is needed.
TEST_P(DecodesAsOriginal, PixelForPixel) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const JpegPicture original = DecodePicture(GetParam().picture());
  ASSERT_EQ(original.result, JpegOk);
  const JpegPicture variant = DecodePicture(Edited(GetParam().picture(), GetParam().edit));
  ASSERT_EQ(variant.result, JpegOk);
  EXPECT_EQ(variant.pixels, original.pixels);
}

const Variant kVariants[] = {
    {"JunkFillAndStuffingBetweenSegments", ColourPicture,
     [](JpegStream& s) { s.InsertBefore(SOF0, RawBytes({0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xFF})); }},
    {"SixteenBitQuantTables", ColourPicture, WidenQuantTables},
    {"AllQuantTablesInOneSegment", ColourPicture,
     [](JpegStream& s) {
       // The bodies have to be gathered before Remove takes their segments away. Each table starts
       // with its own precision and id byte, which is why bodies can simply follow one another in
       // a single segment.
       Segment merged = MakeSegment(DQT, MergedBodies(s, DQT));
       s.Remove(DQT);
       s.InsertBefore(SOF0, merged);
     }},
    {"AllHuffmanTablesInOneSegment", ColourPicture,
     [](JpegStream& s) {
       // Gathered before the removal, as with the quantisation tables, and put back ahead of the
       // scan that uses them.
       Segment merged = MakeSegment(DHT, MergedBodies(s, DHT));
       s.Remove(DHT);
       s.InsertBefore(SOS, merged);
     }},
    {"RestartIntervalZero", ColourPicture, [](JpegStream& s) { s.InsertBefore(SOS, MakeSegment(0xDD, {0, 0})); }},
    {"RestartMarkersOutOfSequence", RestartPicture,
     [](JpegStream& s) {
       std::vector<std::uint8_t>& data = s.First(SOS).entropy;
       for (std::size_t i = 0; i + 1 < data.size(); ++i) {
         if (data[i] == 0xFF && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7) {
           // Since 0xD0 is a multiple of 8, the remainder moves each marker's number on by three,
           // modulo 8: the five markers 0 to 4 become 3 to 7. All keep their places, so a decoder
           // that resynchronises on any restart marker yields the same pixels.
           data[i + 1] = static_cast<std::uint8_t>(0xD0 + (data[i + 1] + 3) % 8);
         }
       }
     }},
    {"ScanListsComponentsInAnotherOrder", ColourPicture,
     [](JpegStream& s) {
       std::vector<std::uint8_t>& body = s.First(SOS).body;
       // Swaps the two-byte entries (selector and table byte) of the first and third components.
       // The coded data still has its blocks in the frame's order, so equal pixels mean that the
       // frame, not the scan header, sets the order of decoding.
       std::swap_ranges(body.begin() + 1, body.begin() + 3, body.begin() + 5);
     }},
    {"ExifDnlAndCommentPassedOver", ColourPicture,
     [](JpegStream& s) {
       std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
       // The filler is all 0xFF, the byte that starts a marker, so the segment has to be skipped
       // by its length and not by searching for the next marker.
       exif.resize(5000, 0xFF);
       s.InsertBefore(SOF0, MakeSegment(0xE1, exif));
       // Gives 32 lines, the height the frame already states.
       s.InsertBefore(SOS, MakeSegment(0xDC, {0, 32}));
       s.InsertBefore(SOS, MakeSegment(0xFE, {'h', 'i'}));
     }},
    {"LastScanRepeated", SpectralPicture, [](JpegStream& s) { RepeatLastScan(s, 100); }},
    {"SameFrameAgainAfterTheScan", ColourPicture, [](JpegStream& s) { s.InsertBefore(EOI, s.First(SOF0)); }},
    {"RestartMarkersBetweenSegments", ColourPicture,
     [](JpegStream& s) {
       s.InsertBefore(SOF0, MakeSegment(0xD0, {}));
       s.InsertBefore(SOF0, MakeSegment(0xD5, {}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Streams, DecodesAsOriginal, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// ---- Segments the decoder records ----

TEST(Segments, SoiAndEoiAloneGiveAnEmptyPicture) {
  // The header counts as read although no frame came, and both dimensions stay 0. A caller
  // therefore cannot take JpegOk alone as a sign that there is a picture.
  const HeaderRun header({0xFF, 0xD8, 0xFF, 0xD9});
  ASSERT_EQ(header.result, JpegOk);
  EXPECT_EQ(header.width, 0);
  EXPECT_EQ(header.height, 0);
  EXPECT_EQ(DecodePicture({0xFF, 0xD8, 0xFF, 0xD9}).result, JpegNotSupported);  // nothing to decode into
}

TEST(Segments, JfifNeedsItsFullIdentifierBlock) {
  EXPECT_EQ(HeaderRun(ColourPicture()).Fields().hasJfif, 1u);  // libjpeg writes JFIF
  const HeaderRun shortApp0(Edited(ColourPicture(), [](JpegStream& s) {
    // Twelve bytes of body plus the two of the length make 14; a full JFIF block has length 16,
    // and here the two thumbnail dimensions are left off. The segment is then ignored rather than
    // refused.
    s.First(APP0).body = {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1};  // length 14
  }));
  ASSERT_EQ(shortApp0.result, JpegOk);
  EXPECT_EQ(shortApp0.Fields().hasJfif, 0u);
}

TEST(Segments, CommentTextIsKeptAndAnEmptyOneAccepted) {
  const HeaderRun text(Edited(ColourPicture(), [](JpegStream& s) {
    s.InsertBefore(SOF0, MakeSegment(0xFE, {'c', 'a', 'm', ' ', '1'}));
  }));
  ASSERT_EQ(text.result, JpegOk);
  EXPECT_EQ(text.Fields().comment, "cam 1");
  EXPECT_EQ(text.Fields().commentLength, 5);

  const HeaderRun empty(Edited(ColourPicture(), [](JpegStream& s) { s.InsertBefore(SOF0, MakeSegment(0xFE, {})); }));
  ASSERT_EQ(empty.result, JpegOk);
  // The flag, not the text, tells an empty comment from none at all.
  EXPECT_EQ(empty.Fields().hasComment, 1u);
  EXPECT_EQ(empty.Fields().comment, "");
}

TEST(Segments, TablesOfOneSegmentAreAllDefined) {
  const HeaderRun header(Edited(ColourPicture(), [](JpegStream& s) {
    Segment quant = MakeSegment(DQT, MergedBodies(s, DQT));
    Segment huffman = MakeSegment(DHT, MergedBodies(s, DHT));
    s.Remove(DQT);
    s.Remove(DHT);
    s.InsertBefore(SOF0, quant);
    s.InsertBefore(SOS, huffman);
  }));
  ASSERT_EQ(header.result, JpegOk);
  const DecoderFields fields = header.Fields();
  // The colour picture uses two quantisation tables. Slot 2 has to stay undefined, which shows
  // that reading stopped at the end of the merged segment.
  EXPECT_TRUE(fields.quantDefined[0] && fields.quantDefined[1] && !fields.quantDefined[2]);
  EXPECT_TRUE(fields.dcDefined[0] && fields.dcDefined[1] && fields.acDefined[0] && fields.acDefined[1]);
  EXPECT_FALSE(fields.dcDefined[2] || fields.acDefined[3]);
}

TEST(Segments, RestartMarkersBetweenSegmentsOnlyAdvanceTheCount) {
  // Markers 0 and 3 bring the count to 2: each adds one whatever number it carries. A count taken
  // from the marker's own number would have ended at 4.
  const HeaderRun header(Edited(ColourPicture(), [](JpegStream& s) {
    s.InsertBefore(SOF0, MakeSegment(0xD0, {}));
    s.InsertBefore(SOF0, MakeSegment(0xD3, {}));
    s.segments.resize(s.IndexOf(SOS));  // no scan, whose header would count from 0 again
    // Cutting at SOS removed EOI as well; without one the header would end with JpegDataEnded, as
    // in the EndsWithoutScan case.
    s.segments.push_back(MakeSegment(EOI, {}));
  }));
  ASSERT_EQ(header.result, JpegOk);
  EXPECT_EQ(header.Fields().nextRestart, 2);
  EXPECT_EQ(header.width, 32);
}

// ---- Colour decision ----

struct ColourCase {
  const char* name;
  Colour picture;
  int adobeTransform;  // -1: whatever the encoder wrote; -2: no Adobe segment
  JpegColour colour;
};

class ColourDecision : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourDecision, FollowsTheAdobeSegment) {
  const ColourCase& c = GetParam();
  JpegStream stream(fixtures::Encode({"", 16, 16, c.picture, 1, 1}));
  // Any value other than -1 first removes the encoder's own Adobe segment, so that at most one
  // remains: -2 stops there, and 0 or more inserts a segment with that transform.
  if (c.adobeTransform != -1) {
    stream.Remove(APP14);
  }
  if (c.adobeTransform >= 0) {
    stream.InsertBefore(SOF0, AdobeSegment(static_cast<std::uint8_t>(c.adobeTransform)));
  }
  const HeaderRun header(stream.Bytes());
  ASSERT_EQ(header.result, JpegOk);
  EXPECT_EQ(header.colour, c.colour);
}

// The transform outranks the number of components: 2 gives YCCK even for three and 1 gives YCbCr
// even for one. Only transform 0 needs the count, giving grey, RGB or CMYK for one, three or four
// components. Without an Adobe segment four components stay unknown, as does a transform of 7.
const ColourCase kColourCases[] = {
    {"GreyWithJfif", Colour::Grey, -1, ColourGrey},
    {"ThreeWithJfifOnly", Colour::YCbCr, -1, ColourYCbCr},
    {"ThreeTransform0", Colour::Rgb, -1, ColourRgb},
    {"ThreeTransform1", Colour::YCbCr, 1, ColourYCbCr},
    {"ThreeTransform2", Colour::YCbCr, 2, ColourYcck},
    {"ThreeTransform7", Colour::YCbCr, 7, ColourUnknown},
    {"FourTransform0", Colour::Cmyk, -1, ColourCmyk},
    {"FourTransform2", Colour::Ycck, -1, ColourYcck},
    {"FourWithoutAdobe", Colour::Cmyk, -2, ColourUnknown},
    {"GreyTransform0", Colour::Grey, 0, ColourGrey},
    {"GreyTransform1", Colour::Grey, 1, ColourYCbCr},
};

INSTANTIATE_TEST_SUITE_P(Pictures, ColourDecision, testing::ValuesIn(kColourCases),
                         [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// The first pair is four components of unknown colour, the second three components marked YCCK.
// Both decode with JpegOk, so the result code does not tell a caller that no pixels were written.
// The check takes zero bytes as untouched and so depends on a destination that starts zeroed.
TEST(ColourConversion, PairsWithoutAConversionLeaveTheDestinationAlone) {
  ASSERT_EQ(Primitives().Stage(), 0);
  for (const auto& [picture, transform] : {std::pair{Colour::Cmyk, -2}, std::pair{Colour::YCbCr, 2}}) {
    JpegStream stream(fixtures::Encode({"", 16, 16, picture, 1, 1}));
    stream.Remove(APP14);
    if (transform >= 0) {
      stream.InsertBefore(SOF0, AdobeSegment(static_cast<std::uint8_t>(transform)));
    }
    const JpegPicture decoded = DecodePicture(stream.Bytes());
    ASSERT_EQ(decoded.result, JpegOk);
    EXPECT_TRUE(std::all_of(decoded.pixels.begin(), decoded.pixels.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// The header reports YCbCr for this stream, as the GreyTransform1 case expects, yet there are no
// chroma planes to convert. The pixels have to match those of the unmarked picture.
TEST(ColourConversion, OneComponentMarkedYCbCrIsShownAsGrey) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const JpegPicture grey = DecodePicture(GreyPicture());
  const JpegPicture marked = DecodePicture(Edited(GreyPicture(), [](JpegStream& s) {
    s.InsertBefore(SOF0, AdobeSegment(1));
  }));
  ASSERT_EQ(grey.result, JpegOk);
  ASSERT_EQ(marked.result, JpegOk);
  EXPECT_EQ(marked.pixels, grey.pixels);
}

TEST(ColourConversion, GreyIsRepeatedIntoBlueGreenAndRed) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const JpegPicture grey = DecodePicture(GreyPicture());
  ASSERT_EQ(grey.result, JpegOk);
  ASSERT_EQ(grey.bytesPerPixel, 3);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      // Rows are stride bytes apart, which may be more than width x 3.
      const std::uint8_t* pixel = grey.pixels.data() + y * grey.stride + x * 3;
      ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << x << "," << y;
    }
  }
}

// Without its AC scans the picture never gets its last bits: the data ended too early, even when
// EOI follows, and nothing is written.
TEST(ProgressiveScans, WithoutAcScansThePictureHasEndedTooEarly) {
  ASSERT_EQ(Primitives().Stage(), 0);
  JpegStream stream(fixtures::Encode({"", 32, 32, Colour::YCbCr, 2, 2, Coding::Progressive}));
  // Keep the scans up to the first AC scan (Ss != 0).
  for (std::size_t i = 0; i < stream.segments.size(); ++i) {
    const Segment& segment = stream.segments[i];
    // Ss follows the component count and two bytes per component: index 7 for a scan of three
    // components, index 3 for a scan of one.
    if (segment.code == SOS && segment.body[1 + 2 * segment.body[0]] != 0) {
      // This destroys the element that segment refers to, so the loop has to be left at once.
      stream.segments.resize(i);
      break;
    }
  }
  // The cut took EOI away; putting one back shows that the missing scans cause the result, not a
  // missing end marker.
  stream.segments.push_back(MakeSegment(EOI, {}));
  const JpegPicture decoded = DecodePicture(stream.Bytes());
  ASSERT_EQ(decoded.result, JpegDataEnded);
  EXPECT_TRUE(std::all_of(decoded.pixels.begin(), decoded.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

// Each scan from the first complete set on changes the picture, but it is rebuilt only once, when
// the data ends with EOI: a stream of many small scans cannot repeat the passes over the whole
// picture for every scan. Cut before EOI, none of its scans has written the destination.
TEST(ProgressiveScans, ThePictureIsRebuiltOnceItsDataHasEnded) {
  ASSERT_EQ(Primitives().Stage(), 0);
  JpegStream stream(SpectralPicture());
  RepeatLastScan(stream, 3);
  const JpegPicture whole = DecodePicture(stream.Bytes());
  ASSERT_EQ(whole.result, JpegOk);
  const auto zero = [](std::uint8_t b) { return b == 0; };
  // Guards the check at the end: if the whole picture were black, zero bytes after the cut would
  // prove nothing.
  ASSERT_FALSE(std::all_of(whole.pixels.begin(), whole.pixels.end(), zero));

  // Takes off only EOI. All the scans are still complete, so the one difference from the stream
  // above is the missing end of data.
  stream.segments.resize(stream.IndexOf(EOI));
  const JpegPicture cut = DecodePicture(stream.Bytes());
  EXPECT_EQ(cut.result, JpegDataEnded);
  EXPECT_TRUE(std::all_of(cut.pixels.begin(), cut.pixels.end(), zero));
}

// ---- MCU geometry ----

struct McuGeometry {
  // For 100 x 75 at 4:2:0 an MCU is 16 x 16, so a row takes 7 MCUs (112 pixels) and a column 5 (80
  // rows), which leaves padBottom = 80 - 75 = 5. The plane height is that of a single MCU row, 16,
  // for progressive pictures as well.
  std::int32_t mcusPerRow, mcusPerColumn, mcuWidth, mcuHeight, planeWidth, planeHeight, padBottom;
};

struct GeometryCase {
  const char* name;
  Coding coding;
  int hSampling, vSampling;  // 4 x 1 is encoded as 2 x 1 and then marked 4 x 1
  McuGeometry expected;
};

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, Of100By75) {
  const GeometryCase& c = GetParam();
  JpegStream stream(fixtures::Encode({"", 100, 75, Colour::YCbCr, c.hSampling == 4 ? 2 : c.hSampling, c.vSampling,
                                      c.coding}));
  if (c.hSampling == 4) {
    // Rewrites only the factor byte of the first component; the coded data keeps its 2x1 layout.
    // That does no harm here, since only the header is read; a full decode of 4x1 factors is
    // refused, as the Sampling411 case shows.
    stream.First(SOF0).body[kSofComponents + 1] = 0x41;
  }
  const HeaderRun header(stream.Bytes());
  ASSERT_EQ(header.result, JpegOk);
  const DecoderFields fields = header.Fields();
  EXPECT_EQ(fields.mcuWidth, c.expected.mcuWidth);
  EXPECT_EQ(fields.mcuHeight, c.expected.mcuHeight);
  EXPECT_EQ(fields.mcusPerRow, c.expected.mcusPerRow);
  EXPECT_EQ(fields.mcusPerColumn, c.expected.mcusPerColumn);
  EXPECT_EQ(fields.planeWidth, c.expected.planeWidth);
  EXPECT_EQ(fields.padBottom, c.expected.padBottom);
  EXPECT_EQ(fields.planeHeight, c.expected.planeHeight);
}

// {mcusPerRow, mcusPerColumn, mcuWidth, mcuHeight, planeWidth, planeHeight, padBottom}
const GeometryCase kGeometries[] = {
    {"Sequential420", Coding::Baseline, 2, 2, {7, 5, 16, 16, 112, 16, 5}},
    {"Progressive420", Coding::Progressive, 2, 2, {7, 5, 16, 16, 112, 16, 5}},
    {"Sequential422", Coding::Baseline, 2, 1, {7, 10, 16, 8, 112, 8, 5}},
    {"Sequential444", Coding::Baseline, 1, 1, {13, 10, 8, 8, 104, 8, 5}},
    {"Sequential411", Coding::Baseline, 4, 1, {7, 10, 16, 8, 112, 8, 5}},
};

INSTANTIATE_TEST_SUITE_P(Samplings, Geometry, testing::ValuesIn(kGeometries),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

}  // namespace
