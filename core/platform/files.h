#pragma once
// Whole-file reads and writes. Thread-safe; failures throw Error::io naming the path and the
// system's reason.
#include <filesystem>
#include <string>

#include "core/platform/file_system.h"

namespace velnor {

std::string readWholeFile(const std::string& path);

// Creates or replaces the file. The bytes go first to a new file with an unpredictable name in
// the target's folder, created exclusively and never through a symbolic link; it is flushed to
// disk, renamed over the target and the folder flushed after, so a failed write never leaves a
// half-written file in place of a good one. An existing target keeps its permission bits. A
// target that is a symbolic link is replaced, not followed. Refuses (Error::permission) to write
// onto a file registered with `protectFromWrites`. Every step goes through `files`.
void writeWholeFile(const std::string& path, std::string_view bytes, Files& files = systemFiles());

// Registers the program's own live files (the database and its journal files) that no export,
// backup or page write may replace. Calls nest: each protect is undone by one release.
void protectFromWrites(const std::filesystem::path& file);
void releaseFromWrites(const std::filesystem::path& file);

}  // namespace velnor
