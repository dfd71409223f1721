// The decoder's entry points used out of the feed slot's order or with a destination that does
// not fit: refused with a result, never written outside the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"

namespace {

using fixtures::PrintTo;

using fixtures::Colour;

const std::vector<std::uint8_t>& Picture() {
  static const auto jpeg = fixtures::Encode({"", 24, 16, Colour::YCbCr, 2, 2});
  return jpeg;
}

struct Destination {
  const char* name;
  bool buffer;
  int width, stride, height, channels;  // of the 24 x 16 picture: 24, 72, 16, 3
};

class DestinationThatDoesNotFit : public testing::TestWithParam<Destination> {};

TEST_P(DestinationThatDoesNotFit, IsRefused) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const Destination& d = GetParam();
  const ExactCopy bytes(Picture());
  JpegDecoder decoder(Primitives());
  decoder.Reset();
  decoder.SetSource(bytes.data.get(), bytes.size);
  std::int32_t width, height, channels;
  JpegColour colour;
  JpegSampling sampling;
  ASSERT_EQ(decoder.ReadHeader(width, height, channels, colour, sampling), JpegOk);
  // Exactly as large as the parameters claim, so that AddressSanitizer sees any write beyond.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(d.stride) * d.height);
  decoder.SetDestination(d.buffer ? pixels.data() : nullptr, d.width, d.stride, d.height, d.channels, ColourBgr);
  EXPECT_EQ(decoder.ReadData(), JpegNotSupported);
  decoder.Close();
}

const Destination kDestinations[] = {
    {"NoBuffer", false, 24, 72, 16, 3},
    {"NarrowerThanThePicture", true, 23, 69, 16, 3},
    {"WiderThanThePicture", true, 25, 75, 16, 3},
    {"LowerThanThePicture", true, 24, 72, 15, 3},
    {"StrideBelowARow", true, 24, 71, 16, 3},
    {"FewerBytesPerPixelThanBgr", true, 24, 48, 16, 2},
    {"NoBytesPerPixel", true, 24, 72, 16, 0},
};

INSTANTIATE_TEST_SUITE_P(Destinations, DestinationThatDoesNotFit, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<Destination>& info) { return std::string(info.param.name); });

// A decoder on a picture's bytes, with a fitting BGR destination at hand.
class DecoderCalls : public testing::Test {
 protected:
  explicit DecoderCalls(const std::vector<std::uint8_t>& jpeg = Picture()) : bytes(jpeg), decoder(Primitives()) {
    decoder.SetSource(bytes.data.get(), bytes.size);
  }
  std::int32_t ReadHeader() { return decoder.ReadHeader(width, height, channels, colour, sampling); }
  void SetDestination() { decoder.SetDestination(pixels.data(), 24, 72, 16, 3, ColourBgr); }

  ExactCopy bytes;
  JpegDecoder decoder;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(72 * 17);
  std::int32_t width = 0, height = 0, channels = 0;
  JpegColour colour = ColourUnknown;
  JpegSampling sampling = Sampling444;
};

TEST_F(DecoderCalls, ReadDataWithoutAHeaderIsRefused) {
  ASSERT_EQ(Primitives().Stage(), 0);
  SetDestination();
  EXPECT_EQ(decoder.ReadData(), JpegNotSupported);
}

TEST_F(DecoderCalls, NothingDecodesAfterClose) {
  ASSERT_EQ(Primitives().Stage(), 0);
  ASSERT_EQ(ReadHeader(), JpegOk);
  SetDestination();
  decoder.Close();
  EXPECT_EQ(decoder.ReadData(), JpegNotSupported);
  // The scan that ReadHeader stopped at names components that are gone.
  EXPECT_EQ(ReadHeader(), JpegComponentNotInFrame);
}

std::vector<std::uint8_t> WithoutEoi() {
  std::vector<std::uint8_t> cut = Picture();
  cut.resize(cut.size() - 2);
  return cut;
}

class DecoderCallsOnCutData : public DecoderCalls {
 protected:
  DecoderCallsOnCutData() : DecoderCalls(WithoutEoi()) {}
};

TEST_F(DecoderCallsOnCutData, ReadDataAfterAFailedOneIsRefused) {
  ASSERT_EQ(Primitives().Stage(), 0);
  ASSERT_EQ(ReadHeader(), JpegOk);
  SetDestination();
  EXPECT_EQ(decoder.ReadData(), JpegDataEnded);
  EXPECT_EQ(decoder.ReadData(), JpegNotSupported);
}

