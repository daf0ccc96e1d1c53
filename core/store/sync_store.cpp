/*
 * Holds the state of sync and of the signed-in account, and publishes its public fields as they
 * are set. Setters that can refuse a value check it before storing, so an error leaves the old
 * state in place. Changes to the user or tokens also call the auth listener, after the new state
 * is stored. Conflicts take an extra step through named, which adds readable titles before the
 * list is kept and published.
 */
#include "core/store/sync_store.h"

#include "core/base/error.h"
#include "core/store/change_event.h"

namespace velnor {
namespace {
constexpr const char* kTopic = "sync";
// An absent value is sent as an explicit null, so listeners can tell that it was cleared.
Json optJson(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json(nullptr);
}
// Gives empty text for a missing key, a value that is not text or a row that is not an object, so
// callers can try one source after another without checks of their own.
std::string textOf(const Json& row, const char* key) {
  if (!row.is_object()) return "";
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}
}  // namespace

std::string recordKind(const std::string& table) {
  static const std::pair<const char*, const char*> kKinds[] = {
      {"stories", "story"},          {"parts", "part"},
      {"chapters", "chapter"},       {"scenes", "scene"},
      {"characters", "character"},   {"locations", "location"},
      {"world_notes", "world note"}, {"relationships", "relationship"}};
  for (const auto& [name, kind] : kKinds)
    if (table == name) return kind;
  return table;
}

// Returns a copy of the conflict with names added; an entry that is not an object passes through
// unchanged.
Json SyncStore::named(const Json& conflict) const {
  if (!conflict.is_object()) return conflict;
  Json out = conflict;
  // value() returns a temporary, and binding it to a const reference keeps it alive to the end of
  // the method. A version that is absent becomes null, which textOf reads as having no text.
  const Json& local = conflict.value("localVersion", Json(nullptr));
  const Json& cloud = conflict.value("serverVersion", Json(nullptr));
  std::string table = conflict.value("table", "");
  out["kind"] = recordKind(table);
  // This device's name for the row first: it is the one the writer last saw here.
  std::string title;
  // The first text that is not empty wins, trying all three keys on the local row before the cloud
  // row. A local character named "Mira" gives "Mira" even if the cloud calls her "Mira Vale"; if
  // neither row has a name, the title stays empty.
  for (const Json* row : {&local, &cloud})
    for (const char* key : {"title", "name", "kind"})  // a relationship goes by its kind
      if (title.empty()) title = textOf(*row, key);
  out["title"] = title;
  // Looks up the title of the row's parent, taking the parent's id from the local row or else from
  // the cloud row. Without an id, a lookup or a result, the field is left out instead of being set
  // empty.
  auto parent = [&](const char* column, const char* parentTable, const char* field) {
    std::string id = textOf(local, column);
    if (id.empty()) id = textOf(cloud, column);
    if (id.empty() || !titleLookup_) return;
    if (auto found = titleLookup_(parentTable, id)) out[field] = *found;
  };
  if (table == "scenes") parent("chapter_id", "chapters", "chapterTitle");
  if (table != "stories") parent("story_id", "stories", "storyTitle");
  return out;
}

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

// An unknown status throws before anything is stored or published, so listeners see only statuses
// from this list.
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
  // Called last so that the listener, when it reads the store, finds the new user already in
  // place.
  authChanged();
}

void SyncStore::setTokens(const std::optional<std::string>& accessToken,
                          const std::optional<std::string>& refreshToken) {
  // Both tokens are stored before the listener runs, so it never sees a new one beside an old one.
  // No event is published here.
  accessToken_ = accessToken;
  refreshToken_ = refreshToken;
  authChanged();
}

// User and status go out in one event and the listener runs once, after everything is reset. The
// pending count, conflicts and last sync time are kept.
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
  // The named list is built aside and then moved in, so an error partway leaves the earlier
  // conflicts untouched.
  Json list = Json::array();
  for (const auto& c : conflicts) list.push_back(named(c));
  conflicts_ = std::move(list);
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
