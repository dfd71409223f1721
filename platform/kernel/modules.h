// Module-name mapping shared by the kernel's loader and resource lookup (internal).
#pragma once

#include <link.h>

#include <string>
#include <string_view>

#include "platform/kernel/kernel.h"

namespace kernel {

// "NAME.dll" (any case) gives "libNAME.so"; other names stay as they are.
std::string LibraryFileName(std::string_view moduleName);
// Where LoadLibraryA looks for a module name: in the program's folder (ignoring case) or, for a
// path, in its folder; a bare file name when the system loader has to search.
std::string ResolveModulePath(std::string_view name);
link_map* LinkMapOf(HMODULE module);
// The module's own definition of `name`, or NULL. dlsym on a module handle also searches the
// libraries the module depends on; what it finds there is not the module's.
void* OwnSymbol(HMODULE module, const char* name);

}  // namespace kernel
