/*
 * Opens a CHM file through libchm and copies its objects into memory. Open passes the libchm
 * handle to a ChmFile, which owns it and closes it on destruction. Read resolves a path, checks
 * the size and retrieves the bytes; DefaultTopic parses what Read returns for one internal object.
 */
#include "platform/forms/services/chm_file.h"

#include <chm_lib.h>

#include <cstring>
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
  // Compared while still unsigned: after the cast below, a huge length could turn negative and
  // pass.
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

namespace forms {

// The file's "#SYSTEM" object: a 32-bit version, then records of a 16-bit code, a 16-bit length and
// that many bytes. Code 2 holds the default page, ended by a NUL.
std::optional<std::string> ChmFile::DefaultTopic() const {
  constexpr std::uint16_t kDefaultTopicCode = 2;
  const std::optional<QByteArray> system = Read("/#SYSTEM");
  if (!system) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(system->constData());
  const std::size_t size = static_cast<std::size_t>(system->size());
  // Starts past the version. Bytes 02 00 0C 00 at offset 4 mean code 2 and length 12, so the text
  // starts at 8 and the next record at 20.
  for (std::size_t at = 4; at + 4 <= size;) {
    const std::uint16_t code = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2] | bytes[at + 3] << 8);
    at += 4;
    // The loop condition keeps `at` within `size` here, so the subtraction cannot wrap; a record
    // running past the end stops the search.
    if (length > size - at) break;
    if (code == kDefaultTopicCode) {
      const char* text = reinterpret_cast<const char*>(bytes + at);
      // Bounded by the record's length, so text without a NUL ends with its record.
      std::string page(text, strnlen(text, length));
      if (page.empty()) return std::nullopt;
      if (page.front() != '/') page.insert(page.begin(), '/');
      return page;
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace forms
