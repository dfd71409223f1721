#include "viewer/controls/link_color.h"

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/errors.h"
#include "platform/registry/registry.h"

namespace viewer {
namespace {

// Value types that carry text (or bytes read as text).
constexpr DWORD kRegExpandString = 2;
constexpr DWORD kRegMultiString = 7;

// A registry value as 8-bit text, less its last byte (the terminating NUL); nullopt when the key or
// value is missing, unreadable or of a type that holds no text.
std::optional<std::string> ReadRegistryText(HKEY root, const char* subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyA(root, subKey, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> text;
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == kRegExpandString || type == REG_BINARY || type == kRegMultiString)) {
    if (size < 1) {
      text.emplace();
    } else {
      std::vector<BYTE> data(size);
      if (RegQueryValueExA(key, name, nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS && size >= 1) {
        text.emplace(reinterpret_cast<const char*>(data.data()), size - 1);
      }
    }
  }
  RegCloseKey(key);
  return text;
}

// One colour component: the piece's leading number, rounded; above 255 counts as 255.
std::optional<int> Component(const QString& piece) {
  try {
    const forms::Long value = forms::CLng(forms::Val(piece));
    if (value < 0) return std::nullopt;
    return std::min<forms::Long>(value, 255);
  } catch (const forms::RuntimeError&) {
    return std::nullopt;
  }
}

}  // namespace

forms::Long UserLinkColor() {
  constexpr forms::Long kBlue = forms::RGB(0, 0, 255);
  const std::optional<std::string> text = ReadRegistryText(HKEY_CURRENT_USER, kLinkColorKey, kLinkColorValue);
  if (!text) return kBlue;
  const QStringList pieces = QString::fromStdString(*text).split(QLatin1Char(','));
  if (pieces.size() < 3) return kBlue;
  const std::optional<int> red = Component(pieces[0]);
  const std::optional<int> green = Component(pieces[1]);
  const std::optional<int> blue = Component(pieces[2]);
  if (!red || !green || !blue) return kBlue;
  return forms::RGB(*red, *green, *blue);
}

}  // namespace viewer
