/*
 * Turns a line-based registry script into registry changes in three stages: parsing, a consistency
 * check and one registry transaction. Each line is split into tokens, has its variables replaced
 * and becomes a Statement, and the whole list exists before the first write. Registering walks
 * that list from top to bottom, unregistering from bottom to top. A second entry point takes the
 * script from a module's resources and hands it to the first. The helpers report failure as a bool
 * or a LONG, which the entry point turns into an HRESULT and a message.
 */
#include "platform/com/registrar.h"

#include <strings.h>

#include <charconv>
#include <optional>
#include <vector>

#include "platform/com/tokens.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace com {
namespace {

// The verb decides whether Register clears the key first (Fresh) and what Unregister may delete
// (see Removable).
enum class Verb { Key, Keep, Fresh, Value };

// `type` tells which field counts: `text` for REG_SZ, `number` for REG_DWORD.
struct Data {
    DWORD type = REG_SZ;
    std::string text;
    DWORD number = 0;
};

struct Statement {
    // Counted from 1 over all lines, blank ones and comments included, so messages match the
    // script text.
    int line;
    Verb verb;
    HKEY root;
    std::string path;                // below the root
    std::vector<std::string> names;  // the path's key names, for containment checks
    std::string valueName;           // Value: the value's name ("" is the default value)
    // Without data the key is created but no value is written, which differs from data holding an
    // empty string.
    std::optional<Data> data;
};

// Replaces %NAME% from the table and %% with %; an unknown name is an error.
bool Substitute(const std::string& in, const std::map<std::string, std::string>& replacements, std::string& out,
                std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const std::size_t close = in.find('%', i + 1);
        if (close == std::string::npos) {
            error = "a % without its closing %";
            return false;
        }
        // With X mapped to 1, "a%X%b" becomes "a1b". For "%%" the closing sign follows at once, so
        // the name is empty and one % is written.
        const std::string name = in.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            auto found = replacements.find(name);
            if (found == replacements.end()) {
                error = "unknown variable %" + name + "%";
                return false;
            }
            out += found->second;  // replaced text is never scanned again
        }
        i = close;
    }
    return true;
}

bool ParseRoot(const std::string& name, HKEY& root) {
    if (::strcasecmp(name.c_str(), "HKCR") == 0 || ::strcasecmp(name.c_str(), "HKEY_CLASSES_ROOT") == 0) {
        root = HKEY_CLASSES_ROOT;
        return true;
    }
    if (::strcasecmp(name.c_str(), "HKCU") == 0 || ::strcasecmp(name.c_str(), "HKEY_CURRENT_USER") == 0) {
        root = HKEY_CURRENT_USER;
        return true;
    }
    return false;
}

// Splits "HKCR\CLSID\X" into the root and the names CLSID and X, and keeps "CLSID\X" as the path
// for the registry calls.
bool ParsePath(const std::string& text, Statement& statement, std::string& error) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('\\', start);
        names.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (names.size() < 2 || !ParseRoot(names[0], statement.root)) {
        error = "a key path is a root (HKCR or HKCU) and at least one key below it";
        return false;
    }
    names.erase(names.begin());
    // A leading, doubled or trailing backslash shows up here as an empty name. Refusing it also
    // keeps `path` from being empty, so a tree deletion cannot be aimed at the root itself.
    for (const auto& name : names) {
        if (name.empty()) {
            error = "empty key name in " + text;
            return false;
        }
    }
    statement.names = names;
    statement.path = text.substr(text.find('\\') + 1);
    return true;
}

bool ParseData(const text::Token& token, Data& data, std::string& error) {
    // Quoting settles the type: "dword:5" in quotes is stored as that text, not as a number.
    if (token.quoted) {
        data.type = REG_SZ;
        data.text = token.text;
        return true;
    }
    if (token.text.rfind("dword:", 0) == 0) {
        std::string_view digits = std::string_view(token.text).substr(6);
        int base = 10;
        if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
            digits.remove_prefix(2);
            base = 16;
        }
        // The digits must be used up to the end and fit a DWORD, so "dword:12x" and "dword:-1" are
        // refused. "dword:0x10" has its prefix removed above and is read in base 16, giving 16.
        auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), data.number, base);
        if (!digits.empty() && status == std::errc() && end == digits.data() + digits.size()) {
            data.type = REG_DWORD;
            return true;
        }
    }
    error = "data must be \"text\" or dword:<number>";
    return false;
}

