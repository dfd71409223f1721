// The registry: a hierarchical store of keys and values per user, with the roots
// HKEY_CLASSES_ROOT (component registration) and HKEY_CURRENT_USER (settings).
//
// It lives in one text file: $ROVOVEZ_REGISTRY_FILE when set, else
// $XDG_CONFIG_HOME/rovovez/registry.txt ($XDG_CONFIG_HOME defaults to ~/.config). Every write
// replaces the file atomically (temporary file, then rename) under an advisory lock on a
// companion ".lock" file, after re-reading the file if another process changed it, so writers in
// several processes neither corrupt it nor lose each other's changes; a writer that cannot get
// the lock within 5 seconds gives up. A damaged file, including one cut short or emptied, is
// never overwritten: every call answers ERROR_REGISTRY_CORRUPT and RegistryLastProblem() says
// why. A registry whose file or folders another user owns or could write is not used, and with
// neither XDG_CONFIG_HOME nor HOME set there is no registry: calls answer ERROR_REGISTRY_IO_FAILED.
//
// Key paths use '\' between names; names compare without regard to ASCII case. A key name has
// at most 255 bytes, a value name at most 16383, and a key lies at most 512 levels below its
// root: longer names and deeper keys are refused with ERROR_INVALID_PARAMETER. Handles stand for
// a key path: a handle whose key was deleted answers ERROR_KEY_DELETED.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

typedef struct RegistryKey* HKEY;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Creates the key and the keys above it when missing, and opens it.
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Opens an existing key (ERROR_FILE_NOT_FOUND when it does not exist). NULL or "" opens key again.
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);  // the roots need no closing; closing them is harmless

// name NULL or "" is the key's default value. REG_SZ data are the text and its NUL (size counts
// the NUL; a missing NUL is added); REG_DWORD data are 4 bytes; REG_BINARY any bytes.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// type, data and size may each be NULL. With data, *size is the buffer size on entry and the
// value's size on return; a buffer too small gives ERROR_MORE_DATA (nothing copied).
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes a key and everything below it. subKey NULL or "" empties key itself (it stays).
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
// The index-th subkey's name (in ASCII-case-insensitive order); ERROR_NO_MORE_ITEMS past the end,
// ERROR_MORE_DATA when it does not fit (size counts the NUL).
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// The index-th value's name (same order), type and data; the arguments as in RegQueryValueExA.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize);

// Conveniences for C++ callers. path is below root; name "" is the default value.
std::optional<std::string> RegistryGetString(HKEY root, std::string_view path, std::string_view name);
std::optional<DWORD> RegistryGetDword(HKEY root, std::string_view path, std::string_view name);
LONG RegistrySetString(HKEY root, std::string_view path, std::string_view name, std::string_view value);
LONG RegistrySetDword(HKEY root, std::string_view path, std::string_view name, DWORD value);
bool RegistryKeyExists(HKEY root, std::string_view path);

// Runs `steps` (registry calls on this thread) as one change of the file: they see each other's
// effects, and reach the file together when `steps` returns ERROR_SUCCESS, or not at all (its
// failure is the result). Other threads and processes wait until it is done. Used by component
// registration, so that a failed registration leaves nothing half written.
LONG RegistryTransact(const std::function<LONG()>& steps);

// The file the registry lives in, for messages ("" when there is no place for one).
std::string RegistryFilePath();
// Why the last call of this thread failed with ERROR_REGISTRY_CORRUPT or ERROR_REGISTRY_IO_FAILED
// (file, line and fault), empty after a success.
std::string RegistryLastProblem();
