// The jpegdecode tool: its summary line, the PPM and PAM it writes, and nothing written on failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/decoder/jpeg_fixtures.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Colour;

// Runs the decoder tool as a child process and checks its standard output, exit status and output
// file. Each test gets a temporary folder, which the destructor removes with everything in it.
// `Decode` stores the bytes as the input file and passes on to `DecodeFile`, which runs the
// command; `Output` then reads back what the tool left.
class JpegDecodeTool : public testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folders.
  JpegDecodeTool() : folder(fs::temp_directory_path() / ("rovovez-jpegdecode-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~JpegDecodeTool() override { fs::remove_all(folder); }

  struct Run {
    std::string line;
    int status;
  };

  Run Decode(const std::vector<std::uint8_t>& jpeg) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return DecodeFile(input);
  }

  Run DecodeFile(const fs::path& file) {
    const std::string command = std::string(ROVOVEZ_JPEGDECODE) + " " + file.string() + " " + output.string();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    Run run{"", -1};
    char buffer[256];
    // Output longer than the buffer arrives in pieces and is joined; newlines are kept, so
    // expected lines end in \n.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      run.line += buffer;
    }
    const int status = ::pclose(pipe);
    // A tool ended by a signal has no exit code and gives -1, which no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  std::string Output() const {
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Must stay declared before `input` and `output`, whose initialisers use it.
  fs::path folder;
  fs::path input = folder / "in.jpg";
  fs::path output = folder / "out";
};

TEST_F(JpegDecodeTool, WritesGreyAsRgbPpm) {
  const std::vector<std::uint8_t> jpeg = fixtures::Encode({"", 17, 9, Colour::Grey, 1, 1});
  const Run run = Decode(jpeg);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.line, "17 9 1 1 0 0\n");

  // The pixels are libjpeg-turbo's (this picture decodes to exactly the same samples).
  const fixtures::Reference reference = fixtures::DecodeWithTurbo(jpeg);
  ASSERT_EQ(reference.channels, 3);
  std::string expected = "P6\n17 9\n255\n";
  for (std::size_t pixel = 0; pixel < 17 * 9; ++pixel) {
    // The reference holds blue, green, red and a PPM wants red first: pixel 1 takes bytes 5, 4, 3.
    const std::uint8_t* bgr = reference.pixels.data() + pixel * 3;
    expected += {static_cast<char>(bgr[2]), static_cast<char>(bgr[1]), static_cast<char>(bgr[0])};
  }
  EXPECT_EQ(Output(), expected);
}

TEST_F(JpegDecodeTool, WritesFourComponentsAsCmykPam) {
  const std::vector<std::uint8_t> jpeg = fixtures::Encode({"", 16, 8, Colour::Ycck, 2, 1});
  const Run run = Decode(jpeg);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.line, "16 8 4 6 1 0\n");

  const fixtures::Reference reference = fixtures::DecodeWithTurbo(jpeg);
  ASSERT_EQ(reference.channels, 4);
  std::string expected = "P7\nWIDTH 16\nHEIGHT 8\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  expected.append(reinterpret_cast<const char*>(reference.pixels.data()), reference.pixels.size());
  EXPECT_EQ(Output(), expected);
}

TEST_F(JpegDecodeTool, WritesNothingForAFailedPicture) {
  // Earlier content shows whether a failed run truncates or replaces the output file.
  std::ofstream(output) << "kept";
  std::vector<std::uint8_t> jpeg = fixtures::Encode({"", 17, 9, Colour::YCbCr, 2, 2});
  jpeg.resize(jpeg.size() - 2);  // no EOI
  const Run run = Decode(jpeg);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.line, "17 9 3 4 2 -3\n");
  EXPECT_EQ(Output(), "kept");
  // Counting the entries also catches a temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);  // in.jpg, out
}

TEST_F(JpegDecodeTool, RefusesWhatIsNoFileToRead) {
  std::ofstream(output) << "kept";
  // The second path exists but is a directory.
  for (const fs::path& file : {folder / "missing.jpg", folder}) {
    const Run run = DecodeFile(file);
    EXPECT_EQ(run.status, 2) << file;
    EXPECT_EQ(run.line, "") << file;
  }
  EXPECT_EQ(Output(), "kept");
  EXPECT_EQ(Decode({}).line, "0 0 0 0 0 -3\n") << "an empty file is a picture without data";
}

}  // namespace
