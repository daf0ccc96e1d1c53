#pragma once
// The access log's one line per request: method, routed path, status, time taken and the
// account the request acted for, e.g. `[http] POST /sync/push 200 12.4ms account=3f…`. Never a
// query string, a header, a body, a token, a password or a network address; a path the service
// does not route is logged as `(unrouted)`, since a client may put anything in it.
//
// The state is per worker thread, one request at a time: requestBegan when the head is read,
// the rest from the handler, requestLogLine when the reply is written (which also resets).
#include <string>

namespace velnor::server {

void requestBegan();
// The request reached one of the service's own routes.
void requestRouted();
// The request acts for this account (a checked token, or a sign-in that succeeded).
void noteRequestAccount(const std::string& accountId);
std::string requestLogLine(const std::string& method, const std::string& path, int status);

}  // namespace velnor::server
