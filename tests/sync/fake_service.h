#pragma once
// A small in-memory sync service behind a scripted transport, for tests: accounts are not
// checked, rows are kept by id with their own `updated_at` as version, pulls list every change
// after a sequence number (the checkpoint) and, for a device, every row it last pushed in
// conflict. A pushed row conflicts when the service holds a newer version than the one the row
// was last synchronised with.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/net/scripted_transport.h"
#include "core/store/synced_schema.h"
#include "core/sync/wire.h"

namespace velnor::testing {

class FakeSyncService {
 public:
  FakeSyncService() {
    transport = std::make_shared<net::ScriptedTransport>(
        [this](const net::HttpRequest& r) { return handle(r); });
  }

  std::shared_ptr<net::ScriptedTransport> transport;
  // Called with each push before it is stored (a slow push: the test edits locally here).
  std::function<void()> onPush;
  // Replies to refuse the next requests with (status, body), in order.
  std::vector<std::pair<int, std::string>> refusals;
  std::string acceptedToken = "access-1";
  // Announced on every reply when set, as the real service's --min-client-version does.
  std::string minimumVersion;
  // The tables it stores, announced on every reply; nothing means every synchronised table. A
  // push naming another table is refused whole, as an older service does.
  std::optional<std::set<std::string>> knownTables;

  struct Row {
    std::string table;
    Json data;
    std::string version;
    long seq = 0;
  };
  std::map<std::string, Row> rows;
  std::map<std::string, std::set<std::string>> conflictsFor;  // device -> ids

  net::HttpResult handle(const net::HttpRequest& req) {
    std::unique_lock lock(mutex_);
    if (!refusals.empty()) {
      auto [status, body] = refusals.front();
      refusals.erase(refusals.begin());
      return net::ScriptedTransport::reply(status, body);
    }
    std::string path = req.url.substr(req.url.find('/', 8));
    Json body = req.body ? Json::parse(*req.body) : Json();
    if (path == "/auth/refresh") {
      return ok(Json{{"access_token", acceptedToken}, {"refresh_token", "refresh-next"}});
    }
    if (path == "/sync/push") {
      if (!minimumVersion.empty() && body.value("client_version", "") < minimumVersion) {
        net::HttpResult r = net::ScriptedTransport::reply(
            426, R"({"success":false,"error":{"message":"Update Velnor to keep syncing"}})");
        r.response->headers.emplace_back("x-velnor-min-client-version", minimumVersion);
        return r;
      }
      if (onPush) {
        auto hook = onPush;
        lock.unlock();
        hook();
        lock.lock();
      }
      if (knownTables)
        for (const auto& c : body["changes"])
          if (!knownTables->count(c["table"].get<std::string>()))
            return net::ScriptedTransport::reply(
                400, R"({"success":false,"error":{"message":"unknown table"}})");
      Json conflicts = Json::array();
      std::string device = body["device_id"];
      for (const auto& c : body["changes"]) {
        std::string id = c["id"];
        auto it = rows.find(id);
        Json base = c["data"].value("server_updated_at", Json());
        if (it != rows.end() &&
            (!base.is_string() || base.get<std::string>() != it->second.version)) {
          conflicts.push_back(id);
          conflictsFor[device].insert(id);
          continue;
        }
        store(c["table"], id, c["data"]);
      }
      return ok(Json{{"conflicts", conflicts}});
    }
    if (path.rfind("/sync/pull", 0) == 0) {
      std::string device = query(path, "device_id");
      std::string since = query(path, "since");
      long from = since.find('T') != std::string::npos ? 0 : std::stol(since);
      std::vector<std::pair<long, std::string>> listed;
      for (const auto& [id, row] : rows)
        if (row.seq > from || conflictsFor[device].count(id)) listed.emplace_back(row.seq, id);
      std::sort(listed.begin(), listed.end());
      Json changes = Json::array();
      for (const auto& [seq, id] : listed) {
        const Row& row = rows[id];
        Json data = row.data;
        data["sync_status"] = "synced";
        data["server_updated_at"] = row.version;
        changes.push_back(
            Json{{"table", row.table},
                 {"operation", data.value("deleted_at", Json()).is_null() ? "update" : "delete"},
                 {"id", id},
                 {"data", data},
                 {"updated_at", row.version}});
      }
      return ok(Json{{"changes", changes}, {"checkpoint", std::to_string(sequence_)}});
    }
    if (path == "/sync/resolve") {
      for (const auto& r : body["resolutions"]) {
        std::string id = r["id"];
        for (auto& [device, ids] : conflictsFor) ids.erase(id);
        if (r["winner"] == "local") store(r["table"], id, r["data"]);
      }
      return ok(nullptr);
    }
    return net::ScriptedTransport::reply(
        404, R"({"success":false,"error":{"message":"No such endpoint"}})");
  }

  // Writes a row as if another device had pushed it.
  void store(const std::string& table, const std::string& id, const Json& data) {
    rows[id] = {table, data, data.value("updated_at", std::string()), ++sequence_};
  }

 private:
  net::HttpResult ok(const Json& data) const {
    net::HttpResult r = net::ScriptedTransport::reply(200, sync::successReply(data));
    if (!minimumVersion.empty())
      r.response->headers.emplace_back("x-velnor-min-client-version", minimumVersion);
    std::string tables;
    if (knownTables)
      for (const auto& t : *knownTables) tables += (tables.empty() ? "" : ",") + t;
    else
      for (const auto& t : syncedTableNames()) tables += (tables.empty() ? "" : ",") + t;
    r.response->headers.emplace_back("x-velnor-tables", tables);
    return r;
  }
  static std::string query(const std::string& path, const std::string& key) {
    auto at = path.find(key + "=");
    if (at == std::string::npos) return "";
    auto end = path.find('&', at);
    std::string v =
        path.substr(at + key.size() + 1,
                    end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '%' && i + 2 < v.size()) {
        out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else
        out += v[i];
    }
    return out;
  }
  std::mutex mutex_;
  long sequence_ = 0;
};

}  // namespace velnor::testing
