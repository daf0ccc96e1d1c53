#pragma once
// The oldest application version the sync service takes pushes from, as it announces it in a
// header of every reply (kMinClientVersionHeader in core/sync/wire.h: sign-in, token refresh, push,
// pull). A device older than that stops pushing: its rows stay pending, untouched, until it is
// updated; pulling goes on, so the writer still receives the work of other devices (a pulled row
// never overwrites a pending one).
//
// Thread-safe: requests on any thread note what they heard; the engine reads it.
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velnor::sync {

// The sync status the writer sees while the service asks for a newer version.
inline constexpr const char* kUpdateToSyncText = "Update Velnor to keep syncing";
// The service's answer to a resolve from a version that does not say which device decided and
// against which cloud version: such a choice could overwrite text the writer never saw.
inline constexpr const char* kUpdateToResolveText = "Update Velnor to resolve this conflict";

// The oldest version whose editor keeps every part of the scene content format this version
// writes: a paragraph's `dir` and the comment marks (`<span data-comment>`). An older one drops
// them from a scene it saves, and pushes that. A service whose writers use them announces at
// least this with --min-client-version.
inline constexpr const char* kOldestVersionKeepingContent = "0.3.0";

// True when `version` is older than `minimum`. An empty or unreadable minimum is no minimum; an
// unreadable own version counts as older than any minimum.
bool isBelowMinimum(std::string_view version, std::string_view minimum);

// What the service announces in the headers of its replies: the oldest version it takes pushes
// from and the synchronised tables it knows.
class AnnouncedMinimum {
 public:
  // A reply's header value; a reply without the header means the service asks for none.
  void note(std::string minimum);
  std::string value() const;

  // The reply's table list (comma-separated); nothing when it has no such header, which is a
  // service from before tables were announced: it knows the first schema's tables only.
  void noteTables(std::optional<std::string> tables);
  // The synchronised tables added after the first schema that the service did not announce; a
  // device pushes no row of these.
  std::set<std::string> unannouncedTables() const;

 private:
  mutable std::mutex mutex_;
  std::string minimum_;
  std::set<std::string> tables_;
};

}  // namespace velnor::sync
