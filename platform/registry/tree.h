// The registry's content in memory and its text form (internal to the registry stand-in).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace registry {

struct IgnoreCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct Value {
    DWORD type = 0;
    std::vector<BYTE> data;  // REG_SZ: the text without its NUL
    bool operator==(const Value&) const = default;
};

struct Key {
    std::map<std::string, Key, IgnoreCaseLess> subkeys;   // names keep the case they were made with
    std::map<std::string, Value, IgnoreCaseLess> values;  // "" is the default value
    bool operator==(const Key&) const = default;
};

enum class Root { ClassesRoot, CurrentUser };
inline constexpr Root kRoots[] = {Root::ClassesRoot, Root::CurrentUser};
const char* RootName(Root root);

struct Tree {
    Key classesRoot;
    Key currentUser;
    Key& Of(Root root) { return root == Root::ClassesRoot ? classesRoot : currentUser; }
    const Key& Of(Root root) const { return root == Root::ClassesRoot ? classesRoot : currentUser; }
    bool operator==(const Tree&) const = default;
};

// Splits "A\B\C" into its names; empty names (doubled, leading or trailing '\') are skipped.
std::vector<std::string> SplitPath(std::string_view path);
// Whether a key or value name can be stored (no control characters; keys also no '\').
bool IsValidKeyName(std::string_view name);
bool IsValidValueName(std::string_view name);

const Key* FindKey(const Key& root, const std::vector<std::string>& path);
Key* FindKey(Key& root, const std::vector<std::string>& path);

std::string Serialize(const Tree& tree);
// false when the text is not a registry file; *problem says where ("line 7: ...").
bool Parse(std::string_view text, Tree& tree, std::string& problem);

}  // namespace registry
