#include "core/platform/path_grants.h"

#include <filesystem>

#include "core/base/error.h"

namespace velnor {

std::string PathGrants::normalise(const std::string& path) {
  // Lexical form only: a save dialog's file may not exist yet, and "a/../b" must not slip past.
  return std::filesystem::path(path).lexically_normal().string();
}

void PathGrants::grant(const std::string& path) {
  std::lock_guard lock(mutex_);
  granted_.insert(normalise(path));
}

bool PathGrants::allows(const std::string& path) const {
  if (path.empty()) return false;
  std::lock_guard lock(mutex_);
  return granted_.count(normalise(path)) > 0;
}

void PathGrants::require(const std::string& path) const {
  if (!allows(path)) throw Error::permission("Access to this file was not granted: " + path);
}

}  // namespace velnor
