#include "platform/forms/services/app.h"

#include <filesystem>
#include <mutex>
#include <optional>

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

std::string App::Path() { return ExecutablePath().parent_path().string(); }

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
int App::Revision() { return ROVOVEZ_VERSION_PATCH; }

}  // namespace forms
