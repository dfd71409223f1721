#pragma once
// Small file routines of the viewer: a trace hook, an existence test, deletion that counts a missing
// file as deleted, the trust check of a file, writing a byte array to a file, and replacing a file's
// contents in one step. What the viewer writes holds camera passwords or is read back as feeds, so
// it is written only where no other local user could change it, and never through a link.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace viewer {

// A trace hook that does nothing: the viewer logs nothing.
void TraceMessage(const QString& message);

// Whether the file can be opened for reading. Never fails.
bool FileExists(const std::filesystem::path& path);

// Deletes the file. True when it was deleted, or when it does not exist in a folder that does; false
// for every other failure (a missing folder, denied access, a folder in its place).
bool RemoveFile(const std::filesystem::path& path);

// "" when the file may be read or replaced for this user: its folder and every folder above it pass
// kernel::WhyUntrustedPath, and the file is missing or no symbolic link and belongs to the user or
// root, and nobody else can write it. Else why not, naming the path.
std::string WhyUntrustedFile(const std::filesystem::path& path);

// Gives the file the contents `data` (a new file, or an existing one emptied first, as it were), as
// ReplaceFileContents does. False when it cannot be written whole.
bool WriteBytesToFile(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Replaces the file's contents with `data` so that the file is never seen half-written: the data go to
// a new file beside it (mode 0600, a name nobody can have prepared), are flushed to disk and renamed
// over the old file (kernel::ReplaceFileContents, which also removes what writers killed before left
// there). A file that fails WhyUntrustedFile is not written. On failure the old file stays as it was,
// no temporary file is left, and `problem` says what failed.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string& problem);

}  // namespace viewer
