#pragma once
// What travels between this device and the sync service, as the device holds it: one changed
// row, the replies of push and pull, a writer's choice in a conflict, and a completed sign-in.
// How each is written and read on the wire is in core/sync/wire.h.
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velnor::sync {

// The date of the terms the consent box refers to; sent with every registration.
inline constexpr const char* kTermsVersion = "2026-05-24";

struct SyncChange {
  std::string table;
  std::string operation;  // "insert", "update" or "delete"
  std::string id;
  Json data = Json::object();
  std::string updatedAt;
  // A row collected for a push carries its data as JSON text here instead of in `data`: the
  // text goes into the push body as it is, with no tree of ten thousand rows built in between.
  std::string dataText = {};
};

struct PushResult {
  std::vector<std::string> conflicts;
  Json failed = Json::array();  // the service's elements, each with at least `id`
};

struct PullResult {
  std::vector<SyncChange> changes;
  std::string checkpoint;
};

struct ConflictResolution {
  std::string id;
  std::string table;
  std::string winner;        // "local" or "server"
  Json localData = nullptr;  // sent only when the winner is "local"
  Json serverData = nullptr;
};

struct AuthResult {
  Json user;
  std::string accessToken;
  std::string refreshToken;
};

// One conflict as the dialog shows it.
struct SyncConflict {
  std::string table;
  std::string id;
  Json localVersion;
  Json serverVersion;
};
Json toJson(const SyncConflict& conflict);

}  // namespace velnor::sync
