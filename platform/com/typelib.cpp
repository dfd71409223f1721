/*
 * Holds lookups in a type library description, its text form in both directions, and its
 * registration. The text is flat: a member line belongs to the interface line before it, a param
 * line to the member before it, and an implements line to its class. Writer and parser must
 * therefore agree on order and token counts. Registering and unregistering both load the
 * description from the module's own resource and derive the registry keys from it, so both arrive
 * at the same keys.
 */
#include "platform/com/typelib.h"

#include <strings.h>

#include <charconv>

#include "platform/com/tokens.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace com {

const MemberDescription* InterfaceDescription::FindByName(std::string_view wanted) const {
    // The lengths are compared first, because strncasecmp looks only at the given number of
    // characters and "Get" would otherwise match "GetName". The result points into `members` and
    // stays valid while that vector is unchanged.
    for (const auto& member : members)
        if (member.name.size() == wanted.size() && ::strncasecmp(member.name.data(), wanted.data(), wanted.size()) == 0)
            return &member;
    return nullptr;
}

const MemberDescription* InterfaceDescription::Find(DISPID dispid, MemberKind kind) const {
    // The kind is part of the search because the get and put of one property can share a dispid.
    for (const auto& member : members)
        if (member.dispid == dispid && member.kind == kind) return &member;
    return nullptr;
}

const InterfaceDescription* TypeLibraryDescription::FindInterface(REFIID iid) const {
    for (const auto& description : interfaces)
        if (description.iid == iid) return &description;
    return nullptr;
}

namespace detail {
MemberDescription MakeMember(DISPID dispid, std::string name, MemberKind kind, std::string help,
                             const std::vector<VARTYPE>& types, std::initializer_list<const char*> names,
                             MemberInvoker invoke) {
    MemberDescription member{std::move(name), dispid, kind, std::move(help), {}, invoke};
    // Names are handed out in order, and parameters beyond the list are called by position. A
    // property get with types VT_I4 and VT_BSTR | VT_BYREF and the single name "index" yields
    // "index" as input and "p2" as the return value.
    auto givenName = names.begin();
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::string paramName = givenName != names.end() ? *givenName++ : "p" + std::to_string(i + 1);
        // By-reference parameters count as in and out, except a VARIANT by reference, which is
        // input only.
        WORD flags = (types[i] & VT_BYREF) && types[i] != (VT_VARIANT | VT_BYREF) ? PARAMFLAG_FIN | PARAMFLAG_FOUT
                                                                                  : PARAMFLAG_FIN;
        // The last by-reference parameter of a property get carries the result, so it replaces the
        // flags chosen above, for a VARIANT too.
        if (kind == MemberKind::PropertyGet && i + 1 == types.size() && (types[i] & VT_BYREF))
            flags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
        member.params.push_back({std::move(paramName), types[i], flags});
    }
    return member;
}
}  // namespace detail

// ---- the serialised form ------------------------------------------------------------------
//
//   typelib 1
//   library {LIBID} <major> <minor> "name" "help"
//   interface {IID} "name" "help" dual|dispatch
//   member <dispid> method|get|put "name" "help"
//   param "name" <vartype> <flags>
//   class {CLSID} "name" "help"
//   implements {IID}
//   end

namespace {

const char* KindName(MemberKind kind) {
    switch (kind) {
        case MemberKind::Method: return "method";
        case MemberKind::PropertyGet: return "get";
        default: return "put";
    }
}

template <class Number>
bool ToNumber(const text::Token& token, Number& value) {
    // A quoted number is text and is refused. The conversion must use the whole token and fit the
    // target type, so "12x" fails, and so does 70000 for a 16-bit VARTYPE.
    if (token.quoted || token.text.empty()) return false;
    auto [end, status] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    return status == std::errc() && end == token.text.data() + token.text.size();
}

// Like numbers, GUIDs must be written without quotes.
bool ToGuid(const text::Token& token, GUID& guid) { return !token.quoted && GuidFromText(token.text, guid); }

}  // namespace

std::string SerializeTypeLibrary(const TypeLibraryDescription& library) {
    using text::Quote;
    // The 1 is the format version, which the parser compares exactly.
    std::string out = "typelib 1\n";
    out += "library " + GuidToString(library.libid) + " " + std::to_string(library.majorVersion) + " " +
           std::to_string(library.minorVersion) + " " + Quote(library.name) + " " + Quote(library.help) + "\n";
    // Each interface is followed by its members and each member by its parameters, since the
    // parser attaches a line to the latest owner it has seen.
    for (const auto& description : library.interfaces) {
        out += "interface " + GuidToString(description.iid) + " " + Quote(description.name) + " " +
               Quote(description.help) + (description.dual ? " dual\n" : " dispatch\n");
        for (const auto& member : description.members) {
            out += "member " + std::to_string(member.dispid) + " " + KindName(member.kind) + " " + Quote(member.name) +
                   " " + Quote(member.help) + "\n";
            for (const auto& param : member.params)
                out += "param " + Quote(param.name) + " " + std::to_string(param.type) + " " +
                       std::to_string(param.flags) + "\n";
        }
    }
    for (const auto& description : library.classes) {
        out += "class " + GuidToString(description.clsid) + " " + Quote(description.name) + " " +
               Quote(description.help) + "\n";
        for (const auto& iid : description.interfaces) out += "implements " + GuidToString(iid) + "\n";
    }
    out += "end\n";
    return out;
}