bool ParseLine(const std::string& line, int number, const std::map<std::string, std::string>& replacements,
               std::vector<Statement>& statements, std::string& error) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return true;  // blank or a comment
    std::vector<text::Token> tokens;
    if (!text::Tokenize(line, tokens, error)) return false;
    // Variables are replaced after the split, so a module path with blanks or quotes in it stays
    // one token. Backslashes that a replacement brings into a key path do count as separators,
    // because ParsePath runs later.
    for (auto& token : tokens) {
        std::string replaced;
        if (!Substitute(token.text, replacements, replaced, error)) return false;
        token.text = std::move(replaced);
    }
    Statement statement{number, Verb::Key, nullptr, {}, {}, {}, {}};
    // There is at least one token here, since lines without a visible character returned above.
    const std::string& verb = tokens[0].text;
    if (verb == "key")
        statement.verb = Verb::Key;
    else if (verb == "keep")
        statement.verb = Verb::Keep;
    else if (verb == "fresh")
        statement.verb = Verb::Fresh;
    else if (verb == "value")
        statement.verb = Verb::Value;
    else {
        error = "unknown statement '" + verb + "' (key, keep, fresh or value)";
        return false;
    }
    if (tokens.size() < 2 || !ParsePath(tokens[1].text, statement, error)) {
        // ParsePath sets its own message, so `error` is still empty only when the path token was
        // absent.
        if (error.empty()) error = "a key path is missing";
        return false;
    }
    std::size_t next = 2;
    if (statement.verb == Verb::Value) {
        // Blanks around = are optional, but the count is exact: verb, path, name, = and data make
        // five tokens. A quoted "=" is ordinary text and does not serve as the separator.
        if (tokens.size() != 5 || tokens[3].text != "=" || tokens[3].quoted) {
            error = "value <key path> <name> = <data>";
            return false;
        }
        // Only a bare @ stands for the default value; a quoted "@" is a value really named @.
        statement.valueName = tokens[2].quoted || tokens[2].text != "@" ? tokens[2].text : "";
        next = 3;
    }
    // `next` is where the = must stand: index 2 for key lines, 3 for value lines. A value line has
    // passed the count above, so this block always runs for it.
    if (next < tokens.size()) {
        if (tokens[next].text != "=" || tokens[next].quoted || next + 2 != tokens.size()) {
            error = "'= <data>' expected after the key path";
            return false;
        }
        Data data;
        if (!ParseData(tokens[next + 1], data, error)) return false;
        statement.data = data;
    }
    statements.push_back(std::move(statement));
    return true;
}

// Compares name by name and not by string prefix, so CLSID\A lies below CLSID but CLSIDX does not.
// Case is ignored, as the registry ignores it in key names.
bool IsBelowOrSame(const Statement& inner, const Statement& outer) {
    if (inner.root != outer.root || inner.names.size() < outer.names.size()) return false;
    for (std::size_t i = 0; i < outer.names.size(); ++i)
        if (::strcasecmp(inner.names[i].c_str(), outer.names[i].c_str()) != 0) return false;
    return true;
}

// True for the verbs whose whole subtree goes on unregistering. CheckConsistent and Unregister
// both rely on it, so a new verb has to be placed here.
bool Removable(const Statement& s) { return s.verb == Verb::Key || s.verb == Verb::Fresh; }

// Unregistering removes whole subtrees, so a kept key cannot lie inside a removed one.
bool CheckConsistent(const std::vector<Statement>& statements, std::string& error) {
    // Compares each kept key with each removable one. The reverse nesting is fine: `keep
    // HKCR\CLSID` above `key HKCR\CLSID\A` passes, while keeping and removing the same key fails.
    for (const auto& kept : statements) {
        if (kept.verb != Verb::Keep) continue;
        for (const auto& removed : statements) {
            if (Removable(removed) && IsBelowOrSame(kept, removed)) {
                error = "line " + std::to_string(kept.line) + ": a kept key lies inside the key of line " +
                        std::to_string(removed.line) + ", which is removed";
                return false;
            }
        }
    }
    return true;
}

LONG SetData(HKEY key, const std::string& name, const Data& data) {
    if (data.type == REG_DWORD)
        return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data.number),
                              sizeof(DWORD));
    // The size passed for a string includes its terminating zero, hence the + 1.
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.text.c_str()),
                          static_cast<DWORD>(data.text.size() + 1));
}

