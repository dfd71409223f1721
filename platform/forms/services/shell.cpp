#include "platform/forms/services/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace forms {
namespace {

ShellOpener& CurrentOpener() {
  static ShellOpener opener;
  return opener;
}

bool IsOpenableAddress(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

}  // namespace

bool ShellOpen(std::string_view address) {
  const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())).trimmed(),
                 QUrl::StrictMode);
  if (!IsOpenableAddress(url)) return false;
  const ShellOpener opener = CurrentOpener();
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(CurrentOpener());
  CurrentOpener() = std::move(opener);
  return previous;
}

}  // namespace forms
