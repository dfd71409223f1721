/*
 * Keeps text settings in the registry, one key path per application and section, one named value
 * per setting. Each entry point first builds that path through SectionPath, which rejects empty
 * names before the registry is touched. A failed write or delete is raised as a RuntimeError
 * carrying the registry's own reason, while a failed read yields the caller's default.
 */
#include "platform/forms/services/settings.h"

#include "platform/forms/errors.h"
#include "platform/registry/registry.h"

namespace forms {
namespace {

constexpr std::string_view kSettingsRoot = "Software\\Application Settings\\";

void RequireName(std::string_view name) {
  if (name.empty()) RaiseInvalidProcedureCall();
}

// "Mail" and "Window" give "Software\Application Settings\Mail\Window", relative to
// HKEY_CURRENT_USER.
std::string SectionPath(std::string_view appName, std::string_view section) {
  RequireName(appName);
  RequireName(section);
  std::string path(kSettingsRoot);
  path.append(appName).append("\\").append(section);
  return path;
}

[[noreturn]] void RaiseStoreFailure(std::string_view what) {
  throw RuntimeError(kInvalidProcedureCall,
                     std::string(what) + " in " + RegistryFilePath() + ": " + RegistryLastProblem());
}

}  // namespace

std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  const std::string path = SectionPath(appName, section);
  RequireName(key);
  std::optional<std::string> stored = RegistryGetString(HKEY_CURRENT_USER, path, key);
  return stored ? std::move(*stored) : std::string(defaultValue);
}

void SaveSetting(std::string_view appName, std::string_view section, std::string_view key,
                 std::string_view setting) {
  const std::string path = SectionPath(appName, section);
  RequireName(key);
  if (RegistrySetString(HKEY_CURRENT_USER, path, key, setting) != ERROR_SUCCESS) {
    RaiseStoreFailure("Cannot save the setting \"" + std::string(key) + "\"");
  }
}

void DeleteSetting(std::string_view appName, std::string_view section, std::string_view key) {
  const std::string path = SectionPath(appName, section);
  HKEY sectionKey = nullptr;
  const LONG opened = RegOpenKeyA(HKEY_CURRENT_USER, path.c_str(), &sectionKey);
  // A missing section ends the call here, whether one key or the whole section was to go.
  if (opened == ERROR_FILE_NOT_FOUND) return;
  if (opened != ERROR_SUCCESS) RaiseStoreFailure("Cannot delete the setting");
  LONG result = ERROR_SUCCESS;
  if (key.empty()) {
    // The tree is deleted by path, so the handle is no longer needed and is closed first.
    RegCloseKey(sectionKey);
    result = RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  } else {
    result = RegDeleteValueA(sectionKey, std::string(key).c_str());
    RegCloseKey(sectionKey);
  }
  // The value can be absent from an existing section; that too counts as deleted.
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
    RaiseStoreFailure("Cannot delete the setting");
}

}  // namespace forms
