#pragma once
// The per-user application settings store: text values by application, section and key, kept in the
// registry under HKEY_CURRENT_USER\Software\Application Settings\<application>\<section>.
// Names compare without regard to case, as the registry's do.

#include <string>
#include <string_view>

namespace forms {

// The stored text, or defaultValue when there is none (also when the stored value is not text or the
// registry cannot be read). Empty names are error 5.
std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {});

// Stores the text. Empty names are error 5; a registry that cannot be written (a damaged file, a
// read-only folder) is error 5 with the registry's reason, and the stored settings stay as they were.
void SaveSetting(std::string_view appName, std::string_view section, std::string_view key,
                 std::string_view setting);

// Removes one key, or a whole section when key is empty. Removing what is not there is no error.
void DeleteSetting(std::string_view appName, std::string_view section, std::string_view key = {});

}  // namespace forms
