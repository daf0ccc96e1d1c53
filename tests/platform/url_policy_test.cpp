/*
 * Runs one table of addresses through both checks: which link clicks go to the system, and which
 * addresses count as legal pages. The second set is the narrower one, and each legal address in
 * the table is external as well.
 */
#include "core/platform/url_policy.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

struct UrlCase {
  const char* url;
  bool external;  // a "_blank" link that goes to the system's handler
  bool legal;     // may be opened through the open-in-browser service
};

TEST(UrlPolicy, LinkClicksTakeWebMailAndPhoneAddressesTheServiceOnlyTheLegalPages) {
  const std::string legal = "https://velnor.app";
  // The near misses mark the limits: the legal host continued by another domain, the legal path
  // with no page after it, and a space inside a legal address all fail the second check. Schemes
  // match in either letter case, while an empty host or an empty mail address is refused.
  const UrlCase cases[] = {
      {"https://example.com/page", true, false},
      {"HTTP://example.com", true, false},
      {"mailto:writer@example.com", true, false},
      {"tel:+441234567", true, false},
      {"https://velnor.app/legal/privacy", true, true},
      {"https://velnor.app/legal/license", true, true},
      {"https://velnor.app/legal", true, false},
      {"https://velnor.app.example.com/legal/terms", true, false},
      {"https://velnor.app/legal/a b", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"velnor://app/index.html", false, false},
      {"https:///no-host", false, false},
      {"mailto:", false, false},
      {"https://example.com/a b", false, false},
      {"https://example.com/\n", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isExternalLinkScheme(c.url), c.external) << c.url;
    EXPECT_EQ(isLegalPageUrl(c.url, legal), c.legal) << c.url;
  }
}

}  // namespace
}  // namespace velnor
