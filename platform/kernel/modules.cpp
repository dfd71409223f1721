// Library loading with the platform's module names ("NAME.dll" is libNAME.so).
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/file_trust.h"
#include "platform/kernel/modules.h"

namespace kernel {
namespace {

// The text behind LastLibraryError, kept per thread so that a failed load in one thread does not
// replace the reason another thread is about to read.
thread_local std::string t_loaderError;

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // The sizes are compared first, so the offset cannot wrap round when the text is shorter than
    // the suffix.
    return text.size() >= suffix.size() &&
           ::strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

std::string BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/opt/app/Foo.dll" gives "/opt/app". "/Foo.dll" gives "/", where cutting at the slash would
// leave an empty string, and a name without a slash gives the current folder.
std::string FolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// The entry of `folder` whose name equals `file` without regard to case, or "".
std::string FindIgnoringCase(const std::string& folder, const std::string& file) {
    const std::string exact = folder + "/" + file;
    // An exact match wins, even if other entries differ from it only in case. Without one, the
    // first match in readdir's order is taken.
    if (::access(exact.c_str(), F_OK) == 0) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, file.c_str()) == 0) {
            // The name is copied now because the entry belongs to the directory stream and must
            // not be used after closedir.
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Read once: modules are looked up in the folder the process was started from, whatever becomes
// of its file later, and every lookup by name asks for it.
const std::string& ExecutablePath() {
    static const std::string path = [] {
        char buffer[4096];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
    }();
    return path;
}

}  // namespace

std::string LibraryFileName(std::string_view moduleName) {
    // The last four characters are cut whatever their case: "Engine.DLL" gives "libEngine.so".
    // Mapping that result again leaves it unchanged.
    if (EndsWithIgnoringCase(moduleName, ".dll"))
        return "lib" + std::string(moduleName.substr(0, moduleName.size() - 4)) + ".so";
    return std::string(moduleName);
}

std::string ResolveModulePath(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        const std::string folder = FolderOf(name);
        // Only the last part is mapped: "/opt/app/Foo.dll" is looked for as "libFoo.so" in
        // "/opt/app". Without a match the path goes back as the caller gave it, unmapped.
        const std::string found = FindIgnoringCase(folder, LibraryFileName(BaseName(name)));
        return found.empty() ? std::string(name) : found;
    }
    const std::string found = FindIgnoringCase(ProgramFolder(), LibraryFileName(name));
    return found.empty() ? LibraryFileName(name) : found;  // a bare file name: the system loader's search
}

// The link map identifies a loaded object: OwnSymbol compares these pointers and ModuleFilePath
// reads the file name from one. Null for a null handle or one dlinfo rejects.
link_map* LinkMapOf(HMODULE module) {
    link_map* map = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

void* OwnSymbol(HMODULE module, const char* name) {
    link_map* own = LinkMapOf(module);
    void* symbol = own ? ::dlsym(module, name) : nullptr;
    if (!symbol) return nullptr;
    Dl_info info{};
    link_map* holder = nullptr;
    // dladdr1 reports the object that contains the address. If dlsym took the name from a
    // dependency, the holder is that library's map and the symbol is refused.
    if (!::dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own) return nullptr;
    return symbol;
}

}  // namespace kernel

