#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build parts) and their order.
// Pure functions; thread-safe.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::update {

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers; empty for a release
  std::string build;                    // ignored in comparisons
};

// Nothing when `text` is not a semantic version (leading zeros, missing parts, a "v" prefix…).
std::optional<SemVer> parseSemVer(std::string_view text);

// Negative, zero or positive as `a` is older than, as old as, or newer than `b`. A pre-release
// is older than its release; build metadata does not count.
int compareSemVer(const SemVer& a, const SemVer& b);

}  // namespace velnor::update
