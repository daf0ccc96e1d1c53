#include "server/sync_endpoints.h"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/json_text.h"
#include "core/store/ids.h"
#include "core/store/synced_schema.h"
#include "core/sync/client_version.h"
#include "core/sync/wire.h"
#include "server/connection_guard.h"
#include "server/http_plumbing.h"

namespace velnor::server {
namespace {

// Ids are 36-character UUIDs and versions 24-character timestamps; the bounds leave room
// without letting a client grow the service's own columns.
constexpr size_t kMaxIdBytes = 200;
constexpr size_t kMaxVersionBytes = 64;
// Pull replies at least this long hand their memory back once written.
constexpr size_t kLargeReplyBytes = size_t(16) << 20;
// A reply is handed to the connection in pieces of this size, so progress is seen.
constexpr size_t kWriteBytes = size_t(256) << 10;
// A pull's reply is kept in pieces of about this size.
constexpr size_t kPieceBytes = size_t(1) << 20;

// The row as a receiver should store it: synchronised, at the version the service holds.
// `room` is about the size of the text, so a long row is not copied while it grows.
std::string storedData(Json& data, const std::string& version, size_t room = 0) {
  data["sync_status"] = "synced";
  data["server_updated_at"] = version;
  std::string text;
  text.reserve(room);
  appendJson(text, data);
  // A push holds a million of these at once: no room left over from growing.
  if (text.capacity() > text.size() + text.size() / 8) text.shrink_to_fit();
  return text;
}

std::string tableOf(const Json& o, const std::string& where) {
  std::string t = requireText(o, "table", where);
  if (!sync::isSyncedTable(t)) throw badRequest(where + "unknown table '" + t + "'");
  return t;
}

std::string idOf(const Json& o, const std::string& where) {
  return requireStoredText(o, "id", kMaxIdBytes, where);
}

}  // namespace

std::shared_ptr<const std::string> KeyLists::share(std::string keys) {
  if (auto it = lists_.find(keys); it != lists_.end()) return it->second;
  auto list = std::make_shared<const std::string>(std::move(keys));
  if (lists_.size() < kMostLists) lists_.emplace(*list, list);
  return list;
}

void SyncEndpoints::route(httplib::Server& server) {
  auto on = [&](Method method, const char* path,
                void (SyncEndpoints::*fn)(const httplib::Request&, httplib::Response&, Body&)) {
    server::route(
        server, method, path,
        [this, fn](const httplib::Request& q, httplib::Response& r, Body& b) {
          (this->*fn)(q, r, b);
        },
        ctx_);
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

PushRow SyncEndpoints::pushedRow(Json& c, size_t index, KeyLists& keyLists) const {
  std::string where = "changes[" + std::to_string(index) + "]: ";
  if (!c.is_object()) throw badRequest(where + "each change must be an object");
  // The catalogue's and the wire's own words: the row keeps views of them, not copies.
  std::string_view table = findSyncedTable(tableOf(c, where))->name;
  std::string id = idOf(c, where);
  std::string operation = requireText(c, "operation", where);
  if (!sync::isOperation(operation))
    throw badRequest(where + "'operation' must be insert, update or delete");
  std::string_view op = operation == "insert"   ? "insert"
                        : operation == "update" ? "update"
                                                : "delete";
  Json* data = c.contains("data") ? &c["data"] : nullptr;
  if (!data || !data->is_object()) throw badRequest(where + "'data' must be an object");
  std::string version = requireStoredText(c, "updated_at", kMaxVersionBytes, where);
  std::optional<std::string> seen;
  if (const Json* s = field(*data, "server_updated_at"); s && s->is_string())
    seen = s->get<std::string>();
  std::string text = storedData(*data, version);
  std::string keys = "[";
  for (const auto& [key, value] : data->items()) {
    if (keys.size() > 1) keys += ',';
    appendJsonString(keys, key);
  }
  keys += ']';
  return PushRow(table, op, id, version, text,
                 seen ? std::optional<std::string_view>(*seen) : std::nullopt,
                 keyLists.share(std::move(keys)));
}

// The body's tree would take about fifteen times its text: each change is turned into its row
// as soon as it is parsed and dropped from the tree, so only one is ever built. Nesting is
// refused first, as the core's reading does.
void SyncEndpoints::push(const httplib::Request& req, httplib::Response& res, Body& body) {
  auto owner = authorize(ctx_, req, false);
  const std::string& text = body.text(ctx_.opt.maxBodyBytes);
  if (nestsDeeperThan(text, kMaxJsonDepth))
    throw badRequest("The request body is nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels");
  std::vector<PushRow> rows;
  // Room for every change up front (each names its table once), so the list never holds two
  // copies of itself while it grows.
  size_t expected = 0;
  for (size_t at = text.find("\"table\""); at != std::string::npos;
       at = text.find("\"table\"", at + 7))
    ++expected;
  rows.reserve(expected);
  KeyLists keyLists;
  std::optional<ApiError> refused;  // the first faulty change, reported after the body's fields
  std::string key;
  bool inChanges = false;
  size_t index = 0;
  using Event = Json::parse_event_t;
  auto each = [&](int depth, Event event, Json& parsed) {
    if (depth == 1 && event == Event::key) {
      key = parsed.get<std::string>();
    } else if (depth == 1 && (event == Event::array_start || event == Event::array_end)) {
      inChanges = event == Event::array_start && key == "changes";
    } else if (inChanges && depth == 2 && (event == Event::object_end || event == Event::value)) {
      if (!refused) try {
          rows.push_back(pushedRow(parsed, index, keyLists));
        } catch (const ApiError& e) {
          refused = e;
        }
      ++index;
      return false;
    }
    return true;
  };
  Json b = Json::parse(text, each, false);
  body.discard();  // parsed: the text is not needed again
  if (b.is_discarded()) throw badRequest("The request body is not valid JSON");
  if (!b.is_object()) throw badRequest("The request body must be a JSON object");
  std::string device = requireStoredText(b, "device_id", kMaxIdBytes);
  refuseOlderClients(b);
  const Json* changes = field(b, "changes");
  if (!changes || !changes->is_array()) throw badRequest("'changes' must be an array");
  if (refused) throw *refused;
  Json conflicts = ctx_.storage.push(owner.accountId, device, rows);
  ok(res, Json{{"conflicts", conflicts}});
}

void SyncEndpoints::pull(const httplib::Request& req, httplib::Response& res, Body&) {
  auto owner = authorize(ctx_, req, false);
  std::string device = req.get_param_value("device_id");
  if (device.empty() || device.size() > kMaxIdBytes)
    throw badRequest("'device_id' is required and must be 1 to 200 characters");
  checkStoredText(device, "device_id", kMaxIdBytes);
  int64_t since = sync::readServiceCheckpoint(req.get_param_value("since"), owner.accountId);
  std::string account = owner.accountId;
  auto slot = pullSlot(account);
  // The whole reply is read while the database connection is held, and written after it went
  // back to the pool: a slow reader never holds a connection.
  // In pieces of about a megabyte: no copy of the whole reply while it grows, and each piece
  // is freed once written.
  struct Pieces {
    std::vector<std::string> parts;
    size_t size = 0;
    size_t next = 0;  // the first piece not yet wholly written
    size_t at = 0;    // how much of it is
    std::string& tail() {
      if (parts.empty() || parts.back().size() >= kPieceBytes) {
        parts.emplace_back();
        parts.back().reserve(kPieceBytes + kPieceBytes / 4);
      }
      return parts.back();
    }
  };
  auto reply = std::make_shared<Pieces>();
  bool first = true;
  reply->tail() += sync::kSuccessOpening;
  reply->tail() += "{\"changes\":[";
  Storage::PullPage page = ctx_.storage.pull(
      account, device, since, ctx_.opt.pullRows, ctx_.opt.pullBytes, [&](const StoredRow& r) {
        std::string& out = reply->tail();
        if (!first) out += ',';
        first = false;
        sync::appendChange(out, r.table, r.operation, r.id, r.data, r.version);
      });
  // The checkpoint comes after the changes: it is known once the page is full.
  std::string& end = reply->tail();
  end += "],\"checkpoint\":";
  appendJsonString(end, sync::serviceCheckpoint(account, page.checkpoint));
  end += page.more ? ",\"more\":true}}" : ",\"more\":false}}";  // the data, the envelope
  for (const auto& part : reply->parts) reply->size += part.size();
  if (reply->size >= kLargeReplyBytes) handBackMemoryAfterReply();
  res.status = 200;
  ConnectionGuard::writing(reply->size);
  res.set_content_provider(reply->size, "application/json",
                           [reply, slot](size_t, size_t length, httplib::DataSink& sink) {
                             Pieces& r = *reply;
                             if (r.next >= r.parts.size()) return false;
                             std::string& part = r.parts[r.next];
                             size_t n = std::min({length, kWriteBytes, part.size() - r.at});
                             if (!sink.write(part.data() + r.at, n)) return false;
                             ConnectionGuard::progress(n);
                             r.at += n;
                             if (r.at == part.size()) {
                               std::string().swap(part);
                               ++r.next;
                               r.at = 0;
                             }
                             return true;
                           });
}

std::shared_ptr<void> SyncEndpoints::pullSlot(const std::string& account) {
  std::lock_guard g(pullsMutex_);
  int& running = pulls_[account];
  if (running >= ctx_.opt.connections.pullsPerAccount) {
    if (running == 0) pulls_.erase(account);
    throw ApiError{429, "Too many pulls of this account at once; please try again shortly"};
  }
  ++running;
  return std::shared_ptr<void>(nullptr, [this, account](void*) {
    std::lock_guard g(pullsMutex_);
    if (--pulls_[account] <= 0) pulls_.erase(account);
  });
}

// A resolve must say which device decided and against which cloud version; one from a version
// of Velnor that says neither (or one older than --min-client-version) is refused before anything
// is read further, since taking it could overwrite text its writer never saw.
void SyncEndpoints::resolve(const httplib::Request& req, httplib::Response& res, Body& body) {
  auto owner = authorize(ctx_, req, false);
  Json b = readBody(body, ctx_.opt.maxBodyBytes);
  const Json* device = field(b, "device_id");
  if (!device || !device->is_string()) throw ApiError{426, sync::kUpdateToResolveText};
  const Json* given = field(b, "client_version");
  if (!ctx_.opt.minClientVersion.empty() &&
      sync::isBelowMinimum(given && given->is_string() ? given->get<std::string>() : "",
                           ctx_.opt.minClientVersion))
    throw ApiError{426, sync::kUpdateToResolveText};
  std::string deviceId = device->get<std::string>();
  if (deviceId.empty() || deviceId.size() > kMaxIdBytes)
    throw badRequest("'device_id' must be 1 to 200 characters");
  checkStoredText(deviceId, "device_id", kMaxIdBytes);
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
      checkStoredText(c.row.version, "updated_at", kMaxVersionBytes, where);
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
