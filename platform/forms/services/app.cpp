#include "platform/forms/services/app.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "build_revision.h"
#include "platform/kernel/kernel.h"

namespace forms {
namespace {

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

struct TitleStore {
  std::mutex lock;
  std::optional<std::string> title;
};

TitleStore& Titles() {
  static TitleStore store;
  return store;
}

}  // namespace

// The folder the kernel loads the program's modules from, so that the program's data files and its
// modules are looked for in one place.
std::string App::Path() { return ProgramFolder(); }

std::string App::EXEName() { return ExecutablePath().stem().string(); }

std::string App::Title() {
  TitleStore& store = Titles();
  std::lock_guard guard(store.lock);
  return store.title ? *store.title : EXEName();
}

void App::SetTitle(std::string title) {
  TitleStore& store = Titles();
  std::lock_guard guard(store.lock);
  store.title = std::move(title);
}

int App::Major() { return ROVOVEZ_VERSION_MAJOR; }
int App::Minor() { return ROVOVEZ_VERSION_MINOR; }
int App::Revision() { return ROVOVEZ_BUILD_REVISION; }

}  // namespace forms
