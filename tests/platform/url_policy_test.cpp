#include "core/platform/url_policy.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

struct UrlCase {
  const char* url;
  bool external;  // a "_blank" link that goes to the system's handler
  bool allowed;   // may be handed to the system's handler at all
};

TEST(UrlPolicy, HandsOnlyWebMailAndPhoneAddressesAndTheLegalPagesToTheSystem) {
  const std::string legal = "https://velnor.app";
  const UrlCase cases[] = {
      {"https://example.com/page", true, true},
      {"HTTP://example.com", true, true},
      {"mailto:writer@example.com", true, true},
      {"tel:+441234567", true, true},
      {"https://velnor.app/legal/privacy", true, true},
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
    EXPECT_EQ(isAllowedExternalUrl(c.url, legal), c.allowed) << c.url;
  }
}

}  // namespace
}  // namespace velnor
