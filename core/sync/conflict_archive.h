#pragma once
// What a settled sync conflict keeps of the version the writer did not choose, so that no
// version is lost: for a scene, a kept snapshot in its version history ("Other device's version,
// 2 January 2027, 14:05"), which the five-snapshot pruning never removes; for any other record,
// an entry of the conflict archive, a table of this device only (never synchronised) holding both
// versions for 90 days.
//
// Not thread-safe: the store's thread only. Database errors come out as velnor::Error.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/sync/sync_types.h"

namespace velnor {
class Clock;
class Database;
class RandomSource;
class StoreContext;
}  // namespace velnor

namespace velnor::sync {

struct ArchivedConflict {
  std::string id;
  std::string kind;  // "story", "part", "chapter", "character", "location" or "world note"
  std::string recordId;
  std::string title;
  std::string archivedAt;  // as nowIso writes it
  Json localVersion;       // this device's row, as the conflict showed it
  Json cloudVersion;       // the service's row, as the conflict showed it
};
// {id, kind, recordId, title, archivedAt} and, when `withVersions`, localVersion and
// cloudVersion.
Json toJson(const ArchivedConflict& entry, bool withVersions);

class ConflictArchive {
 public:
  static constexpr int kKeptDays = 90;

  ConflictArchive(Database& db, Clock& clock, RandomSource& random);

  // Files both versions of the record of `table`, then removes entries older than 90 days.
  ArchivedConflict add(const std::string& table, const std::string& recordId,
                       const Json& localVersion, const Json& cloudVersion);
  // Every entry younger than 90 days, newest first, without their versions (older ones are
  // removed first).
  std::vector<ArchivedConflict> list();
  // One entry with both versions; none when it is unknown or gone.
  std::optional<ArchivedConflict> read(const std::string& id);

 private:
  void prune();

  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

// The record kind a synchronised table holds, as the writer reads it: "world_notes" is
// "world note".
std::string kindOfTable(const std::string& table);
// "Other device's version, 2 January 2027, 14:05" (or "This device's version, …") at the
// clock's now, in the writer's local time.
std::string keptVersionName(bool otherDevice, const Clock& clock);
// Keeps the side of `resolution` the writer did not choose: a kept snapshot for a scene, an
// archive entry for anything else. Store thread.
void keepVersionNotChosen(StoreContext& store, const ConflictResolution& resolution);

}  // namespace velnor::sync
