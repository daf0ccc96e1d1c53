/*
 * Decides by plain string checks which addresses may leave the window. Both public functions first
 * turn away control characters and spaces; links are then judged by their scheme, legal pages by
 * an exact prefix.
 */
#include "core/platform/url_policy.h"

#include <algorithm>
#include <cctype>

namespace velnor {
namespace {

std::string lowerPrefix(const std::string& s, size_t n) {
  std::string out = s.substr(0, std::min(n, s.size()));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// `prefix` must be given in lower case, since only `s` is lowered.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  return lowerPrefix(s, prefix.size()) == prefix;
}

// Control characters and spaces never belong in an address we pass to another program.
bool hasUnsafeCharacters(const std::string& url) {
  return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; });
}

}  // namespace

bool isExternalLinkScheme(const std::string& url) {
  if (hasUnsafeCharacters(url)) return false;
  if (startsWithNoCase(url, "https://") || startsWithNoCase(url, "http://")) {
    // Something must follow the scheme: a host.
    auto rest = url.substr(url.find("//") + 2);
    return !rest.empty() && rest[0] != '/';
  }
  return (startsWithNoCase(url, "mailto:") && url.size() > 7) ||
         (startsWithNoCase(url, "tel:") && url.size() > 4);
}

bool isLegalPageUrl(const std::string& url, const std::string& legalBase) {
  if (legalBase.empty() || hasUnsafeCharacters(url)) return false;
  std::string base = legalBase;
  // A base with or without its closing slash gives the same prefix. The comparison is
  // case-sensitive, unlike the scheme checks above.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return url.rfind(base + "/legal/", 0) == 0;
}

}  // namespace velnor
