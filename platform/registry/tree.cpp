/*
 * Turns a registry tree into line-based text and back, and gives keys their copying, comparison
 * and destruction. Serialize writes a header, a section for each root and a closing line; Parse
 * walks the same lines and keeps a pointer to the key that the following value lines fill, so a
 * change to the form must be made on both sides. Work on nested keys uses explicit lists instead
 * of recursion, so deep trees cost heap and not stack. Path splitting, name checks and lookup
 * share the rule that a backslash separates key names.
 */
#include "platform/registry/tree.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

namespace registry {
namespace {

// The first form had no closing line; it is read, and the next write gives the second.
constexpr std::string_view kFirstHeader = "Rovovez registry 1";
// Parse demands the closing line only under this header; under the first one a line "end" is read
// as a value line and refused.
constexpr std::string_view kHeader = "Rovovez registry 2";
// Cannot be mistaken for content, since the lines Serialize writes for keys and values begin with
// '[', '@' or a quote.
constexpr std::string_view kClosing = "end";

// Control characters are escaped because Parse cuts the file at newlines: the bytes a, newline, b
// come out as "a\x0Ab" on one line. Bytes from 0x80 up pass unchanged, so UTF-8 stays legible.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Four characters such as \x0A and the terminator.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Key names go into the file unescaped, so a newline in one would break its key line in two.
bool HasNoControlCharacters(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// A key name as the file may hold it: without the length bound, which older versions did not
// have, so that a file they wrote stays readable.
bool IsKeyNameText(std::string_view name) {
    // A backslash would turn one name into two levels when SplitPath reads the line back.
    return !name.empty() && name.find('\\') == std::string_view::npos && HasNoControlCharacters(name);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of `line`, advancing it past the closing quote.
bool ReadQuoted(std::string_view& line, std::string& text) {
    // On failure `line` stays where it was, but `text` may hold the part read so far.
    if (line.empty() || line[0] != '"') return false;
    text.clear();
    std::size_t i = 1;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            line.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        if (i + 1 >= line.size()) return false;
        const char next = line[i + 1];
        if (next == '"' || next == '\\') {
            text += next;
            // The bound makes sure both digits lie inside the line; \x41 gives 4 * 16 + 1 = 65,
            // the letter A.
            i += 2;
        } else if (next == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 && HexDigit(line[i + 3]) >= 0) {
            text += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
            i += 4;
        } else {
            return false;
        }
    }
    return false;
}

// Picks the form from which ParseValue restores the same type and bytes. A value of type 4 whose
// size is not 4 therefore goes out as hex(4):, because the dword form would lose its length.
void SerializeValue(std::string& out, const std::string& name, const Value& value) {
    if (name.empty())
        out += '@';
    else
        AppendQuoted(out, name);
    out += '=';
    if (value.type == 1) {  // REG_SZ
        out += "sz:";
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
    } else if (value.type == 4 && value.data.size() == 4) {  // REG_DWORD
        DWORD number = 0;
        // The data is little-endian, so reading starts at the last byte: 78 56 34 12 becomes
        // dword:12345678.
        for (int i = 3; i >= 0; --i) number = number << 8 | value.data[static_cast<std::size_t>(i)];
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08X", number);
        out += text;
    } else {
        char text[24];
        std::snprintf(text, sizeof text, "hex(%u):", value.type);
        out += text;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            std::snprintf(text, sizeof text, i == 0 ? "%02X" : ",%02X", value.data[i]);
            out += text;
        }
    }
    out += '\n';
}

// Each key as a line with its full path, then its values, then its subkeys in their order.
void SerializeKey(std::string& out, const std::string& rootPath, const Key& root) {
    std::vector<std::pair<std::string, const Key*>> pending{{rootPath, &root}};
    while (!pending.empty()) {
        // Moved out before pop_back, which destroys the element; the loop below then adds to the
        // same vector.
        const auto [path, key] = std::move(pending.back());
        pending.pop_back();
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [name, value] : key->values) SerializeValue(out, name, value);
        // Pushed in reverse because the list is taken from its end: with subkeys A and B, A and
        // everything below it is written before B.
        for (auto child = key->subkeys.rbegin(); child != key->subkeys.rend(); ++child)
            pending.emplace_back(path + "\\" + child->first, &child->second);
    }
}

// Must use up the whole line. The key is touched only by the final emplace, so a malformed line
// adds nothing; Parse puts the line number before `error`.
bool ParseValue(std::string_view line, Key& key, std::string& error) {
    std::string name;
    if (!line.empty() && line[0] == '@') {
        // The name stays empty here, while a quoted empty name is refused, so the unnamed value
        // has a single spelling.
        line.remove_prefix(1);
    } else if (!ReadQuoted(line, name) || name.empty()) {
        error = "malformed value name";
        return false;
    }
    if (line.empty() || line[0] != '=') {
        error = "'=' expected after the value name";
        return false;
    }
    line.remove_prefix(1);
    Value value;
    if (line.starts_with("sz:")) {
        line.remove_prefix(3);
        std::string text;
        if (!ReadQuoted(line, text) || !line.empty()) {
            error = "malformed text value";
            return false;
        }
        value.type = 1;
        value.data.assign(text.begin(), text.end());
    } else if (line.starts_with("dword:")) {
        line.remove_prefix(6);
        DWORD number = 0;
        auto [end, status] = std::from_chars(line.data(), line.data() + line.size(), number, 16);
        // Exactly eight digits, as SerializeValue writes them: dword:1 is refused, and eight
        // hexadecimal digits cannot exceed 32 bits.
        if (status != std::errc() || end != line.data() + line.size() || line.size() != 8) {
            error = "malformed dword value";
            return false;
        }
        value.type = 4;
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<BYTE>(number >> (8 * i)));
    } else if (line.starts_with("hex(")) {
        line.remove_prefix(4);
        auto [end, status] = std::from_chars(line.data(), line.data() + line.size(), value.type, 10);
        // The tests run in this order so that neither *end nor end[1] is read beyond the line. For
        // hex(3):01,02 `end` stops at the bracket, and skipping two characters from there leaves
        // 01,02.
        if (status != std::errc() || end == line.data() + line.size() || *end != ')' ||
            end + 1 == line.data() + line.size() || end[1] != ':') {
            error = "malformed binary value";
            return false;
        }
        line.remove_prefix(static_cast<std::size_t>(end + 2 - line.data()));
        while (!line.empty()) {
            if (line.size() < 2 || HexDigit(line[0]) < 0 || HexDigit(line[1]) < 0) {
                error = "malformed binary value";
                return false;
            }
            value.data.push_back(static_cast<BYTE>(HexDigit(line[0]) * 16 + HexDigit(line[1])));
            line.remove_prefix(2);
            if (!line.empty()) {
                // A comma must be followed by another byte, so "01," is refused; no bytes at all
                // after the colon is a valid empty value.
                if (line[0] != ',' || line.size() == 1) {
                    error = "malformed binary value";
                    return false;
                }
                line.remove_prefix(1);
            }
        }
    } else {
        error = "unknown value type";
        return false;
    }
    // emplace keeps the first value, so a repeated name is reported instead of silently replacing
    // it.
    if (!key.values.emplace(name, std::move(value)).second) {
        error = "value given twice";
        return false;
    }
    return true;
}

}  // namespace

