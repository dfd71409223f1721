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

// Copying, comparing and destroying a key walk its tree with a list of their own rather than by
// recursion, so that no tree, however deep, can exhaust the stack.
struct Key {
    std::map<std::string, Key, IgnoreCaseLess> subkeys;   // names keep the case they were made with
    std::map<std::string, Value, IgnoreCaseLess> values;  // "" is the default value

    Key() = default;
    Key(const Key& other);
    Key(Key&&) noexcept = default;
    Key& operator=(const Key& other);
    Key& operator=(Key&&) noexcept = default;
    ~Key();
    bool operator==(const Key& other) const;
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

// The platform's own bounds (in bytes and levels below a root); they keep every key line of the
// file and every walk of the tree short.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// Splits "A\B\C" into its names; empty names (doubled, leading or trailing '\') are skipped.
std::vector<std::string> SplitPath(std::string_view path);
// Whether a key or value name can be stored (no control characters, not too long; keys also
// not empty and no '\'), and a key path below a root (valid names, not too deep).
bool IsValidKeyName(std::string_view name);
bool IsValidValueName(std::string_view name);
bool IsValidKeyPath(const std::vector<std::string>& path);

const Key* FindKey(const Key& root, const std::vector<std::string>& path);
Key* FindKey(Key& root, const std::vector<std::string>& path);

// The text form: a header line, the keys with their values, and a closing line, so that a file
// cut anywhere is told from a whole one. Files of the first form, which has no closing line,
// are still read.
std::string Serialize(const Tree& tree);
// false when the text is not a whole registry file; *problem says where ("line 7: ...").
bool Parse(std::string_view text, Tree& tree, std::string& problem);

}  // namespace registry
