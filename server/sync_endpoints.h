#pragma once
// The sync endpoints: push (the rows that do not conflict are stored, the ids of those that do
// are returned), pull (every change after the checkpoint, read whole while the database
// connection is held and written after it is released; a few at once per account) and resolve (the
// writer's choice in a conflict). What travels is core/sync/wire.h; what is kept, and which pushed
// row conflicts, is the Storage's.
//
// Handlers run on the server's worker threads and keep no state between requests. The context
// and the endpoints must outlive the server they are routed on.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/base/json.h"
#include "server/http_plumbing.h"
#include "server/service_context.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace velnor::server {

// The key lists of one push's rows, one copy of each: the rows of a table mostly share theirs.
// Bounded, so a push of rows that all differ keeps one list per row and no more.
class KeyLists {
 public:
  std::shared_ptr<const std::string> share(std::string keys);

 private:
  static constexpr size_t kMostLists = 256;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> lists_;
};

class SyncEndpoints {
 public:
  explicit SyncEndpoints(ServiceContext& ctx) : ctx_(ctx) {}
  void route(httplib::Server& server);

 private:
  void refuseOlderClients(const Json& body) const;
  // One pushed change as the row to store; refuses (400) a faulty one, naming its index.
  PushRow pushedRow(Json& change, size_t index, KeyLists& keyLists) const;
  // One of the account's concurrent pulls, held until the reply is written; refuses (429) past
  // the limit.
  std::shared_ptr<void> pullSlot(const std::string& account);

  void push(const httplib::Request& req, httplib::Response& res, Body& body);
  void pull(const httplib::Request& req, httplib::Response& res, Body& body);
  void resolve(const httplib::Request& req, httplib::Response& res, Body& body);

  ServiceContext& ctx_;
  std::mutex pullsMutex_;
  std::unordered_map<std::string, int> pulls_;  // running pulls per account
};

}  // namespace velnor::server
