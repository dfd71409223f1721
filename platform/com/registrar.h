// Registry scripts: the registration data of a component as text, embedded as the module's
// "REGISTRY" resource. One statement a line; '#' starts a comment line:
//
//   key    HKCR\Thing.Class.1 = "Thing Class"          created on register, removed on unregister
//   key    HKCR\Thing.Class.1\CLSID = "{...}"
//   keep   HKCR\CLSID                                  created when missing, never removed
//   fresh  HKCR\CLSID\{...} = "Thing Class"            removed (whole subtree) and rewritten on
//                                                      register, removed on unregister
//   value  HKCR\CLSID\{...}\InprocServer32 ThreadingModel = "Apartment"
//
// Roots: HKCR / HKEY_CLASSES_ROOT, HKCU / HKEY_CURRENT_USER. Data: "text" (REG_SZ; \" is a quote,
// \\ a backslash) or dword:<decimal or 0x hex>. A key path or value name with spaces is quoted.
// %NAME% is replaced from the caller's table (%MODULE% = the module's path), %% is a literal %.
// Unregistering removes every `key` and `fresh` key (with what lies below it) and the named
// values of `value` lines whose key stays; `keep` keys and keys not named stay.
// The whole script is checked before anything is written: a malformed one changes nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"

namespace com {

// E_INVALIDARG for a malformed script (first fault in *error: "line 3: ..."), REGDB_E_WRITEREGDB
// when the registry refused a write, S_OK otherwise.
HRESULT RunRegistryScript(std::string_view script, bool registering,
                          const std::map<std::string, std::string>& replacements, std::string* error = nullptr);

// Runs the module's REGISTRY resource `resourceId` with %MODULE% = the module's path.
// TYPE_E_CANTLOADLIBRARY (resource missing) or RunRegistryScript's results.
HRESULT RunModuleRegistryScript(HMODULE module, UINT resourceId, bool registering, std::string* error = nullptr);

}  // namespace com
