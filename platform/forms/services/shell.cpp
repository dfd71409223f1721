/*
 * Trims an address, parses it strictly and, if its scheme is accepted, hands the URL to the
 * installed opener or else to QDesktopServices.
 */
#include "platform/forms/services/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace forms {
namespace {

HookSlot<ShellOpener>& CurrentOpener() {
  static HookSlot<ShellOpener> slot;
  return slot;
}

// A mailto address has its recipient in the path and no host, so each kind is tested for its own
// part; "mailto:?subject=x" is refused.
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
  const ShellOpener opener = CurrentOpener().Get();
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

ShellOpener SetShellOpener(ShellOpener opener) { return CurrentOpener().Exchange(std::move(opener)); }

}  // namespace forms
