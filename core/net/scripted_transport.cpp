/*
 * Logs each request and answers it through a responder copied under the same lock, so a test may
 * swap the responder or read the log while other threads send.
 */
#include "core/net/scripted_transport.h"

namespace velnor::net {

HttpResult ScriptedTransport::send(const HttpRequest& request) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    HttpRequest copy = request;
    // The logged copy drops the streaming callbacks, which may refer to objects that end with the
    // caller; the responder below still gets the original request.
    copy.onChunk = nullptr;
    copy.onStart = nullptr;
    requests_.push_back(std::move(copy));
    responder = responder_;
  }
  if (!responder) return unreachable("No reply scripted");
  // Runs with the mutex released, so a responder may itself call `requests()` or `setResponder()`
  // without deadlock.
  return responder(request);
}

void ScriptedTransport::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<HttpRequest> ScriptedTransport::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

HttpResult ScriptedTransport::reply(int status, std::string body) {
  HttpResult r;
  r.response = HttpResponse{status, {{"content-type", "application/json"}}, std::move(body)};
  return r;
}

HttpResult ScriptedTransport::unreachable(std::string message) {
  HttpResult r;
  r.failure = HttpFailure::Unreachable;
  r.message = std::move(message);
  return r;
}

}  // namespace velnor::net
