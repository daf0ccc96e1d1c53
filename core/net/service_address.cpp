// Which addresses plain HTTP may go to. Apart from the transport, so the sync service applies the
// same rule without loading anything of the client's.
#include <cctype>

#include "core/net/http_transport.h"

namespace velnor::net {
namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}

// Four decimal numbers of at most three digits, each below 256, the first 127.
bool isLoopbackIpv4(std::string_view host) {
  int parts = 0;
  size_t at = 0;
  while (at <= host.size()) {
    size_t end = host.find('.', at);
    if (end == std::string_view::npos) end = host.size();
    std::string_view part = host.substr(at, end - at);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  return equalsIgnoringCase(host, "localhost") || host == "::1" || host == "[::1]" ||
         isLoopbackIpv4(host);
}

bool isAllowedServiceUrl(std::string_view url) {
  auto startsWith = [&](std::string_view p) {
    return url.size() >= p.size() && equalsIgnoringCase(url.substr(0, p.size()), p);
  };
  if (startsWith("https://")) return url.size() > 8;
  if (!startsWith("http://")) return false;
  std::string_view rest = url.substr(7);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return isLoopbackHost(host);
}

}  // namespace velnor::net
