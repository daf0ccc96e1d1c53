#include "core/store/sync_store.h"

#include "core/base/error.h"
#include "core/store/change_event.h"

namespace velnor {
namespace {
constexpr const char* kTopic = "sync";
Json optJson(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json(nullptr);
}
}  // namespace

SyncStore::SyncStore(EventSink& events, std::string apiBaseUrl)
    : events_(events), apiBaseUrl_(std::move(apiBaseUrl)) {}

Json SyncStore::snapshot() const {
  ChangeEvent e;
  e.set("status", status_)
      .set("user", user_)
      .set("pendingCount", pendingCount_)
      .set("conflicts", conflicts_)
      .set("lastSyncedAt", optJson(lastSyncedAt_))
      .set("apiBaseUrl", apiBaseUrl_);
  return e.payload();
}

void SyncStore::setStatus(const std::string& status) {
  static const char* kStatuses[] = {"idle",  "syncing", "synced",         "conflict",
                                    "error", "offline", "update_required"};
  bool known = false;
  for (const char* s : kStatuses) known = known || status == s;
  if (!known) throw Error::invalidArgument("Unknown sync status " + status);
  status_ = status;
  ChangeEvent().set("status", status_).publish(events_, kTopic);
}

void SyncStore::setUser(const Json& user) {
  if (!user.is_null() && !user.is_object()) {
    throw Error::invalidArgument("A user must be an object or null");
  }
  user_ = user;
  ChangeEvent().set("user", user_).publish(events_, kTopic);
  authChanged();
}

void SyncStore::setTokens(const std::optional<std::string>& accessToken,
                          const std::optional<std::string>& refreshToken) {
  accessToken_ = accessToken;
  refreshToken_ = refreshToken;
  authChanged();
}

void SyncStore::clearAuth() {
  user_ = nullptr;
  accessToken_.reset();
  refreshToken_.reset();
  status_ = "idle";
  ChangeEvent().set("user", user_).set("status", status_).publish(events_, kTopic);
  authChanged();
}

void SyncStore::setPendingCount(int64_t count) {
  pendingCount_ = count;
  ChangeEvent().set("pendingCount", pendingCount_).publish(events_, kTopic);
}

void SyncStore::setConflicts(const Json& conflicts) {
  if (!conflicts.is_array()) throw Error::invalidArgument("Conflicts must be a list");
  conflicts_ = conflicts;
  ChangeEvent().set("conflicts", conflicts_).publish(events_, kTopic);
}

void SyncStore::setLastSyncedAt(const std::optional<std::string>& at) {
  lastSyncedAt_ = at;
  ChangeEvent().set("lastSyncedAt", optJson(lastSyncedAt_)).publish(events_, kTopic);
}

void SyncStore::setApiBaseUrl(const std::string& url) {
  apiBaseUrl_ = url;
  ChangeEvent().set("apiBaseUrl", apiBaseUrl_).publish(events_, kTopic);
}

}  // namespace velnor