HRESULT ParseTypeLibrary(std::string_view textForm, TypeLibraryDescription& library, std::string* error) {
    // Everything is built here and moved to `library` only at the end, so a failed parse leaves
    // the caller's object as it was.
    TypeLibraryDescription parsed;
    int number = 0;
    bool headerSeen = false, librarySeen = false, ended = false;
    // These say where the next member, param or implements line goes. They point into vectors that
    // may move when they grow, so each is taken again after a push_back, and the pointers into a
    // replaced owner are cleared.
    InterfaceDescription* currentInterface = nullptr;
    MemberDescription* currentMember = nullptr;
    ClassDescription* currentClass = nullptr;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return TYPE_E_INVDATAREAD;
    };
    while (!textForm.empty()) {
        ++number;
        const std::size_t end = textForm.find('\n');
        // The last line needs its newline too, which exposes text that was cut short.
        if (end == std::string_view::npos) return fail("the text ends in the middle of a line");
        const std::string_view line = textForm.substr(0, end);
        textForm.remove_prefix(end + 1);
        if (ended) return fail("text after the end");
        std::vector<text::Token> t;
        std::string problem;
        if (!text::Tokenize(line, t, problem)) return fail(problem);
        // Blank lines are refused here, unlike in registry scripts.
        if (t.empty() || t[0].quoted) return fail("a statement expected");
        const std::string& word = t[0].text;
        // The first line has to be the header and the second the library line. Any other order
        // ends in one of the failures below.
        if (!headerSeen) {
            if (word != "typelib" || t.size() != 2 || t[1].text != "1") return fail("not a type library (header)");
            headerSeen = true;
        } else if (word == "library") {
            // The counts include the keyword: six tokens for keyword, GUID, two version numbers,
            // name and help. A second library line is refused.
            if (librarySeen || t.size() != 6 || !ToGuid(t[1], parsed.libid) || !ToNumber(t[2], parsed.majorVersion) ||
                !ToNumber(t[3], parsed.minorVersion) || !t[4].quoted || !t[5].quoted)
                return fail("malformed library line");
            parsed.name = t[4].text;
            parsed.help = t[5].text;
            librarySeen = true;
        } else if (!librarySeen) {
            return fail("the library line must come first");
        } else if (word == "interface") {
            InterfaceDescription description;
            if (t.size() != 5 || !ToGuid(t[1], description.iid) || !t[2].quoted || !t[3].quoted ||
                (t[4].text != "dual" && t[4].text != "dispatch"))
                return fail("malformed interface line");
            description.name = t[2].text;
            description.help = t[3].text;
            description.dual = t[4].text == "dual";
            parsed.interfaces.push_back(std::move(description));
            currentInterface = &parsed.interfaces.back();
            // Without this reset, a param line right after the interface line would be added to a
            // member of the previous interface.
            currentMember = nullptr;
            currentClass = nullptr;
        } else if (word == "member") {
            MemberDescription member;
            if (!currentInterface || t.size() != 5 || !ToNumber(t[1], member.dispid) || !t[3].quoted || !t[4].quoted)
                return fail("malformed member line");
            if (t[2].text == "method")
                member.kind = MemberKind::Method;
            else if (t[2].text == "get")
                member.kind = MemberKind::PropertyGet;
            else if (t[2].text == "put")
                member.kind = MemberKind::PropertyPut;
            else
                return fail("unknown member kind");
            member.name = t[3].text;
            member.help = t[4].text;
            currentInterface->members.push_back(std::move(member));
            // Taken after the push_back, which may have moved the earlier members. Adding params
            // later changes only the member's own vector, so the pointer holds until the next
            // member.
            currentMember = &currentInterface->members.back();
        } else if (word == "param") {
            ParamDescription param;
            if (!currentMember || t.size() != 4 || !t[1].quoted || !ToNumber(t[2], param.type) ||
                !ToNumber(t[3], param.flags))
                return fail("malformed param line");
            param.name = t[1].text;
            currentMember->params.push_back(std::move(param));
        } else if (word == "class") {
            ClassDescription description;
            if (t.size() != 4 || !ToGuid(t[1], description.clsid) || !t[2].quoted || !t[3].quoted)
                return fail("malformed class line");
            description.name = t[2].text;
            description.help = t[3].text;
            parsed.classes.push_back(std::move(description));
            currentClass = &parsed.classes.back();
            // A class closes the open interface, so a member line after it is malformed until
            // another interface starts.
            currentInterface = nullptr;
            currentMember = nullptr;
        } else if (word == "implements") {
            IID iid;
            if (!currentClass || t.size() != 2 || !ToGuid(t[1], iid)) return fail("malformed implements line");
            currentClass->interfaces.push_back(iid);
        } else if (word == "end") {
            if (t.size() != 1) return fail("malformed end line");
            ended = true;
        } else {
            return fail("unknown statement " + word);
        }
    }
    if (!ended) return fail("the end line is missing");
    library = std::move(parsed);
    return S_OK;
}

