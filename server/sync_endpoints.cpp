#include "server/sync_endpoints.h"

#include <httplib.h>

#include <algorithm>

#include "core/base/error.h"
#include "core/base/json_text.h"
#include "core/store/ids.h"
#include "core/sync/client_version.h"
#include "core/sync/wire.h"
#include "server/http_plumbing.h"

namespace velnor::server {
namespace {

// The row as a receiver should store it: synchronised, at the version the service holds.
// `room` is about the size of the text, so a long row is not copied while it grows.
std::string storedData(Json& data, const std::string& version, size_t room = 0) {
  data["sync_status"] = "synced";
  data["server_updated_at"] = version;
  std::string text;
  text.reserve(room);
  appendJson(text, data);
  return text;
}

std::string tableOf(const Json& o, const std::string& where) {
  std::string t = requireText(o, "table", where);
  if (!sync::isSyncedTable(t)) throw badRequest(where + "unknown table '" + t + "'");
  return t;
}

std::string idOf(const Json& o, const std::string& where) {
  std::string id = requireText(o, "id", where);
  if (id.empty() || id.size() > 200) throw badRequest(where + "'id' must be 1 to 200 characters");
  return id;
}

}  // namespace

void SyncEndpoints::route(httplib::Server& server) {
  auto on = [&](Method method, const char* path,
                void (SyncEndpoints::*fn)(const httplib::Request&, httplib::Response&)) {
    server::route(
        server, method, path,
        [this, fn](const httplib::Request& q, httplib::Response& r) { (this->*fn)(q, r); },
        ctx_.log);
  };
  on(Method::Post, sync::path::kPush, &SyncEndpoints::push);
  on(Method::Get, sync::path::kPull, &SyncEndpoints::pull);
  on(Method::Post, sync::path::kResolve, &SyncEndpoints::resolve);
}

// A push from a version older than --min-client-version (or one that does not say its version,
// which is older still) is refused before anything is stored.
void SyncEndpoints::refuseOlderClients(const Json& body) const {
  if (ctx_.opt.minClientVersion.empty()) return;
  const Json* given = field(body, "client_version");
  std::string own = given && given->is_string() ? given->get<std::string>() : "";
  if (sync::isBelowMinimum(own, ctx_.opt.minClientVersion))
    throw ApiError{426, sync::kUpdateToSyncText};
}

void SyncEndpoints::push(const httplib::Request& req, httplib::Response& res) {
  auto owner = authorize(ctx_, req, false);
  Json b = readBody(req);
  std::string device = requireText(b, "device_id");
  if (device.empty() || device.size() > 200)
    throw badRequest("'device_id' must be 1 to 200 characters");
  refuseOlderClients(b);
  Json* changes = b.contains("changes") ? &b["changes"] : nullptr;
  if (!changes || !changes->is_array()) throw badRequest("'changes' must be an array");
  std::vector<PushRow> rows;
  rows.reserve(changes->size());
  const size_t room = req.body.size() / std::max<size_t>(1, changes->size());
  for (size_t i = 0; i < changes->size(); ++i) {
    Json& c = (*changes)[i];
    std::string where = "changes[" + std::to_string(i) + "]: ";
    if (!c.is_object()) throw badRequest(where + "each change must be an object");
    PushRow p;
    p.row.table = tableOf(c, where);
    p.row.id = idOf(c, where);
    p.row.operation = requireText(c, "operation", where);
    if (!sync::isOperation(p.row.operation))
      throw badRequest(where + "'operation' must be insert, update or delete");
    Json* data = c.contains("data") ? &c["data"] : nullptr;
    if (!data || !data->is_object()) throw badRequest(where + "'data' must be an object");
    p.row.version = requireText(c, "updated_at", where);
    if (p.row.version.empty()) throw badRequest(where + "'updated_at' must not be empty");
    if (const Json* seen = field(*data, "server_updated_at"); seen && seen->is_string())
      p.seenVersion = seen->get<std::string>();
    p.row.data = storedData(*data, p.row.version, room);
    p.keys.reserve(data->size());
    for (const auto& [key, value] : data->items()) p.keys.push_back(key);
    rows.push_back(std::move(p));
  }
  Json conflicts = ctx_.storage.push(owner.accountId, device, rows);
  ok(res, Json{{"conflicts", conflicts}});
}

void SyncEndpoints::pull(const httplib::Request& req, httplib::Response& res) {
  auto owner = authorize(ctx_, req, false);
  std::string device = req.get_param_value("device_id");
  if (device.empty() || device.size() > 200)
    throw badRequest("'device_id' is required and must be 1 to 200 characters");
  int64_t since = sync::readServiceCheckpoint(req.get_param_value("since"), owner.accountId);
  std::string account = owner.accountId;
  res.status = 200;
  // Streamed: a first pull of a large library never sits in memory whole.
  res.set_chunked_content_provider(
      "application/json", [this, account, device, since](size_t, httplib::DataSink& sink) {
        std::string buf;
        bool first = true;
        auto flush = [&](size_t atLeast) {
          if (buf.size() < atLeast) return;
          if (!sink.write(buf.data(), buf.size())) throw Error::io("the client went away");
          buf.clear();
        };
        try {
          ctx_.storage.pull(
              account, device, since,
              [&](int64_t checkpoint) {
                buf += sync::kSuccessOpening;
                buf += "{\"checkpoint\":";
                appendJsonString(buf, sync::serviceCheckpoint(account, checkpoint));
                buf += ",\"changes\":[";
              },
              [&](const StoredRow& r) {
                if (!first) buf += ',';
                first = false;
                sync::appendChange(buf, r.table, r.operation, r.id, r.data, r.version);
                flush(256 * 1024);
              });
          buf += "]}}";  // the changes, the data, the envelope
          flush(0);
          sink.done();
          return true;
        } catch (const std::exception& e) {
          ctx_.log(std::string("[http] pull failed: ") + e.what());
          return false;
        }
      });
}

// A resolve must say which device decided and against which cloud version; one from a version
// of Velnor that says neither (or one older than --min-client-version) is refused before anything
// is read further, since taking it could overwrite text its writer never saw.
void SyncEndpoints::resolve(const httplib::Request& req, httplib::Response& res) {
  auto owner = authorize(ctx_, req, false);
  Json b = readBody(req);
  const Json* device = field(b, "device_id");
  if (!device || !device->is_string()) throw ApiError{426, sync::kUpdateToResolveText};
  const Json* given = field(b, "client_version");
  if (!ctx_.opt.minClientVersion.empty() &&
      sync::isBelowMinimum(given && given->is_string() ? given->get<std::string>() : "",
                           ctx_.opt.minClientVersion))
    throw ApiError{426, sync::kUpdateToResolveText};
  std::string deviceId = device->get<std::string>();
  if (deviceId.empty() || deviceId.size() > 200)
    throw badRequest("'device_id' must be 1 to 200 characters");
  Json* list = b.contains("resolutions") ? &b["resolutions"] : nullptr;
  if (!list || !list->is_array()) throw badRequest("'resolutions' must be an array");
  std::vector<Resolution> choices;
  for (size_t i = 0; i < list->size(); ++i) {
    Json& r = (*list)[i];
    std::string where = "resolutions[" + std::to_string(i) + "]: ";
    if (!r.is_object()) throw badRequest(where + "each resolution must be an object");
    const Json* cloud = field(r, "cloud_version");
    if (!cloud || !cloud->is_string()) throw ApiError{426, sync::kUpdateToResolveText};
    Resolution c;
    c.cloudVersion = cloud->get<std::string>();
    c.row.table = tableOf(r, where);
    c.row.id = idOf(r, where);
    std::string winner = requireText(r, "winner", where);
    if (winner != "local" && winner != "server")
      throw badRequest(where + "'winner' must be local or server");
    c.keepLocal = winner == "local";
    if (c.keepLocal) {
      Json* data = r.contains("data") ? &r["data"] : nullptr;
      if (!data || !data->is_object())
        throw badRequest(where + "'data' must be the row when the winner is local");
      const Json* updated = field(*data, "updated_at");
      c.row.version = updated && updated->is_string() && !updated->get<std::string>().empty()
                          ? updated->get<std::string>()
                          : nowIso(ctx_.clock);
      const Json* deleted = field(*data, "deleted_at");
      // A resolved row is one the service holds already: never an insert.
      c.row.operation = sync::pushedOperation(deleted && !deleted->is_null(), true);
      c.row.data = storedData(*data, c.row.version);
    }
    choices.push_back(std::move(c));
  }
  std::vector<StoredRow> moved = ctx_.storage.resolve(owner.accountId, deviceId, choices);
  if (moved.empty()) return ok(res, nullptr);
  std::string changed = "[";
  for (const StoredRow& r : moved) {
    if (changed.size() > 1) changed += ',';
    sync::appendChange(changed, r.table, r.operation, r.id, r.data, r.version);
  }
  changed += ']';
  res.status = sync::kCloudChangedStatus;
  res.set_content(sync::failureReply(
                      "The cloud version changed since this conflict was shown",
                      Json{{"code", sync::kCloudChangedCode}, {"changed", Json::parse(changed)}}),
                  "application/json");
}

}  // namespace velnor::server
