#pragma once
// The settings password. The settings file keeps it as a salted Argon2id hash string, so the file
// gives the password away to nobody who reads it; the password prompt checks what is typed against
// the hash. Files of older versions hold the password scrambled by ScramblePassword; such a value is
// read back as the password itself and hashed when the settings are next saved.

#include <QString>
#include <optional>

#include "viewer/state/common.h"

namespace viewer {

// The reversible transform of older settings files, keyed by kPasswordScrambleKey: each byte of the
// text's UTF-8 form becomes two letters, the first from "F" to "U", the second from "I" to "X".
QString ScramblePassword(const QString& text);
// The inverse, taking the letters in pairs (an odd last letter is ignored).
QString UnscramblePassword(const QString& text);
// Whether a text is a scrambled password as ScramblePassword writes it: of even length, in pairs of
// a letter "F".."U" and a letter "I".."X".
bool IsScrambledPassword(const QString& text);

// A salted Argon2id hash string of the password (libsodium's crypto_pwhash_str, at the interactive
// limits, so a check takes a fraction of a second). Nothing when the library cannot have the memory.
std::optional<QString> HashPassword(const QString& password);
// Whether a stored value is a hash string that HashPassword's library can check.
bool IsPasswordHash(const QString& stored);

// Whether the record holds a password (a hash, or a password from an older file not yet hashed).
bool PasswordIsSet(const Common& record);
// Whether `typed` is the record's password. With no password set, only the empty text is.
bool VerifySettingsPassword(const Common& record, const QString& typed);
// Replaces the record's password by the hash of `password`; the empty text removes the password.
// False (and the record unchanged) when the password cannot be hashed.
[[nodiscard]] bool SetSettingsPassword(Common& record, const QString& password);

}  // namespace viewer