HRESULT LoadTypeLibraryFromModule(HMODULE module, TypeLibraryDescription& library) {
    // The library is looked up under the fixed id 1.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(1), "TYPELIB");
    if (!resource) return TYPE_E_CANTLOADLIBRARY;
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return ParseTypeLibrary(std::string_view(bytes, SizeofResource(module, resource)), library);
}

namespace {

std::string VersionText(const TypeLibraryDescription& library) {
    return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

std::string FolderOf(const std::string& path) {
    // "/usr/lib/a.so" gives "/usr/lib", and a bare file name gives ".".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

HRESULT RegisterTypeLibraryOfModule(HMODULE module) {
    TypeLibraryDescription library;
    const HRESULT hr = LoadTypeLibraryFromModule(module, library);
    if (FAILED(hr)) return hr;
    const std::string path = ModuleFilePath(module);
    // Version 1.0 of a library lands under TypeLib\{LIBID}\1.0, which keeps several versions side
    // by side. UnregisterTypeLibraryOfModule builds the same key, so the two must change together.
    const std::string versionKey = "TypeLib\\" + GuidToString(library.libid) + "\\" + VersionText(library);
    // The && chain stops at the first failure, and `written` carries it into the loop below, where
    // no further write is tried.
    bool written = RegistrySetString(HKEY_CLASSES_ROOT, versionKey, "", library.help) == ERROR_SUCCESS &&
                   RegistrySetString(HKEY_CLASSES_ROOT, versionKey + "\\0\\linux", "", path) == ERROR_SUCCESS &&
                   RegistrySetString(HKEY_CLASSES_ROOT, versionKey + "\\FLAGS", "", "0") == ERROR_SUCCESS &&
                   RegistrySetString(HKEY_CLASSES_ROOT, versionKey + "\\HELPDIR", "", FolderOf(path)) == ERROR_SUCCESS;
    for (const auto& description : library.interfaces) {
        // Each interface entry records the library's GUID and version. Unregistering later reads
        // the GUID to decide whether the entry may go.
        const std::string key = "Interface\\" + GuidToString(description.iid);
        written =
            written && RegistrySetString(HKEY_CLASSES_ROOT, key, "", description.name) == ERROR_SUCCESS &&
            RegistrySetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", GuidToString(library.libid)) == ERROR_SUCCESS &&
            RegistrySetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", VersionText(library)) == ERROR_SUCCESS;
    }
    return written ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLibraryOfModule(HMODULE module) {
    TypeLibraryDescription library;
    const HRESULT hr = LoadTypeLibraryFromModule(module, library);
    if (FAILED(hr)) return hr;
    const std::string libraryKey = "TypeLib\\" + GuidToString(library.libid);
    bool removed = true;
    // Always attempts the deletion and only then updates `removed`, so one failure does not hold
    // up the remaining keys. A key that is already gone counts as removed.
    auto remove = [&removed](const std::string& key) {
        const LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
        removed = removed && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND);
    };
    // Takes only this version. It has to precede the test for other versions below, which would
    // otherwise find this one.
    remove(libraryKey + "\\" + VersionText(library));
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, libraryKey.c_str(), &key) == ERROR_SUCCESS) {
        char name[64];
        // Subkey 0 exists exactly when something is left under the library. Any other answer than
        // "no more items", an error included, keeps the library key in place.
        const bool otherVersions = RegEnumKeyA(key, 0, name, sizeof name) != ERROR_NO_MORE_ITEMS;
        // Closed before the key itself may be deleted.
        RegCloseKey(key);
        if (!otherVersions) remove(libraryKey);
    }
    for (const auto& description : library.interfaces) {
        // Only the interface entries that name this library; another library may own the IID now.
        const std::string interfaceKey = "Interface\\" + GuidToString(description.iid);
        const auto owner = RegistryGetString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib", "");
        // An entry without a readable owner is left alone too.
        if (owner && *owner == GuidToString(library.libid)) remove(interfaceKey);
    }
    return removed ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace com
