/*
 * Parses version text strictly into its parts and orders two parsed versions by precedence.
 * Parsing works from the right: build metadata is cut off first, then the pre-release, and what
 * remains must be exactly three numbers. The comparison relies on what parsing has enforced, above
 * all that numeric identifiers have no leading zeros.
 */
#include "core/update/semver.h"

#include <algorithm>
#include <cctype>

namespace velnor::update {
namespace {

bool allDigits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isIdentifierChar(unsigned char c) {
  return std::isalnum(c) || c == '-';
}

// Yields at least one part, and empty parts are kept, so "1..2" or a trailing dot is caught by the
// callers' checks. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::optional<unsigned long long> numberPart(std::string_view s) {
  // At most 18 digits always fit in 64 bits, so stoull cannot overflow; longer numbers make the
  // version invalid.
  if (!allDigits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 18) return std::nullopt;
  return std::stoull(std::string(s));
}

bool validIdentifiers(std::string_view s, bool numericNoLeadingZero) {
  for (auto id : split(s, '.')) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), isIdentifierChar)) return false;
    if (numericNoLeadingZero && allDigits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

}  // namespace

std::optional<SemVer> parseSemVer(std::string_view text) {
  SemVer v;
  // The plus sign must be handled before the hyphen, since build metadata may contain hyphens:
  // "1.0.0+a-b" has no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!validIdentifiers(build, false)) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first hyphen separates; "1.0.0-rc-1" has the single identifier "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    if (!validIdentifiers(pre, true)) return std::nullopt;
    for (auto id : split(pre, '.')) v.preRelease.emplace_back(id);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = numberPart(core[0]), minor = numberPart(core[1]), patch = numberPart(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compareSemVer(const SemVer& a, const SemVer& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // With one side empty, the release gives true against false and so ranks higher; two releases
  // give zero.
  if (a.preRelease.empty() || b.preRelease.empty())
    return cmp(a.preRelease.empty(), b.preRelease.empty());
  size_t n = std::min(a.preRelease.size(), b.preRelease.size());
  for (size_t i = 0; i < n; ++i) {
    const auto &x = a.preRelease[i], &y = b.preRelease[i];
    bool xNum = allDigits(x), yNum = allDigits(y);
    int c;
    // Without leading zeros the longer number is the larger, so "10" beats "9" without converting,
    // however many digits there are.
    if (xNum && yNum)
      c = cmp(x.size(), y.size()) ? cmp(x.size(), y.size()) : x.compare(y);
    else if (xNum != yNum)
      c = xNum ? -1 : 1;  // numeric identifiers sort first
    else
      c = x.compare(y);
    if (c) return c < 0 ? -1 : 1;
  }
  // When all shared identifiers are equal, the longer list is newer: "alpha" comes before
  // "alpha.1".
  return cmp(a.preRelease.size(), b.preRelease.size());
}

}  // namespace velnor::update
