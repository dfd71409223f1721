#include "platform/forms/services/chm_file.h"

#include <chm_lib.h>

#include <filesystem>

namespace forms {

std::unique_ptr<ChmFile> ChmFile::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return std::unique_ptr<ChmFile>();
  };
  std::error_code status;
  if (!std::filesystem::is_regular_file(path, status)) return fail("no such file: " + path);
  chmFile* handle = chm_open(path.c_str());
  if (!handle) return fail("not a readable help file: " + path);
  return std::unique_ptr<ChmFile>(new ChmFile(handle));
}

ChmFile::~ChmFile() { chm_close(handle_); }

std::optional<QByteArray> ChmFile::Read(const std::string& objectPath) const {
  if (objectPath.empty() || objectPath.size() > CHM_MAX_PATHLEN) return std::nullopt;
  chmUnitInfo unit{};
  if (chm_resolve_object(handle_, objectPath.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  if (unit.length > static_cast<LONGUINT64>(kMaxObjectSize)) return std::nullopt;
  const auto length = static_cast<LONGINT64>(unit.length);
  QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
  if (length == 0) return bytes;
  const LONGINT64 got =
      chm_retrieve_object(handle_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0, length);
  if (got != length) return std::nullopt;
  return bytes;
}

}  // namespace forms
