// regsvr [-u] <module path>: registers a component module (DllRegisterServer) or, with -u,
// unregisters it (DllUnregisterServer). A path relative to the current folder is made full here:
// the loader itself takes only full paths. Exits 0 on success, 1 when the module fails, 2 on a
// usage error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/coapi.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: regsvr [-u] <module path>\n");
    return 2;
}

std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The argument as a full path when it names a file from the current folder; a module name
// ("Thing.dll") stays as it is for the loader's search of the program's folder.
std::string FullPath(const char* argument) {
    if (argument[0] == '/' || ::access(argument, F_OK) != 0) return argument;
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) return argument;
    return std::string(folder) + "/" + argument;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && !path)
            unregister = true;
        else if (!path && argv[i][0] != '-')
            path = argv[i];
        else
            return Usage();
    }
    if (!path) return Usage();

    HMODULE module = LoadLibraryA(FullPath(path).c_str());
    if (!module) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, LastLibraryError().c_str());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, entry));
    if (!function) {
        std::fprintf(stderr, "regsvr: %s has no %s entry point; it is not a component module\n", path, entry);
        FreeLibrary(module);
        return 1;
    }
    const HRESULT hr = function();
    FreeLibrary(module);
    if (FAILED(hr)) {
        const std::string problem = RegistryLastProblem();
        std::fprintf(stderr, "regsvr: %s of %s failed with %s%s%s\n", entry, path, HexResult(hr).c_str(),
                     problem.empty() ? "" : ": ", problem.c_str());
        return 1;
    }
    std::printf("regsvr: %s of %s succeeded (registry %s)\n", entry, path, RegistryFilePath().c_str());
    return 0;
}
