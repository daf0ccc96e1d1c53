#pragma once
// The sync endpoints: push (the rows that do not conflict are stored, the ids of those that do
// are returned), pull (streamed, every change after the checkpoint) and resolve (the writer's
// choice in a conflict). What travels is core/sync/wire.h; what is kept, and which pushed row
// conflicts, is the Storage's.
//
// Handlers run on the server's worker threads and keep no state between requests. The context
// and the endpoints must outlive the server they are routed on.
#include "core/base/json.h"
#include "server/service_context.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace velnor::server {

class SyncEndpoints {
 public:
  explicit SyncEndpoints(ServiceContext& ctx) : ctx_(ctx) {}
  void route(httplib::Server& server);

 private:
  void refuseOlderClients(const Json& body) const;

  void push(const httplib::Request& req, httplib::Response& res);
  void pull(const httplib::Request& req, httplib::Response& res);
  void resolve(const httplib::Request& req, httplib::Response& res);

  ServiceContext& ctx_;
};

}  // namespace velnor::server
