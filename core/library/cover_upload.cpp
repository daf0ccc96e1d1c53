/*
 * Turns a picture file into a data URL and stores it on a story. The size check, the read and the
 * encoding all come before the store is touched, so an exception in any of them leaves the story
 * as it was. The media type follows the path alone; the bytes are not inspected.
 */
#include "core/library/cover_upload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/platform/files.h"
#include "core/store/library_store.h"

namespace velnor {

std::string coverMediaType(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  // Cutting the folders off first keeps "art.webp/front" from yielding an extension.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  return "image/png";
}

std::string coverDataUrl(std::string_view path, std::string_view bytes) {
  return "data:" + coverMediaType(path) + ";base64," + base64Encode(bytes);
}

std::string setCoverFromFile(LibraryStore& library, const std::string& storyId,
                             const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
  // Tested before the read, so a file known to be too large is not loaded; exactly 32 MB passes.
  if (!ec && size > kMaxCoverFileBytes)
    throw Error::invalidArgument("The picture is larger than 32 MB; choose a smaller one");
  std::string url = coverDataUrl(path, readWholeFile(path));
  library.updateStory(storyId, Json{{"cover_image", url}});
  return url;
}

}  // namespace velnor
