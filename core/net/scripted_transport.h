#pragma once
// A transport that answers from a script instead of the network, for tests: each request is
// recorded and handed to a responder, which returns the reply (or a transport failure).
// Thread-safe.
#include <functional>
#include <mutex>
#include <vector>

#include "core/net/http_transport.h"

namespace velnor::net {

class ScriptedTransport : public HttpTransport {
 public:
  using Responder = std::function<HttpResult(const HttpRequest&)>;

  explicit ScriptedTransport(Responder responder = {}) : responder_(std::move(responder)) {}

  HttpResult send(const HttpRequest& request) override;

  void setResponder(Responder responder);
  std::vector<HttpRequest> requests() const;

  // Replies for the responders.
  static HttpResult reply(int status, std::string body);
  static HttpResult unreachable(std::string message = "Connection refused");

 private:
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<HttpRequest> requests_;
};

}  // namespace velnor::net
