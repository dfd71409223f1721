// Resources embedded by cmake/Resources.cmake: each module exports a function that lists them.
#include <strings.h>

#include <cstring>

#include "platform/kernel/modules.h"

namespace {

// Uses OwnSymbol because modules export the table function under one shared name: plain dlsym
// could return a dependency's table for a module that has none. A null module means the program.
const ResourceEntry* TableOf(HMODULE module, std::size_t& count) {
    if (!module) module = GetModuleHandleA(nullptr);
    void* symbol = kernel::OwnSymbol(module, ROVOVEZ_RESOURCE_TABLE_SYMBOL);
    return symbol ? reinterpret_cast<ModuleResourceTableFn>(symbol)(&count) : nullptr;
}

bool Matches(const char* entryName, WORD entryId, LPCSTR wanted) {
    // An integer id is carried in the pointer value itself, so this test must come before anything
    // reads through the pointer.
    if (IS_INTRESOURCE(wanted))
        return !entryName && entryId == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wanted));
    if (wanted[0] == '#')  // "#101" is the integer id 101
        return !entryName && std::strtoul(wanted + 1, nullptr, 10) == entryId;
    return entryName && ::strcasecmp(entryName, wanted) == 0;
}

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::size_t count = 0;
    const ResourceEntry* table = TableOf(module, count);
    if (!table) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Remembers whether the type occurred at all, which decides between the two "not found" errors
    // after the loop.
    bool typeSeen = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!Matches(table[i].typeName, table[i].typeId, type)) continue;
        typeSeen = true;
        // The handle is the address of the table entry itself, so LoadResource and SizeofResource
        // just read its fields and there is nothing to free.
        if (Matches(table[i].name, table[i].nameId, name)) return &table[i];
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->data : nullptr; }

const void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }

int LoadStringA(HMODULE module, UINT id, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize < 0) return 0;
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), RT_STRING);
    if (!resource) {
        if (bufferSize > 0) buffer[0] = '\0';
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(resource->data);
    const int length = static_cast<int>(resource->size);
    // With size 0 nothing is copied: the buffer is taken as a place for a pointer to the
    // resource's own text. The caller must use the returned length, not look for a terminator.
    if (bufferSize == 0) {
        *reinterpret_cast<const char**>(buffer) = text;
        return length;
    }
    // One place is kept for the terminator: 10 characters into a buffer of 8 copy 7, while 5
    // characters are copied whole.
    const int copied = length < bufferSize ? length : bufferSize - 1;
    std::memcpy(buffer, text, static_cast<std::size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}
