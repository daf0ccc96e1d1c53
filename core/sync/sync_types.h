#pragma once
// What travels between this device and the sync service: one changed row, the replies of push
// and pull, a writer's choice in a conflict, and a completed sign-in.
#include <cstddef>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velnor::sync {

// The checkpoint of a device that has never pulled.
inline constexpr const char* kEpochCheckpoint = "1970-01-01T00:00:00.000Z";
// The service's checkpoints are opaque text: one longer than this, or holding anything but
// letters, digits and "._:-", means the beginning (it could not go into a request's address).
inline constexpr std::size_t kMaxCheckpointLength = 256;
// `checkpoint` when it is usable, else the epoch.
std::string usableCheckpoint(const std::string& checkpoint);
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
// The row's data as a tree, from `dataText` when it has one.
Json dataOf(const SyncChange& change);
Json toJson(const SyncChange& change);
// Reads the five keys of a pulled change; throws Error::format when one is missing or mistyped.
// Takes the row's data out of `json` rather than copying it (a pull holds thousands).
SyncChange changeFromJson(Json&& json);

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
