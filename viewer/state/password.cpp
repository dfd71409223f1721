/*
 * Handles the settings password in two forms: a salted hash, and the reversible letter scrambling
 * that older settings files carry. The scrambling pair walks the text and a repeating key in step,
 * so both directions must use the same masks and positions. Verification picks its comparison by
 * the form the record holds. Setting a password replaces the stored value by a hash or by nothing.
 */
#include "viewer/state/password.h"

#include <sodium.h>

#include <QByteArray>
#include <string>

#include "viewer/state/program_settings.h"

namespace viewer {
namespace {

constexpr int kHighLetter = 70;  // "F": the first letter of a pair carries the high four bits
constexpr int kLowLetter = 73;   // "I": the second carries the low four bits

// The key's mask for key position p (1 to 51), and the position after it.
int KeyMask(int p) { return (static_cast<unsigned char>(kPasswordScrambleKey[p - 1]) + p) & 255; }
// After the last key position, 51, the walk restarts at 1, so byte 52 of a text gets the first
// mask again.
int NextKeyPosition(int p) { return p == static_cast<int>(kPasswordScrambleKey.size()) ? 1 : p + 1; }

bool InRange(QChar c, int first) { return c.unicode() >= first && c.unicode() < first + 16; }

// libsodium must be initialised once before its first use; later calls return at once.
bool SodiumReady() {
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

QString ScramblePassword(const QString& text) {
  QString result;
  int p = 1;
  for (const char byte : text.toUtf8()) {
    const int x = (static_cast<unsigned char>(byte) ^ KeyMask(p)) & 255;
    // For x = 0x53 the high half 5 gives 75, "K", and the low half 3 gives 76, "L"; unscrambling
    // subtracts the same bases to get 0x53 back.
    result += QChar(kHighLetter + (x >> 4));
    result += QChar(kLowLetter + (x & 15));
    p = NextKeyPosition(p);
  }
  return result;
}

QString UnscramblePassword(const QString& text) {
  QByteArray bytes;
  int p = 1;
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    const int x = (((text[i].unicode() - kHighLetter) << 4) | (text[i + 1].unicode() - kLowLetter)) & 255;
    bytes += static_cast<char>(KeyMask(p) ^ x);
    p = NextKeyPosition(p);
  }
  return QString::fromUtf8(bytes);
}

bool IsScrambledPassword(const QString& text) {
  if (text.size() % 2 != 0) return false;
  for (qsizetype i = 0; i < text.size(); i += 2)
    if (!InRange(text[i], kHighLetter) || !InRange(text[i + 1], kLowLetter)) return false;
  return true;
}

std::optional<QString> HashPassword(const QString& password) {
  if (!SodiumReady()) return std::nullopt;
  const QByteArray plain = password.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str(hash, plain.constData(), static_cast<unsigned long long>(plain.size()), kOpsLimit,
                          kMemLimit) != 0)
    return std::nullopt;
  return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString& stored) {
  if (!stored.startsWith(QLatin1String("$argon2")) || stored.size() >= crypto_pwhash_STRBYTES) return false;
  if (!SodiumReady()) return false;
  // needs_rehash tells a well-formed hash string (0 or 1) from anything else (-1).
  const std::string text = stored.toStdString();
  // A hash made with other limits returns 1 and is still accepted, so changing the limits leaves
  // stored passwords usable.
  return ::crypto_pwhash_str_needs_rehash(text.c_str(), kOpsLimit, kMemLimit) >= 0;
}

bool PasswordIsSet(const Common& record) { return !record.SettingsPassword.isEmpty(); }

bool VerifySettingsPassword(const Common& record, const QString& typed) {
  const QByteArray attempt = typed.toUtf8();
  if (!PasswordIsSet(record)) return attempt.isEmpty();
  if (IsPasswordHash(record.SettingsPassword)) {
    const std::string hash = record.SettingsPassword.toStdString();
    // The salt and limits come from the hash string itself; IsPasswordHash has just initialised
    // the library.
    return ::crypto_pwhash_str_verify(hash.c_str(), attempt.constData(),
                                      static_cast<unsigned long long>(attempt.size())) == 0;
  }
  // A password from an older file, not hashed yet.
  const QByteArray stored = record.SettingsPassword.toUtf8();
  // sodium_memcmp takes one length for both buffers, so the sizes are compared before it.
  return SodiumReady() && stored.size() == attempt.size() &&
         ::sodium_memcmp(stored.constData(), attempt.constData(), static_cast<std::size_t>(stored.size())) == 0;
}

bool SetSettingsPassword(Common& record, const QString& password) {
  if (password.isEmpty()) {
    record.SettingsPassword.clear();
    return true;
  }
  // The hash is complete before the record changes: a failure keeps the old password, and
  // `password` may refer to the record's own field, as it does when SaveSettings hashes an older
  // password.
  std::optional<QString> hash = HashPassword(password);
  if (!hash) return false;
  record.SettingsPassword = *std::move(hash);
  return true;
}

}  // namespace viewer