// Each pending pair is a source key and its copy, whose values are already done. The pointers rely
// on `subkeys` leaving its elements in place while more are inserted, as std::map does.
Key::Key(const Key& other) : values(other.values) {
    std::vector<std::pair<const Key*, Key*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& [name, child] : from->subkeys) {
            // The source is already sorted, so the end is the right hint and saves a search. The
            // child starts out empty and is filled here, which keeps this constructor from calling
            // itself.
            Key& copy = to->subkeys.try_emplace(to->subkeys.end(), name)->second;
            copy.values = child.values;
            if (!child.subkeys.empty()) pending.emplace_back(&child, &copy);
        }
    }
}

Key& Key::operator=(const Key& other) {
    // The copy is complete before the old content goes, so `other` may be a key below this one and
    // a failed copy changes nothing. The temporary has to reach a move assignment; otherwise this
    // line would call itself without end.
    if (this != &other) *this = Key(other);
    return *this;
}

Key::~Key() {
    // The subkeys are taken out level by level, so that every key is destroyed without subkeys.
    using Subkeys = decltype(subkeys);
    // Keys destroyed with `level` below arrive here already emptied and return at once, which is
    // what bounds the recursion.
    if (subkeys.empty()) return;
    std::vector<Subkeys> pending;
    // exchange leaves a map known to be empty, which a plain move does not promise.
    pending.push_back(std::exchange(subkeys, Subkeys{}));
    while (!pending.empty()) {
        Subkeys level = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : level)
            if (!entry.second.subkeys.empty()) pending.push_back(std::exchange(entry.second.subkeys, Subkeys{}));
    }
}

// Walks both trees in step. Names are compared exactly, so a change of letter case alone makes
// trees differ, and Transact then rewrites the file.
bool Key::operator==(const Key& other) const {
    if (values != other.values) return false;
    std::vector<std::pair<const Key*, const Key*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // With equal sizes, testing only `i` for the end also keeps `j` in range.
        if (a->subkeys.size() != b->subkeys.size()) return false;
        for (auto i = a->subkeys.begin(), j = b->subkeys.begin(); i != a->subkeys.end(); ++i, ++j) {
            if (i->first != j->first || i->second.values != j->second.values) return false;
            if (!i->second.subkeys.empty() || !j->second.subkeys.empty()) pending.emplace_back(&i->second, &j->second);
        }
    }
    return true;
}

