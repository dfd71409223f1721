#include "multiplexer/jpeg/ipp_jpeg_stub.h"

#include <iterator>

#include "platform/kernel/kernel.h"

namespace {

// Loading steps 1 to 4, in this order.
constexpr const char* kLibraryNames[IppJpegStub::LibraryCount] = {"ippcore.dll", "ippi20.dll", "ippj20.dll",
                                                                  "ipps20.dll"};

// Unloading goes in another order than loading; kept as the system has always done it.
constexpr IppJpegStub::Library kUnloadOrder[] = {IppJpegStub::Ippi, IppJpegStub::Ipps, IppJpegStub::IppCore,
                                                 IppJpegStub::Ippj};

constexpr std::int16_t kFirstFunctionStep = 5;

}  // namespace

// One row per function lookup, in the order of steps 5 to 29.
struct IppBindingTable {
  struct Binding {
    IppJpegStub::Library library;
    const char* name;
    void (*store)(IppJpegStub& stub, FARPROC address);
  };

  template <typename Function>
  static Function As(FARPROC address) {
    return reinterpret_cast<Function>(address);
  }

#define ROVOVEZ_IPP_BINDING(library, name)                                                             \
  Binding{IppJpegStub::library, #name,                                                                 \
          [](IppJpegStub& stub, FARPROC address) { stub.name##_ = As<decltype(stub.name##_)>(address); }},
  static constexpr Binding kBindings[] = {ROVOVEZ_IPP_FORWARDED_FUNCTIONS(ROVOVEZ_IPP_BINDING)
                                              ROVOVEZ_IPP_LOOKED_UP_ONLY(ROVOVEZ_IPP_BINDING)};
#undef ROVOVEZ_IPP_BINDING

  static void Bind(IppJpegStub& stub) {
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
      const Binding& binding = kBindings[i];
      const HMODULE library = stub.libraries[binding.library];
      // A function of a library that did not load counts as not found.
      const FARPROC address = library != nullptr ? GetProcAddress(library, binding.name) : nullptr;
      binding.store(stub, address);
      if (address == nullptr) {
        stub.stage = static_cast<std::int16_t>(kFirstFunctionStep + i);
      }
    }
  }
};

static_assert(std::size(IppBindingTable::kBindings) == 25, "steps 5 to 29 bind 25 functions");

IppJpegStub::IppJpegStub() {
  // Every step runs whatever the earlier ones gave, so the stage ends as the last step that failed.
  stage = 0;
  for (int library = 0; library < LibraryCount; ++library) {
    libraries[library] = LoadLibraryA(kLibraryNames[library]);
    if (libraries[library] == nullptr) {
      stage = static_cast<std::int16_t>(library + 1);
    }
  }
  IppBindingTable::Bind(*this);
}

IppJpegStub::~IppJpegStub() { Unload(); }

void IppJpegStub::Unload() {
  for (Library library : kUnloadOrder) {
    if (libraries[library] != nullptr) {
      FreeLibrary(libraries[library]);
      libraries[library] = nullptr;
    }
  }
}