std::string ProgramFolder() {
    // A non-empty variable replaces the executable's folder; one that is set but empty counts as
    // unset.
    if (const char* overridden = std::getenv("ROVOVEZ_BIN_DIR"); overridden && *overridden) {
        // Trailing slashes go, so "/opt/app//" becomes "/opt/app", but a lone "/" stays because
        // the loop stops at one character.
        std::string folder = overridden;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return kernel::FolderOf(kernel::ExecutablePath());
}

namespace {

// Records the reason and the error code together, and returns null so that LoadLibraryA can fail
// in a single return statement.
HMODULE LoaderFailure(DWORD error, std::string reason) {
    kernel::t_loaderError = std::move(reason);
    SetLastError(error);
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A relative path would mean whatever the current folder holds at the time.
    if (name[0] != '/' && std::strchr(name, '/'))
        return LoaderFailure(ERROR_INVALID_PARAMETER, std::string("the module path ") + name +
                                                          " is relative; a module is loaded by its full path or by "
                                                          "its name");
    // The result contains a slash if a file was found or the caller gave a path; otherwise it is a
    // bare name for dlopen to search for.
    std::string path = kernel::ResolveModulePath(name);
    if (path.find('/') != std::string::npos) {
        // A file chosen here rather than by the system loader's search: the file that is examined
        // is the one that is loaded, so nobody else may be able to put or change code there.
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return LoaderFailure(ERROR_MOD_NOT_FOUND, "cannot load " + path + ": " + std::strerror(errno));
        // From here on the path has its symbolic links resolved, and the same string goes to the
        // check and to dlopen.
        path = resolved;
        if (const std::string why = kernel::WhyUntrustedPath(path); !why.empty())
            return LoaderFailure(ERROR_ACCESS_DENIED,
                                 why + " (modules are loaded only from files and folders nobody else can change)");
    }
    // RTLD_NOW makes missing functions fail here instead of at their first call. RTLD_LOCAL keeps
    // the module's symbols from serving libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading dlerror also clears it, so it is called once and the result kept.
        const char* reason = ::dlerror();
        return LoaderFailure(ERROR_MOD_NOT_FOUND, reason ? reason : "cannot load " + path);
    }
    kernel::t_loaderError.clear();
    return handle;
}

std::string LastLibraryError() { return kernel::t_loaderError; }

// Meant for handles from LoadLibraryA. GetModuleHandleA and GetModuleHandleFromAddress keep no
// reference for the caller, so freeing their handles would drop one that somebody else holds.
BOOL FreeLibrary(HMODULE module) {
    if (!module || ::dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* symbol = kernel::OwnSymbol(module, name);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

namespace {

HMODULE ProgramHandle() {
    // Opened once and kept, so that ModuleFilePath can recognise the program by comparing handles.
    static void* program = ::dlopen(nullptr, RTLD_LAZY);
    return program;
}

// A handle for an already loaded file without keeping a reference (dlopen with RTLD_NOLOAD
// takes one, which is given back at once: the module stays loaded by its own loader).
HMODULE HandleOfLoadedFile(const char* path) {
    if (!path || !*path) return ProgramHandle();
    void* handle = ::dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle;
}

struct Search {
    std::string wanted;  // a file name (compared ignoring case) or a full path
    // Set when the wanted name contains a slash. Paths are compared exactly, case included.
    bool byPath;
    std::string found;
};

// Callback for dl_iterate_phdr: returning 0 continues the walk and 1 ends it, so the first match
// is the one kept.
int MatchLoaded(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    const std::string loaded = info->dlpi_name;
    const bool match = search->byPath ? loaded == search->wanted
                                      : ::strcasecmp(kernel::BaseName(loaded).c_str(), search->wanted.c_str()) == 0;
    if (!match) return 0;
    search->found = loaded;
    return 1;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return ProgramHandle();
    Search search{std::string(name), std::strchr(name, '/') != nullptr, {}};
    if (!search.byPath) search.wanted = kernel::LibraryFileName(name);
    // The walk below skips entries without a name, as the main program's is, so the program's own
    // file name has to be compared here.
    if (!search.byPath && ::strcasecmp(kernel::BaseName(kernel::ExecutablePath()).c_str(), search.wanted.c_str()) == 0)
        return ProgramHandle();
    ::dl_iterate_phdr(&MatchLoaded, &search);
    HMODULE handle = search.found.empty() ? nullptr : HandleOfLoadedFile(search.found.c_str());
    if (!handle) SetLastError(ERROR_MOD_NOT_FOUND);
    return handle;
}

HMODULE GetModuleHandleFromAddress(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The main program's link map has an empty name, which HandleOfLoadedFile turns into the
    // program handle.
    return HandleOfLoadedFile(map->l_name);
}

std::string ModuleFilePath(HMODULE module) {
    if (!module || module == ProgramHandle()) return kernel::ExecutablePath();
    link_map* map = kernel::LinkMapOf(module);
    if (!map) return {};
    if (!map->l_name || !*map->l_name) return kernel::ExecutablePath();
    char resolved[4096];
    // If the file can no longer be resolved, for example because it was deleted after loading, the
    // name the loader recorded is returned.
    if (::realpath(map->l_name, resolved)) return resolved;
    return map->l_name;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
    const std::string file = ModuleFilePath(module);
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!path || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality counts as too small because the terminator needs a place: 10 characters need a size
    // of 11. With size 8, the first 7 and a terminator are written.
    if (file.size() >= size) {
        std::memcpy(path, file.data(), size - 1);
        path[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size - 1;
    }
    std::memcpy(path, file.c_str(), file.size() + 1);
    // The error is cleared on success, so a caller can tell a path that just fits from one that
    // was cut.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(file.size());
}
