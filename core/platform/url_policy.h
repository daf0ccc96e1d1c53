#pragma once
// Which addresses the window may hand to the system's handler. Thread-safe (pure functions).
#include <string>

namespace velnor {

// Web addresses (secure or not), "mailto:" and "tel:" links, and the maker's legal pages
// (any address under "/legal/" on `legalBase`). Everything else is refused.
bool isAllowedExternalUrl(const std::string& url, const std::string& legalBase);

// A link with target "_blank" is handed to the system's handler when its address is web,
// "mailto:" or "tel:"; other "_blank" links go nowhere.
bool isExternalLinkScheme(const std::string& url);

}  // namespace velnor
