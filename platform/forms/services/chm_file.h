#pragma once
// Read access to a compiled help file (CHM) through libchm: open it, read one of its pages or pictures
// by its path inside the file ("/start.html"). A damaged or missing file fails to open with a reason;
// an object that cannot be read whole is reported missing, never returned cut short.

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

struct chmFile;

namespace forms {

class ChmFile {
 public:
  // Nullptr, with the reason in *error when given, when the file cannot be opened as a CHM file.
  static std::unique_ptr<ChmFile> Open(const std::string& path, std::string* error = nullptr);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // The object's bytes; nullopt when the file holds no such object or it cannot be read.
  std::optional<QByteArray> Read(const std::string& objectPath) const;

  // The page the file opens at when no page is named ("/start.html"); nullopt when it names none.
  std::optional<std::string> DefaultTopic() const;

  // Larger objects are refused rather than allocated: no help page comes near this.
  static constexpr long long kMaxObjectSize = 64ll << 20;

 private:
  explicit ChmFile(chmFile* handle) : handle_(handle) {}
  chmFile* handle_;
};

}  // namespace forms
