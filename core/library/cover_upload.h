#pragma once
// A story's cover picture taken from a file the writer picked: the whole file as a data URL
// whose media type follows the file's extension (any case). The picture is stored whole, at
// the size of the file, in the story row.
//
// Pure functions apart from `setCoverFromFile`, which reads the file and writes the story
// through the LibraryStore (its thread rule applies). Failures throw; nothing is written then.
#include <cstddef>
#include <string>
#include <string_view>

namespace velnor {

// The largest picture file taken as a cover: its data URL (a third longer) and the rest of the
// story row then fit in one sync push (core/sync/sync_client.h, kMaxPushBytes).
inline constexpr std::size_t kMaxCoverFileBytes = std::size_t(32) << 20;

class LibraryStore;

// "image/jpeg" for .jpg and .jpeg, "image/webp" for .webp, "image/png" for everything else
// (no extension included). Only the file name's last dot counts, not a dot in a folder name.
std::string coverMediaType(std::string_view path);

// "data:<media type>;base64,<bytes in standard Base64>".
std::string coverDataUrl(std::string_view path, std::string_view bytes);

// Reads the file (Error::io when it cannot be read, Error::invalidArgument when it is longer than
// kMaxCoverFileBytes, with the cover unchanged either way), stores the data URL as the story's
// `cover_image` and returns it.
std::string setCoverFromFile(LibraryStore& library, const std::string& storyId,
                             const std::string& path);

}  // namespace velnor
