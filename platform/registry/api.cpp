// The registry calls on top of the shared store. A handle names a root and a key path; the key
// is looked up again by each call, so a handle stays harmless when another process deletes it.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>

#include "platform/registry/registry.h"
#include "platform/registry/store.h"

using registry::Key;
using registry::Root;
using registry::Tree;
using registry::Value;

// What an open handle points to: a location by name, not a pointer into the tree. The two root
// handles are fixed numbers cast to this pointer type and must never be dereferenced.
struct RegistryKey {
    Root root;
    std::vector<std::string> path;
};

namespace {

// Handles given out and not yet closed, guarded by lock. Membership is tested by pointer value, so
// a value outside the set is refused without being read through.
struct OpenKeys {
    std::mutex lock;
    std::set<const RegistryKey*> keys;
};

OpenKeys& TheOpenKeys() {
    // Allocated once and never freed, so registry calls made while static objects are destroyed at
    // exit still find a live mutex and set.
    static OpenKeys* open = new OpenKeys;
    return *open;
}

// The root and path a handle stands for; false for a handle that is neither a root nor open.
bool Resolve(HKEY key, RegistryKey& out) {
    if (key == HKEY_CLASSES_ROOT) {
        out = {Root::ClassesRoot, {}};
        return true;
    }
    if (key == HKEY_CURRENT_USER) {
        out = {Root::CurrentUser, {}};
        return true;
    }
    OpenKeys& open = TheOpenKeys();
    std::lock_guard guard(open.lock);
    if (!open.keys.count(key)) return false;
    // Copied while the lock is held, so that RegCloseKey on another thread cannot delete the
    // object during the copy.
    out = *key;
    return true;
}

// Resolves key and appends the names in subKey; a null subKey leaves the handle's own path.
// Nothing is looked up in the tree, so true does not mean that the key exists.
bool Below(HKEY key, LPCSTR subKey, RegistryKey& out) {
    if (!Resolve(key, out)) return false;
    if (subKey)
        for (auto& name : registry::SplitPath(subKey)) out.path.push_back(std::move(name));
    return true;
}

// The caller owns the returned handle until RegCloseKey. Each call makes a separate object, so two
// handles to the same key are closed independently.
HKEY NewHandle(RegistryKey key) {
    auto* handle = new RegistryKey(std::move(key));
    OpenKeys& open = TheOpenKeys();
    std::lock_guard guard(open.lock);
    open.keys.insert(handle);
    return handle;
}

// Null means that no key lies at that path. Callers use the pointer only inside the Read or Write
// callback that supplied the tree.
const Key* Find(const Tree& tree, const RegistryKey& key) { return registry::FindKey(tree.Of(key.root), key.path); }
Key* Find(Tree& tree, const RegistryKey& key) { return registry::FindKey(tree.Of(key.root), key.path); }

// NULL becomes the empty name, under which a key's default value is stored, so both spellings
// reach the same entry.
std::string NameOf(LPCSTR name) { return name ? name : ""; }

// Copies bytes to a caller's buffer with the size protocol of the query calls.
LONG CopyOut(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size) {
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // A buffer without a size has no known bound and is refused; with both null the caller wants
    // only the status or the type.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD capacity = *size;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    // The size has already been replaced by the needed one, so the caller can retry: a 6-byte
    // value with a 4-byte buffer sets *size to 6 and copies nothing.
    if (capacity < needed) return ERROR_MORE_DATA;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed) std::memcpy(data, bytes.data(), needed);
    return ERROR_SUCCESS;
}

