#pragma once
// The shared sync and account state: status, the signed-in user, tokens, pending count,
// conflicts, the last sync time and the service's base URL. Only fields and setters live
// here; the sync engine and the account flow drive them.
//
// Each conflict is published as the engine found it plus what the dialog names it by: `kind`
// ("scene", "world note", …), `title` (this device's title, or name), and, where the row has
// them, `chapterTitle` and `storyTitle`.
//
// Changes are published on the topic "sync" as fields. The tokens never leave the core: they
// are not part of any event or snapshot (the page learns only whether a user is signed in).
//
// Not thread-safe: one thread at a time. The sink must outlive the store.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/json.h"

namespace velnor {

class EventSink;

// The maker's sync service; a build or the environment may point elsewhere.
inline constexpr const char* kDefaultSyncBaseUrl = "https://sync.velnor.app";

// What the writer calls a row of a synchronised table: "scene" for "scenes", "world note" for
// "world_notes"; the table's own name for a table outside the seven.
std::string recordKind(const std::string& table);

class SyncStore {
 public:
  explicit SyncStore(EventSink& events, std::string apiBaseUrl = kDefaultSyncBaseUrl);

  // "idle", "syncing", "synced", "conflict", "error", "offline" or "update_required" (the
  // service asks for a newer version of the program before it takes this device's changes).
  const std::string& status() const { return status_; }
  const Json& user() const { return user_; }  // null when signed out
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }
  int64_t pendingCount() const { return pendingCount_; }
  const Json& conflicts() const { return conflicts_; }  // a JSON array
  const std::optional<std::string>& lastSyncedAt() const { return lastSyncedAt_; }
  const std::string& apiBaseUrl() const { return apiBaseUrl_; }

  // Every field except the tokens, as one event payload.
  Json snapshot() const;

  // Throws Error::invalidArgument for a status outside the seven.
  void setStatus(const std::string& status);
  void setUser(const Json& user);
  void setTokens(const std::optional<std::string>& accessToken,
                 const std::optional<std::string>& refreshToken);
  // Signs out: no user, no tokens, status "idle".
  void clearAuth();
  void setPendingCount(int64_t count);
  // Adds the names above to each conflict; throws Error::invalidArgument unless a list.
  void setConflicts(const Json& conflicts);
  void setLastSyncedAt(const std::optional<std::string>& at);
  // The service in use, from the fixed configuration (set once at start; no screen edits it).
  void setApiBaseUrl(const std::string& url);

  // Called (on the store's thread) after every change of the user or the tokens; the sync
  // controller follows the account through it.
  void setAuthListener(std::function<void()> listener) { authListener_ = std::move(listener); }

  // The title of the story or chapter (table "stories" or "chapters") with this id, or nothing.
  // Set by the store context; without it conflicts carry no chapter or story titles.
  using TitleLookup =
      std::function<std::optional<std::string>(const std::string& table, const std::string& id)>;
  void setTitleLookup(TitleLookup lookup) { titleLookup_ = std::move(lookup); }

 private:
  void authChanged() const {
    if (authListener_) authListener_();
  }
  Json named(const Json& conflict) const;
  std::function<void()> authListener_;
  TitleLookup titleLookup_;
  EventSink& events_;
  std::string status_ = "idle";
  Json user_ = nullptr;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
  int64_t pendingCount_ = 0;
  Json conflicts_ = Json::array();
  std::optional<std::string> lastSyncedAt_;
  std::string apiBaseUrl_;
};

}  // namespace velnor