// Names differing only in case, such as Ab and aB, are neither less than the other and so count as
// one entry in a map ordered by this. A prefix sorts first: ab before ABC. The casts matter
// because tolower is undefined for negative characters.
bool IgnoreCaseLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

const char* RootName(Root root) { return root == Root::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER"; }

// Empty pieces are dropped, so leading, doubled and trailing backslashes have no effect. An empty
// path gives no names, which FindKey takes as the root itself.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const auto slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty()) names.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// An empty name is valid and means the value written as '@'. Backslashes are allowed too, since
// value names are quoted in the file.
bool IsValidValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && HasNoControlCharacters(name);
}

bool IsValidKeyName(std::string_view name) { return name.size() <= kMaxKeyNameLength && IsKeyNameText(name); }

// Counts the names below the root, as Parse does when it subtracts one for the root's name.
bool IsValidKeyPath(const std::vector<std::string>& path) {
    if (path.size() > kMaxKeyDepth) return false;
    for (const auto& name : path)
        if (!IsValidKeyName(name)) return false;
    return true;
}

// Creates nothing: the first missing name ends the search with null. The result points into the
// tree and lasts only as long as that key does.
const Key* FindKey(const Key& root, const std::vector<std::string>& path) {
    const Key* key = &root;
    for (const auto& name : path) {
        auto found = key->subkeys.find(name);
        if (found == key->subkeys.end()) return nullptr;
        key = &found->second;
    }
    return key;
}

Key* FindKey(Key& root, const std::vector<std::string>& path) {
    // Casting const away is valid because `root` came in as non-const.
    return const_cast<Key*>(FindKey(static_cast<const Key&>(root), path));
}

std::string Serialize(const Tree& tree) {
    std::string out(kHeader);
    out += '\n';
    for (Root root : kRoots) SerializeKey(out, RootName(root), tree.Of(root));
    out += kClosing;
    out += '\n';
    return out;
}

// Clears `tree` first and on failure leaves in it whatever was read before the bad line, so a
// caller must discard it then, as Refresh does with its local tree.
bool Parse(std::string_view text, Tree& tree, std::string& problem) {
    tree = Tree{};
    if (text.empty()) {
        problem = "the file is empty";
        return false;
    }
    Key* current = nullptr;
    int number = 0;
    auto fail = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    bool headerSeen = false;
    bool closingExpected = false;
    bool closed = false;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        // Catches a cut inside a line, even under the first header, which has no closing line to
        // miss.
        if (end == std::string_view::npos) return fail("the file ends in the middle of a line");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Stands before the test for blank lines, so even an empty line after the closing one is
        // refused.
        if (closed) return fail("text after the closing line");
        if (!headerSeen) {
            if (line != kHeader && line != kFirstHeader) return fail("not a registry file (header missing)");
            closingExpected = line == kHeader;
            headerSeen = true;
            continue;
        }
        if (line.empty()) continue;
        if (closingExpected && line == kClosing) {
            closed = true;
            continue;
        }
        if (line.front() == '[') {
            // Only the last character closes the path, so a key name may itself contain ']'.
            if (line.back() != ']') return fail("malformed key line");
            const std::vector<std::string> names = SplitPath(line.substr(1, line.size() - 2));
            if (names.empty()) return fail("key without a root");
            Root root;
            if (::strcasecmp(names[0].c_str(), RootName(Root::ClassesRoot)) == 0)
                root = Root::ClassesRoot;
            else if (::strcasecmp(names[0].c_str(), RootName(Root::CurrentUser)) == 0)
                root = Root::CurrentUser;
            else
                return fail("unknown root " + names[0]);
            if (names.size() - 1 > kMaxKeyDepth)
                return fail("key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
            current = &tree.Of(root);
            for (std::size_t i = 1; i < names.size(); ++i) {
                if (!IsKeyNameText(names[i])) return fail("bad key name");
                // Creates missing parents on the way, so a key needs no line for its parent, and a
                // repeated key line goes on filling the same key.
                current = &current->subkeys[names[i]];
            }
            continue;
        }
        if (!current) return fail("value outside a key");
        std::string error;
        if (!ParseValue(line, *current, error)) return fail(error);
    }
    // Catches a cut exactly between two lines, which would otherwise pass as a smaller registry
    // and be written back with the rest lost.
    if (closingExpected && !closed) {
        problem = "the closing line is missing after line " + std::to_string(number) + " (the file was cut short)";
        return false;
    }
    return true;
}

}  // namespace registry
