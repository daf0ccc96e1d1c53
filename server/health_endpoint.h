#pragma once
// GET /health for a load balancer's checks: 200 {"database":"ok"} when this instance reaches its
// database (one trivial query), 503 {"database":"unreachable"} otherwise. No token, no rate
// limit, no sweep; a healthy answer is left out of the access log, since a balancer asks every
// few seconds, and an unhealthy one is logged as its access line only. Runs on a worker thread.
namespace httplib {
class Server;
}

namespace velnor::server {

struct ServiceContext;

inline constexpr const char* kHealthPath = "/health";

void routeHealth(httplib::Server& server, const ServiceContext& ctx);

}  // namespace velnor::server