// What a caller reads: a text value with its terminating NUL.
std::vector<BYTE> External(const Value& value) {
    std::vector<BYTE> bytes = value.data;
    // Text is stored without its NUL, so "abc" takes 3 bytes in the store and is reported as 4.
    if (value.type == REG_SZ) bytes.push_back(0);
    return bytes;
}

}  // namespace

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    RegistryKey target;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!Below(key, subKey, target)) return ERROR_INVALID_HANDLE;
    if (!registry::IsValidKeyPath(target.path)) return ERROR_INVALID_PARAMETER;
    // The handle's own path, without subKey. The write checks that this key still exists;
    // otherwise the loop below would recreate a deleted key through an old handle.
    RegistryKey parent;
    Resolve(key, parent);
    const LONG status = registry::Write([&](Tree& tree) {
        if (!Find(tree, parent)) return ERROR_KEY_DELETED;
        Key* current = &tree.Of(target.root);
        // Indexing adds an empty key where a name is missing and steps into the existing one
        // otherwise, so creating a key twice leaves its contents alone.
        for (const auto& name : target.path) current = &current->subkeys[name];
        return ERROR_SUCCESS;
    });
    // The handle is made only after the write succeeded, so on failure *result stays null and
    // there is nothing to close.
    if (status == ERROR_SUCCESS) *result = NewHandle(std::move(target));
    return status;
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    RegistryKey target;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!Below(key, subKey, target)) return ERROR_INVALID_HANDLE;
    const LONG status =
        registry::Read([&](const Tree& tree) { return Find(tree, target) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
    if (status == ERROR_SUCCESS) *result = NewHandle(std::move(target));
    return status;
}

LONG RegCloseKey(HKEY key) {
    // The roots are never in the open set and were not allocated, so they must return before the
    // erase and delete.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    OpenKeys& open = TheOpenKeys();
    std::lock_guard guard(open.lock);
    // Erasing first proves that the handle is open; a second close finds nothing and returns
    // before the delete.
    if (!open.keys.erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    RegistryKey target;
    if (!Resolve(key, target)) return ERROR_INVALID_HANDLE;
    if (!registry::IsValidValueName(NameOf(name)) || (!data && size > 0)) return ERROR_INVALID_PARAMETER;
    // Null data gets here only with size 0, which makes an empty range.
    Value value{type, std::vector<BYTE>(data, data + size)};
    if (type == REG_SZ) {
        // The text ends at its first NUL, whether or not the caller counted one.
        const auto nul = std::find(value.data.begin(), value.data.end(), BYTE{0});
        // Without a NUL the search returns end() and nothing is erased. The bytes 'a', 'b', 0, 'c'
        // are stored as "ab".
        value.data.erase(nul, value.data.end());
    } else if (type == REG_DWORD && size != sizeof(DWORD)) {
        return ERROR_INVALID_PARAMETER;
    }
    return registry::Write([&](Tree& tree) {
        Key* found = Find(tree, target);
        // The key is not created here, unlike in SetValue: a handle to a deleted key must report
        // that.
        if (!found) return ERROR_KEY_DELETED;
        found->values[NameOf(name)] = value;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    RegistryKey target;
    if (!Resolve(key, target)) return ERROR_INVALID_HANDLE;
    return registry::Read([&](const Tree& tree) {
        const Key* found = Find(tree, target);
        if (!found) return ERROR_KEY_DELETED;
        auto value = found->values.find(NameOf(name));
        if (value == found->values.end()) return ERROR_FILE_NOT_FOUND;
        // Set before CopyOut checks the buffer, so the type is valid even when the result is
        // ERROR_MORE_DATA.
        if (type) *type = value->second.type;
        return CopyOut(External(value->second), data, size);
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    RegistryKey target;
    if (!Resolve(key, target)) return ERROR_INVALID_HANDLE;
    return registry::Write([&](Tree& tree) {
        Key* found = Find(tree, target);
        if (!found) return ERROR_KEY_DELETED;
        return found->values.erase(NameOf(name)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {
// Serves both delete calls; withSubkeys tells whether a key that has children may go. A key is
// removed from its parent's map, so the path is split into a holder and a last name: for "a\b\c"
// the holder is "a\b" and the last name is "c".
LONG DeleteKey(HKEY key, LPCSTR subKey, bool withSubkeys) {
    RegistryKey parent;
    if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names = registry::SplitPath(subKey ? subKey : "");
    if (names.empty()) {
        if (!withSubkeys) return ERROR_INVALID_PARAMETER;  // a key cannot delete itself
        // Assigning an empty Key drops values and subkeys but keeps the entry itself, so this also
        // works on a root, which has no parent to be erased from.
        return registry::Write([&](Tree& tree) {
            Key* found = Find(tree, parent);
            if (!found) return ERROR_KEY_DELETED;
            *found = Key{};
            return ERROR_SUCCESS;
        });
    }
    const std::string last = names.back();
    names.pop_back();
    RegistryKey holder = parent;
    holder.path.insert(holder.path.end(), names.begin(), names.end());
    return registry::Write([&](Tree& tree) {
        // Checked apart from the holder so that a deleted handle key answers ERROR_KEY_DELETED,
        // while a missing name below it answers ERROR_FILE_NOT_FOUND.
        if (!Find(tree, parent)) return ERROR_KEY_DELETED;
        Key* found = Find(tree, holder);
        if (!found) return ERROR_FILE_NOT_FOUND;
        auto child = found->subkeys.find(last);
        if (child == found->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        if (!withSubkeys && !child->second.subkeys.empty()) return ERROR_ACCESS_DENIED;
        found->subkeys.erase(child);
        return ERROR_SUCCESS;
    });
}
}  // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, false); }
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, true); }

// The index is a position in the tree as it stands at this call. After a deletion the later
// subkeys move down by one, so a loop that deletes each key it finds has to keep asking for index
// 0.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    RegistryKey target;
    if (!Resolve(key, target)) return ERROR_INVALID_HANDLE;
    if (!name) return ERROR_INVALID_PARAMETER;
    return registry::Read([&](const Tree& tree) {
        const Key* found = Find(tree, target);
        if (!found) return ERROR_KEY_DELETED;
        if (index >= found->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& text = std::next(found->subkeys.begin(), index)->first;
        // The NUL needs room too: "abc" fits only when nameSize is at least 4.
        if (text.size() + 1 > nameSize) return ERROR_MORE_DATA;
        std::memcpy(name, text.c_str(), text.size() + 1);
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
    RegistryKey target;
    if (!Resolve(key, target)) return ERROR_INVALID_HANDLE;
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    return registry::Read([&](const Tree& tree) {
        const Key* found = Find(tree, target);
        if (!found) return ERROR_KEY_DELETED;
        if (index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
        const auto& [text, value] = *std::next(found->values.begin(), index);
        // On entry *nameSize counts the NUL, on return it does not: "abc" needs 4 and gives back
        // 3. A name that does not fit returns before any output is written.
        if (text.size() + 1 > *nameSize) return ERROR_MORE_DATA;
        std::memcpy(name, text.c_str(), text.size() + 1);
        *nameSize = static_cast<DWORD>(text.size());
        if (type) *type = value.type;
        // The name and type are already written by now, so they are valid even if the data buffer
        // proves too small.
        return CopyOut(External(value), data, dataSize);
    });
}

namespace {
// Returns a copy, because the entry in the tree may be used only during the read. A bad handle, a
// missing key and a missing value all give nullopt.
std::optional<Value> GetValue(HKEY root, std::string_view path, std::string_view name) {
    RegistryKey target;
    // A string_view need not end in a NUL, so a temporary string supplies one; it lives until
    // Below has returned.
    if (!Below(root, std::string(path).c_str(), target)) return std::nullopt;
    std::optional<Value> result;
    registry::Read([&](const Tree& tree) {
        if (const Key* found = Find(tree, target)) {
            auto value = found->values.find(name);
            if (value != found->values.end()) result = value->second;
        }
        return ERROR_SUCCESS;
    });
    return result;
}

// Creates the key when missing and sets the value in one write, so that a refused value leaves
// no key behind.
LONG SetValue(HKEY root, std::string_view path, std::string_view name, Value value) {
    RegistryKey target;
    if (!Below(root, std::string(path).c_str(), target)) return ERROR_INVALID_HANDLE;
    // Both names are checked before the write, because the indexing there would create whatever it
    // is given.
    if (!registry::IsValidValueName(name) || !registry::IsValidKeyPath(target.path)) return ERROR_INVALID_PARAMETER;
    return registry::Write([&](Tree& tree) {
        Key* key = &tree.Of(target.root);
        for (const auto& keyName : target.path) key = &key->subkeys[keyName];
        key->values[std::string(name)] = value;
        return ERROR_SUCCESS;
    });
}
}  // namespace

std::optional<std::string> RegistryGetString(HKEY root, std::string_view path, std::string_view name) {
    auto value = GetValue(root, path, name);
    // Types are not converted: a number stored under this name gives nullopt, not its text.
    if (!value || value->type != REG_SZ) return std::nullopt;
    return std::string(value->data.begin(), value->data.end());
}

std::optional<DWORD> RegistryGetDword(HKEY root, std::string_view path, std::string_view name) {
    auto value = GetValue(root, path, name);
    // The size is checked as well as the type, since copying 4 bytes out of a shorter vector would
    // read past its end.
    if (!value || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
    DWORD number;
    std::memcpy(&number, value->data.data(), 4);
    return number;
}

LONG RegistrySetString(HKEY root, std::string_view path, std::string_view name, std::string_view value) {
    // RegSetValueExA cuts text at its first NUL; here such text is refused, so a value is never
    // shortened unnoticed.
    if (value.find('\0') != std::string_view::npos) return ERROR_INVALID_PARAMETER;
    return SetValue(root, path, name, Value{REG_SZ, std::vector<BYTE>(value.begin(), value.end())});
}

LONG RegistrySetDword(HKEY root, std::string_view path, std::string_view name, DWORD value) {
    std::vector<BYTE> bytes(sizeof value);
    // The bytes keep the processor's own order, which RegistryGetDword copies back unchanged; on a
    // little-endian machine 258 is stored as 02 01 00 00.
    std::memcpy(bytes.data(), &value, sizeof value);
    return SetValue(root, path, name, Value{REG_DWORD, std::move(bytes)});
}

bool RegistryKeyExists(HKEY root, std::string_view path) {
    RegistryKey target;
    if (!Below(root, std::string(path).c_str(), target)) return false;
    // Only success counts as existing, so a registry that cannot be read also gives false.
    return registry::Read([&](const Tree& tree) {
               return Find(tree, target) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
           }) == ERROR_SUCCESS;
}

LONG RegistryTransact(const std::function<LONG()>& steps) { return registry::Transact(steps); }

std::string RegistryFilePath() { return registry::FilePath(); }
std::string RegistryLastProblem() { return registry::LastProblem(); }
