// Where plain HTTP may go: the one loopback rule, and the service addresses it lets through.
#include <gtest/gtest.h>

#include "core/net/http_transport.h"

namespace velnor::net {
namespace {

TEST(ServiceAddress, LoopbackIsLocalhostTheWhole127BlockAndIpv6One) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"127.255.255.255", true},
      {"::1", true},
      {"[::1]", true},
      {"127.example.org", false},
      {"127.0.0.1.example.org", false},
      {"localhost.example", false},
      {"128.0.0.1", false},
      {"0.0.0.0", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"127.0.0.1.", false},
      {"127..0.1", false},
      {"0127.0.0.1", false},
      {"::", false},
      {"[::1", false},
      {"", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(isLoopbackHost(host), loopback) << host;
}

TEST(ServiceAddress, PlainHttpOnlyToLoopbackAndNeverWithUserInformation) {
  const std::pair<const char*, bool> cases[] = {
      {"https://sync.example.org", true},
      {"HTTPS://sync.example.org/api", true},
      {"https://", false},
      {"http://127.0.0.1:8787", true},
      {"http://127.0.0.2/api", true},
      {"HTTP://LOCALHOST:8787", true},
      {"http://[::1]:8787/api", true},
      {"http://[::1", false},
      {"http://127.example.org:8787", false},
      {"http://127.0.0.1@sync.example.org", false},
      {"http://sync.example.org/127.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"127.0.0.1:8787", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(isAllowedServiceUrl(url), allowed) << url;
}

}  // namespace
}  // namespace velnor::net
