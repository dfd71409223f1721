#include "tests/multiplexer/multiplexer_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/kernel/kernel.h"

namespace mux_test {
namespace {

void Register(const char* module) {
  HMODULE handle = LoadLibraryA(module);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + module);
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(handle, "DllRegisterServer"));
  if (registerServer == nullptr || FAILED(registerServer())) {
    throw std::runtime_error(std::string("cannot register ") + module);
  }
}

// A home of the process's own for the registry and the XDG folders, removed when the process ends.
void MakeScratchHome() {
  static std::string folder;
  char folderTemplate[] = "/tmp/multiplexer-test-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  folder = folderTemplate;
  std::filesystem::create_directories(folder + "/config");
  std::filesystem::create_directories(folder + "/runtime");
  setenv("ROVOVEZ_REGISTRY_FILE", (folder + "/registry.txt").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

}  // namespace

void SetUpComponents() {
  static const bool done = [] {
    // The test main already gives a test binary these folders, but the pane screenshot tool and the
    // multiplexer benchmark share this set-up with a main of their own: without it they would register
    // into the user's registry. The components and primitives are found in the program's folder
    // (unless the caller says otherwise).
    setenv("ROVOVEZ_BIN_DIR", ROVOVEZ_TEST_PROGRAM_FOLDER, 0);
    if (std::getenv("ROVOVEZ_TEST_HOME") == nullptr) MakeScratchHome();
    Register("Orvisca.dll");
    Register("Tessellor.dll");
    return true;
  }();
  (void)done;
}

IMultiplexer* CreateMultiplexer() {
  SetUpComponents();
  IMultiplexer* multiplexer = nullptr;
  CoCreateInstance(CLSID_Multiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiplexer,
                   reinterpret_cast<void**>(&multiplexer));
  return multiplexer;
}

IMultiplexer& SharedMultiplexer() {
  // Never released: its final release would end the test process.
  static IMultiplexer* const shared = CreateMultiplexer();
  if (shared == nullptr) throw std::runtime_error("no Multiplexer");
  return *shared;
}

Url::Url(std::string_view text) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = BstrFromUtf8(text);
}
Url::~Url() { VariantClear(this); }

std::string EncodeJpeg(int width, int height, Layout layout, const std::function<void(int, int, std::uint8_t*)>& pixel,
                       int quality) {
  const int channels = layout == Layout::Grey ? 1 : layout == Layout::Cmyk ? 4 : 3;
  const int format = layout == Layout::Grey ? TJPF_GRAY : layout == Layout::Cmyk ? TJPF_CMYK : TJPF_BGR;
  const int sampling = layout == Layout::Grey ? TJSAMP_GRAY : layout == Layout::Cmyk ? TJSAMP_444 : TJSAMP_420;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width * height * channels));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixel(x, y, &raw[static_cast<std::size_t>((y * width + x) * channels)]);
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(encoder, raw.data(), width, width * channels, height, format, &jpeg, &size, sampling,
                                 quality, TJFLAG_ACCURATEDCT);
  std::string bytes = failed ? std::string() : std::string(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(encoder);
  if (bytes.empty()) throw std::runtime_error("cannot encode a test picture");
  return bytes;
}

Pane ReadPane(HWND window) {
  Pane pane;
  ReadSurfacePixels(window, [&](const std::uint32_t* pixels, int width, int height) {
    pane.width = width;
    pane.height = height;
    pane.pixels.assign(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height);
  });
  return pane;
}

// Worked out here rather than painted with the project's own StretchDIBits: nearest neighbour takes
// the picture pixel under the centre of each pane pixel, in plain floating point.
Pane ExpectedPane(int paneWidth, int paneHeight, const std::uint8_t* bits, int width, int height, const RECT& area) {
  Pane pane;
  pane.width = paneWidth;
  pane.height = paneHeight;
  pane.pixels.assign(static_cast<std::size_t>(paneWidth) * static_cast<std::size_t>(paneHeight), 0xFFFFFFFFu);
  const double areaWidth = area.right - area.left;
  const double areaHeight = area.bottom - area.top;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  for (int y = std::max<int>(0, area.top); y < std::min<int>(paneHeight, area.bottom); ++y) {
    const auto row = static_cast<std::size_t>(std::floor((y - area.top + 0.5) * height / areaHeight));
    for (int x = std::max<int>(0, area.left); x < std::min<int>(paneWidth, area.right); ++x) {
      const auto column = static_cast<std::size_t>(std::floor((x - area.left + 0.5) * width / areaWidth));
      const std::uint8_t* bgr = bits + row * stride + column * 3;
      pane.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(paneWidth) + static_cast<std::size_t>(x)] =
          0xFF000000u | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
    }
  }
  return pane;
}

std::string Placeholder(int id) {
  HMODULE module = GetModuleHandleA("Tessellor.dll");
  HRSRC resource = module ? FindResourceA(module, MAKEINTRESOURCE(id), RT_RCDATA) : nullptr;
  if (resource == nullptr) throw std::runtime_error("placeholder missing");
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
  return std::string(bytes, SizeofResource(module, resource));
}

bool TidyUntil(IMultiplexer& multiplexer, const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    multiplexer.Tidy();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

LONG GrabDone(IMultiplexer& multiplexer, SHORT slot, LONG unset) {
  LONG value = unset;
  multiplexer.get_GrabDone(slot, &value);
  return value;
}

std::uint16_t ClosedPort() {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  close(listener);
  return ntohs(address.sin_port);
}

}  // namespace mux_test

// The camera server runs on Debian's cpp-httplib, which is not built for ThreadSanitizer: the
// accesses it makes through intercepted calls cannot be matched with its own locking.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }
