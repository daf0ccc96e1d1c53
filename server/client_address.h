#pragma once
// The network address a request counts against for rate limits and sign-in delays. Behind a
// load balancer every connection comes from the balancer; when the peer is one of the
// operator's trusted proxies, the client's own address is the last hop of X-Forwarded-For (the
// one that proxy appended: anything before it was written by the client and proves nothing).
// From any other peer the header is ignored. Pure functions, safe from any thread.
#include <optional>
#include <string>
#include <vector>

namespace velnor::server {

// The address in its canonical text form (inet_ntop), or nothing when `text` is not a plain
// IPv4 or IPv6 address. An IPv4-mapped IPv6 address is given as IPv4.
std::optional<std::string> canonicalAddress(const std::string& text);

// `peer`: the connection's own address. `forwardedFor`: the values of every X-Forwarded-For
// header in the order they came. `trusted`: canonical addresses (see canonicalAddress). From a
// trusted peer, the last comma-separated entry of the last header when it is an address; the
// peer itself when there is none or it is malformed.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trusted);

}  // namespace velnor::server
