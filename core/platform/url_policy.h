#pragma once
// Which addresses the window may hand to the system's handler. Thread-safe (pure functions).
#include <string>

namespace velnor {

// What the open-in-browser service accepts: the maker's legal pages (any address under
// "/legal/" on `legalBase`). Everything else is refused.
bool isLegalPageUrl(const std::string& url, const std::string& legalBase);

// A click on a link with target "_blank" (caught by the window, never a bridge call) is handed
// to the system's handler when its address is web, "mailto:" or "tel:"; others go nowhere.
bool isExternalLinkScheme(const std::string& url);

}  // namespace velnor
