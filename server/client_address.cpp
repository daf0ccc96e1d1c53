#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace velnor::server {
namespace {

// With only blanks b is npos, and substr would throw on it, hence the separate empty result.
std::string trim(const std::string& v) {
  size_t b = v.find_first_not_of(" \t"), e = v.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
}

}  // namespace

std::optional<std::string> canonicalAddress(const std::string& text) {
  char out[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
    return inet_ntop(AF_INET, &v4, out, sizeof out) ? std::optional<std::string>(out)
                                                    : std::nullopt;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return std::nullopt;
  // A dual-stack listener sees IPv4 peers as ::ffff:a.b.c.d.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    // The last 4 of the 16 bytes, already in network order.
    std::memcpy(&v4, v6.s6_addr + 12, 4);
    return inet_ntop(AF_INET, &v4, out, sizeof out) ? std::optional<std::string>(out)
                                                    : std::nullopt;
  }
  return inet_ntop(AF_INET6, &v6, out, sizeof out) ? std::optional<std::string>(out) : std::nullopt;
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trusted) {
  if (trusted.empty() || forwardedFor.empty()) return peer;
  auto own = canonicalAddress(peer);
  if (!own || std::find(trusted.begin(), trusted.end(), *own) == trusted.end()) return peer;
  const std::string& last = forwardedFor.back();
  auto comma = last.rfind(',');
  auto hop = canonicalAddress(trim(comma == std::string::npos ? last : last.substr(comma + 1)));
  return hop ? *hop : peer;
}

}  // namespace velnor::server
