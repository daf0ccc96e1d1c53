#include "core/sync/client_version.h"

#include "core/update/semver.h"

namespace velnor::sync {

bool isBelowMinimum(std::string_view version, std::string_view minimum) {
  auto least = update::parseSemVer(minimum);
  if (!least) return false;
  auto own = update::parseSemVer(version);
  return !own || update::compareSemVer(*own, *least) < 0;
}

void AnnouncedMinimum::note(std::string minimum) {
  std::lock_guard lock(mutex_);
  minimum_ = std::move(minimum);
}

std::string AnnouncedMinimum::value() const {
  std::lock_guard lock(mutex_);
  return minimum_;
}

}  // namespace velnor::sync
