/*
 * Answers the health path by pinging the storage on the connection's worker and turning a thrown
 * std::exception into a 503 reply.
 */
#include "server/health_endpoint.h"

#include <httplib.h>

#include "server/connection_guard.h"
#include "server/request_log.h"
#include "server/service_context.h"

namespace velnor::server {

void routeHealth(httplib::Server& server, const ServiceContext& ctx) {
  const ServiceContext* context = &ctx;
  server.Get(kHealthPath, [context](const httplib::Request&, httplib::Response& res) {
    requestRouted();
    // No body is awaited, so the deadline set by headRead is lifted before the ping.
    ConnectionGuard::answering();
    bool reached = true;
    try {
      context->storage.ping();
    } catch (const std::exception&) {
      reached = false;
    }
    res.status = reached ? 200 : 503;
    res.set_content(reached ? R"({"database":"ok"})" : R"({"database":"unreachable"})",
                    "application/json");
  });
}

}  // namespace velnor::server
