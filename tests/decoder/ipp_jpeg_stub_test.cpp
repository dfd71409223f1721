// The binding of the primitives: the stage for complete, incomplete and missing libraries, laid
// out in a program folder of the test's own, and unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "multiplexer/jpeg/ipp_jpeg_stub.h"
#include "tests/decoder/decoder_environment.h"
#include "tests/decoder/jpeg_fixtures.h"

namespace {

using fixtures::PrintTo;

namespace fs = std::filesystem;

enum class Library { Present, Unloadable, WithoutFree };

struct Layout {
  const char* name;
  Library core, ippi, ippj, ipps;
  std::int16_t stage;
};

// The program folder of a test: each library copied from the build's folder, replaced by a file
// that is no library at all (so that no other copy can stand in for it), or, for ippcore,
// replaced by a build that lacks ippFree. Pointing ROVOVEZ_BIN_DIR there makes the loader use it
// until the folder goes.
class ProgramFolder {
 public:
  explicit ProgramFolder(const Layout& layout)
      : buildFolder(BuildProgramFolder()),
        folder(fs::temp_directory_path() / ("rovovez-stub-" + std::to_string(::getpid()) + "-" + layout.name)) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    Place("libippcore.so", layout.core);
    Place("libippi20.so", layout.ippi);
    Place("libippj20.so", layout.ippj);
    Place("libipps20.so", layout.ipps);
    ::setenv("ROVOVEZ_BIN_DIR", folder.c_str(), 1);
  }
  ~ProgramFolder() {
    ::setenv("ROVOVEZ_BIN_DIR", buildFolder.c_str(), 1);
    fs::remove_all(folder);
  }
  fs::path Path(const char* file) const { return folder / file; }

 private:
  void Place(const char* file, Library library) {
    switch (library) {
      case Library::Present:
        fs::copy_file(fs::path(buildFolder) / file, folder / file);
        break;
      case Library::Unloadable:
        std::ofstream(folder / file) << "not a library\n";
        break;
      case Library::WithoutFree:
        fs::copy_file(ROVOVEZ_IPPCORE_WITHOUT_FREE, folder / file);
        break;
    }
  }

  std::string buildFolder;
  fs::path folder;
};

class StubStage : public testing::TestWithParam<Layout> {};

TEST_P(StubStage, IsTheLastStepThatFailed) {
  const ProgramFolder folder(GetParam());
  const IppJpegStub stub;
  EXPECT_EQ(stub.Stage(), GetParam().stage);
}

constexpr Library P = Library::Present;
constexpr Library U = Library::Unloadable;

const Layout kLayouts[] = {
    {"Complete", P, P, P, P, 0},
    {"Ippj20Missing", P, P, U, P, 24},
    {"Ipps20Missing", P, P, P, U, 26},
    {"Ippi20Missing", P, U, P, P, 7},
    {"IppcoreMissing", U, P, P, P, 29},
    {"IppFreeMissing", Library::WithoutFree, P, P, P, 29},
    {"NothingPresent", U, U, U, U, 29},
};

INSTANTIATE_TEST_SUITE_P(Layouts, StubStage, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The client never decodes with an incomplete binding; a decoder given one refuses.
TEST(StubIncomplete, DecoderRefusesToDecode) {
  const std::vector<std::uint8_t> jpeg = fixtures::Encode({"", 8, 8, fixtures::Colour::Grey, 1, 1});
  const ProgramFolder folder({"Incomplete", P, P, U, P, 24});
  const IppJpegStub stub;
  ASSERT_EQ(stub.Stage(), 24);
  JpegDecoder decoder(stub);
  JpegPicture picture;
  EXPECT_EQ(DecodeJpegPicture(decoder, jpeg.data(), static_cast<std::int32_t>(jpeg.size()), picture),
            JpegPrimitiveFailed);
}

bool IsLoaded(const fs::path& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) {
    ::dlclose(handle);
  }
  return handle != nullptr;
}

TEST(StubUnload, FreesEveryLibraryItLoaded) {
  const ProgramFolder folder({"Unload", P, P, P, P, 0});
  IppJpegStub stub;
  ASSERT_EQ(stub.Stage(), 0);
  const char* files[] = {"libippcore.so", "libippi20.so", "libippj20.so", "libipps20.so"};
  for (const char* file : files) {
    EXPECT_TRUE(IsLoaded(folder.Path(file))) << file;
  }
  stub.Unload();
  for (const char* file : files) {
    EXPECT_FALSE(IsLoaded(folder.Path(file))) << file;
  }
}

TEST(StubForwarding, PassesArgumentsAndResultThrough) {
  const ProgramFolder folder({"Forwarding", P, P, P, P, 0});
  const IppJpegStub stub;
  ASSERT_EQ(stub.Stage(), 0);
  alignas(64) std::uint8_t buffer[128] = {};
  EXPECT_EQ(stub.ippAlignPtr(buffer + 1, 32), buffer + 32);
  EXPECT_EQ(stub.ippAlignPtr(buffer + 32, 32), buffer + 32);
  std::uint8_t target[5] = {9, 9, 9, 9, 9};
  const std::uint8_t from[4] = {1, 2, 3, 4};
  EXPECT_EQ(stub.ippsCopy_8u(from, target, 4), ippStsNoErr);
  EXPECT_EQ(target[3], 4);
  EXPECT_EQ(target[4], 9);
  EXPECT_EQ(stub.ippsZero_8u(target, 2), ippStsNoErr);
  EXPECT_EQ(target[0] + target[1], 0);
  EXPECT_EQ(target[2], 3);
}

}  // namespace