// The slot's buffer has rows padded to four bytes and one row more than the picture: only the
// picture's own bytes of each row are written.
TEST(DestinationRows, OnlyThePictureIsWritten) {
  ASSERT_EQ(Primitives().Stage(), 0);
  for (const fixtures::Coding coding : {fixtures::Coding::Baseline, fixtures::Coding::Progressive}) {
    const ExactCopy bytes(fixtures::Encode({"", 101, 75, Colour::YCbCr, 2, 2, coding}));
    JpegDecoder decoder(Primitives());
    decoder.SetSource(bytes.data.get(), bytes.size);
    std::int32_t width, height, channels;
    JpegColour colour;
    JpegSampling sampling;
    ASSERT_EQ(decoder.ReadHeader(width, height, channels, colour, sampling), JpegOk);
    constexpr int kStride = 304;  // 101 x 3 bytes, padded
    constexpr std::uint8_t kUntouched = 0xA5;
    std::vector<std::uint8_t> pixels(kStride * 76, kUntouched);
    decoder.SetDestination(pixels.data(), 101, kStride, 75, 3, ColourBgr);
    ASSERT_EQ(decoder.ReadData(), JpegOk);
    for (int row = 0; row < 75; ++row) {
      EXPECT_EQ(pixels[row * kStride + 303], kUntouched) << "row " << row;
    }
    EXPECT_TRUE(std::all_of(pixels.end() - kStride, pixels.end(), [](std::uint8_t b) { return b == kUntouched; }));
    // The picture itself was written, down to its last row.
    EXPECT_FALSE(std::all_of(pixels.end() - 2 * kStride, pixels.end() - kStride - 1,
                             [](std::uint8_t b) { return b == kUntouched; }));
  }
}

// With a row sink the picture passes through a destination of two MCU rows: every row arrives
// once, in order, while it is there, and the rows are those of a whole-picture decode.
TEST(RowSink, HandsOverEveryRowInOrder) {
  ASSERT_EQ(Primitives().Stage(), 0);
  struct Kind {
    fixtures::Coding coding;
    int hSampling, vSampling;
  };
  for (const Kind kind : {Kind{fixtures::Coding::Baseline, 2, 2}, Kind{fixtures::Coding::Progressive, 2, 2},
                          Kind{fixtures::Coding::Baseline, 2, 1}, Kind{fixtures::Coding::Progressive, 1, 1}}) {
    const std::vector<std::uint8_t> jpeg =
        fixtures::Encode({"", 101, 75, Colour::YCbCr, kind.hSampling, kind.vSampling, kind.coding});
    const JpegPicture whole = DecodePicture(jpeg);
    ASSERT_EQ(whole.result, JpegOk);
    const ExactCopy bytes(jpeg);
    JpegDecoder decoder(Primitives());
    JpegPicture streamed;
    std::vector<std::uint8_t> ring;
    std::vector<std::uint8_t> collected;
    std::int32_t nextRow = 0;
    const auto buffer = [&ring](std::size_t count) {
      ring.assign(count, 0);
      return ring.data();
    };
    const auto finished = [&](std::int32_t firstRow, std::int32_t count) {
      EXPECT_EQ(firstRow, nextRow);
      nextRow = firstRow + count;
      for (std::int32_t row = firstRow; row < nextRow; ++row) {
        const std::uint8_t* pixels = ring.data() + (row % decoder.SinkRows()) * streamed.stride;
        collected.insert(collected.end(), pixels, pixels + streamed.stride);
      }
    };
    ASSERT_EQ(DecodeJpegPictureInto(decoder, bytes.data.get(), bytes.size, streamed, buffer, finished), JpegOk);
    EXPECT_EQ(ring.size(), static_cast<std::size_t>(streamed.stride) * (kind.vSampling * 16));
    EXPECT_EQ(nextRow, 75);
    collected.resize(whole.pixels.size());  // the whole picture's buffer has one row more
    EXPECT_EQ(collected, whole.pixels);
  }
}

// Reset releases what an unclosed picture left (LeakSanitizer reports it otherwise), and the
// next picture decodes as on a fresh decoder.
TEST(DecoderReset, WithoutCloseStartsAfresh) {
  ASSERT_EQ(Primitives().Stage(), 0);
  const ExactCopy bytes(Picture());
  JpegDecoder decoder(Primitives());
  JpegPicture first;
  JpegPicture second;
  for (JpegPicture* picture : {&first, &second}) {
    decoder.Reset();
    decoder.SetSource(bytes.data.get(), bytes.size);
    ASSERT_EQ(decoder.ReadHeader(picture->width, picture->height, picture->channels, picture->colour,
                                 picture->sampling),
              JpegOk);
    picture->pixels.assign(72 * 17, 0);
    decoder.SetDestination(picture->pixels.data(), 24, 72, 16, 3, ColourBgr);
    ASSERT_EQ(decoder.ReadData(), JpegOk);
  }
  EXPECT_EQ(second.pixels, first.pixels);
  EXPECT_EQ(second.pixels, DecodePicture(Picture()).pixels);
}

}  // namespace
