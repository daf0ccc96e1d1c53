#pragma once
// The one door from the core to the network. Sync and updates speak HTTP through this narrow
// interface so that tests can script replies and the core stays free of any window toolkit.
//
// Threads: `send` blocks until the reply is complete or has failed; call it from a worker, never
// from the window's thread. An implementation may be shared by several threads at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velnor::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  Headers headers;                  // sent exactly as given, in this order
  std::optional<std::string> body;  // no body: nothing is sent, not even an empty one
  // Connecting may take this long; after that, a request that moves fewer than
  // `minBytesPerSecond` on average over this long fails as timed out (a reply trickled a few
  // bytes a second never ends otherwise). This is no total limit: a large upload or download
  // may take as long as it needs while data flows.
  std::chrono::milliseconds idleTimeout{30'000};
  std::uint64_t minBytesPerSecond = 1024;
  // Optional streaming of the reply body (downloads). When set, the body is handed over chunk by
  // chunk and not kept in `HttpResponse::body`; returning false aborts the transfer, which then
  // fails with `HttpFailure::Aborted`. `onStart` receives the announced length (0 when unknown)
  // before the first chunk.
  std::function<void(std::uint64_t contentLength)> onStart;
  std::function<bool(std::string_view chunk)> onChunk;
  // Replies longer than this fail with `HttpFailure::TooLarge` (0: no limit).
  std::uint64_t maxResponseBytes = 0;
};

struct HttpResponse {
  int status = 0;
  Headers headers;   // names in lower case
  std::string body;  // empty when the request streamed its body through `onChunk`
};

// Why a request produced no HTTP reply at all. A reply with any status (404, 500, …) is not a
// failure of the transport.
enum class HttpFailure { Unreachable, TimedOut, Aborted, TooLarge, Other };

struct HttpResult {
  std::optional<HttpResponse> response;  // set when the exchange completed
  HttpFailure failure = HttpFailure::Other;
  std::string message;  // a short reason when `response` is empty

  bool ok() const { return response.has_value(); }
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
};

// The production transport (libcurl). HTTPS certificates are verified against the system's
// store; plain HTTP is refused except to loopback addresses (isLoopbackHost: tests, local
// services).
std::shared_ptr<HttpTransport> makeCurlTransport();

// The one loopback rule, used by the application for the service's address and by the sync
// service for the address it may serve plain HTTP on: "localhost" (in any case), an IPv4
// address of 127.0.0.0/8 written as four decimal numbers, and "::1", bare or in brackets. A name
// that merely starts like one ("127.example.org") is not loopback: it resolves anywhere.
bool isLoopbackHost(std::string_view host);
// True for "https://…" and for "http://" on a loopback host (isLoopbackHost); never for an
// address carrying user information ("http://127.0.0.1@elsewhere").
bool isAllowedServiceUrl(std::string_view url);

}  // namespace velnor::net
