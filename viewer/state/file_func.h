#pragma once
// Small file routines of the viewer: a trace hook, an existence test, deletion that counts a missing
// file as deleted, writing a byte array to a file, and replacing a file's contents in one step.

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

// Creates the file, or empties an existing one, and writes `data` into it. False when the file cannot
// be created or the data cannot be written whole.
bool WriteBytesToFile(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Replaces the file's contents with `data` so that the file is never seen half-written: the data go to
// a new file beside it (mode 0600), are flushed to disk and renamed over the old file. On failure the
// old file stays as it was, no temporary file is left, and `problem` says what failed.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string& problem);

}  // namespace viewer