LONG Register(const Statement& s) {
    // Clearing the tree first drops values and subkeys left by an earlier registration; a tree
    // that is absent is no error. Since statements run in order, a `fresh` line also wipes
    // whatever earlier lines wrote below its key.
    if (s.verb == Verb::Fresh) {
        const LONG status = RegDeleteTreeA(s.root, s.path.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    HKEY key = nullptr;
    // Opens the key when it exists already, so registering twice works. From here on the handle is
    // closed on both outcomes of the write.
    LONG status = RegCreateKeyA(s.root, s.path.c_str(), &key);
    if (status != ERROR_SUCCESS) return status;
    if (s.data) status = SetData(key, s.verb == Verb::Value ? s.valueName : std::string(), *s.data);
    RegCloseKey(key);
    return status;
}

// Anything already gone counts as success, so unregistering can be repeated.
LONG Unregister(const Statement& s, const std::vector<Statement>& all) {
    if (s.verb == Verb::Keep) return ERROR_SUCCESS;
    if (Removable(s)) {
        const LONG status = RegDeleteTreeA(s.root, s.path.c_str());
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    // With `key HKCR\A` in the script, a value line for HKCR\A\B needs no work of its own, because
    // deleting the tree A takes it along.
    for (const auto& other : all)
        if (Removable(other) && IsBelowOrSame(s, other)) return ERROR_SUCCESS;  // goes with its key
    HKEY key = nullptr;
    if (RegOpenKeyA(s.root, s.path.c_str(), &key) != ERROR_SUCCESS) return ERROR_SUCCESS;
    LONG status = RegDeleteValueA(key, s.valueName.c_str());
    RegCloseKey(key);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

HRESULT RunRegistryScript(std::string_view script, bool registering,
                          const std::map<std::string, std::string>& replacements, std::string* error) {
    std::vector<Statement> statements;
    std::string problem;
    int number = 0;
    // Cuts off one line per round; a last line without a newline is still processed.
    while (!script.empty()) {
        ++number;
        const std::size_t end = script.find('\n');
        const std::string line(script.substr(0, end));
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (!ParseLine(line, number, replacements, statements, problem)) {
            if (error) *error = "line " + std::to_string(number) + ": " + problem;
            return E_INVALIDARG;
        }
    }
    if (!CheckConsistent(statements, problem)) {
        if (error) *error = problem;
        return E_INVALIDARG;
    }
    // One registry change for the whole script: a registration that fails part-way writes nothing.
    std::string failure;
    HRESULT result = S_OK;
    // The status returned from the lambda is the verdict on the whole transaction. Registering
    // returns the first failed write, which abandons the rest.
    const LONG status = RegistryTransact([&] {
        if (registering) {
            for (const auto& statement : statements) {
                const LONG written = Register(statement);
                if (written != ERROR_SUCCESS) {
                    failure = "line " + std::to_string(statement.line) + ": the registry refused the write";
                    return written;
                }
            }
            return ERROR_SUCCESS;
        }
        // Removal goes on past a failure so that as much as possible is removed.
        for (auto statement = statements.rbegin(); statement != statements.rend(); ++statement) {
            // `result` and `failure` keep the first failed removal only. The lambda still returns
            // ERROR_SUCCESS below, so the removals that worked are not given up, and `result`
            // carries the failure to the caller.
            if (Unregister(*statement, statements) != ERROR_SUCCESS && SUCCEEDED(result)) {
                failure = "line " + std::to_string(statement->line) + ": the registry refused the removal";
                result = REGDB_E_WRITEREGDB;
            }
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
        // An empty `failure` means that no statement was refused and the transaction itself
        // failed, so the registry's own message is used.
        if (error) *error = failure.empty() ? "the registry cannot be changed: " + RegistryLastProblem() : failure;
        return REGDB_E_WRITEREGDB;
    }
    if (FAILED(result) && error) *error = failure;
    return result;
}

HRESULT RunModuleRegistryScript(HMODULE module, UINT resourceId, bool registering, std::string* error) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(resourceId), "REGISTRY");
    if (!resource) {
        if (error) *error = "the module has no REGISTRY resource " + std::to_string(resourceId);
        return TYPE_E_CANTLOADLIBRARY;
    }
    // The resource need not end in a zero, as its size bounds the view. The view points into the
    // resource, and RunRegistryScript copies each line out of it.
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const std::string_view script(bytes, SizeofResource(module, resource));
    return RunRegistryScript(script, registering, {{"MODULE", ModuleFilePath(module)}}, error);
}

}  // namespace com
