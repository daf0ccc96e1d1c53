/*
 * Saves the losing side of a settled conflict. keepVersionNotChosen is the entry point: it sends a
 * scene to the snapshot history under a dated name and any other record to the archive table.
 * Archive rows hold both versions as JSON text, and old ones are removed whenever an entry is
 * added or the list is read, so no timer is needed.
 */
#include "core/sync/conflict_archive.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"

namespace velnor::sync {
namespace {

// Parses without exceptions: text that is not valid JSON reads as null, so one damaged version
// does not keep the entry from being read.
Json parsedOr(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json(nullptr) : j;
}

std::string textOf(const Json& row, const char* key) {
  if (!row.is_object()) return "";
  auto v = row.find(key);
  return v != row.end() && v->is_string() ? v->get<std::string>() : "";
}

}  // namespace

Json toJson(const ArchivedConflict& e, bool withVersions) {
  Json j{{"id", e.id},
         {"kind", e.kind},
         {"recordId", e.recordId},
         {"title", e.title},
         {"archivedAt", e.archivedAt}};
  if (withVersions) {
    j["localVersion"] = e.localVersion;
    j["cloudVersion"] = e.cloudVersion;
  }
  return j;
}

ConflictArchive::ConflictArchive(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

ArchivedConflict ConflictArchive::add(const std::string& table, const std::string& recordId,
                                      const Json& localVersion, const Json& cloudVersion) {
  // Characters and locations have names, relationships kinds; the other kinds titles. Either
  // side will do.
  std::string title;
  // The first text that is not empty wins, this device's row before the cloud's. With a null local
  // row and a cloud row named "Ann", the title is "Ann"; if neither side has one, it stays empty.
  for (const Json* row : {&localVersion, &cloudVersion})
    for (const char* key : {"title", "name", "kind"})
      if (title.empty()) title = textOf(*row, key);
  ArchivedConflict e{newId(random_), kindOfTable(table), recordId,    title,
                     nowIso(clock_), localVersion,       cloudVersion};
  db_.execute(
      "INSERT INTO conflict_archive (id, kind, record_id, title, archived_at, local_version,"
      " cloud_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {e.id, e.kind, e.recordId, e.title, e.archivedAt, localVersion.dump(), cloudVersion.dump()});
  prune();
  return e;
}

std::vector<ArchivedConflict> ConflictArchive::list() {
  prune();
  std::vector<ArchivedConflict> out;
  // Entries filed at the same instant share their archived_at, so rowid puts the later one first.
  auto q = db_.query(
      "SELECT id, kind, record_id, title, archived_at FROM conflict_archive"
      " ORDER BY archived_at DESC, rowid DESC");
  while (q.step())
    out.push_back(
        {q.getText(0), q.getText(1), q.getText(2), q.getText(3), q.getText(4), nullptr, nullptr});
  return out;
}

std::optional<ArchivedConflict> ConflictArchive::read(const std::string& id) {
  auto q = db_.query(
      "SELECT id, kind, record_id, title, archived_at, local_version, cloud_version"
      " FROM conflict_archive WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return ArchivedConflict{q.getText(0), q.getText(1),           q.getText(2),          q.getText(3),
                          q.getText(4), parsedOr(q.getText(5)), parsedOr(q.getText(6))};
}

void ConflictArchive::prune() {
  // The cutoff written the way stored times are, so the comparison is one of text.
  FakeClock cutoff(clock_.now() - std::chrono::hours(24 * kKeptDays));
  db_.execute("DELETE FROM conflict_archive WHERE archived_at < ?1", {nowIso(cutoff)});
}

std::string kindOfTable(const std::string& table) {
  static const std::pair<const char*, const char*> kKinds[] = {
      {"stories", "story"},          {"parts", "part"},
      {"chapters", "chapter"},       {"scenes", "scene"},
      {"characters", "character"},   {"locations", "location"},
      {"world_notes", "world note"}, {"relationships", "relationship"}};
  for (const auto& [t, kind] : kKinds)
    if (table == t) return kind;
  // A newly synchronised table needs a row above. Without it, add throws here before it inserts
  // anything, and the conflict's versions are not archived.
  throw Error::invalidArgument("No record kind is kept in table '" + table + "'");
}

std::string keptVersionName(bool otherDevice, const Clock& clock) {
  static const char* kMonths[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
  TimePoint now = clock.now();
  // The offset is added first and the sum is then read as UTC, so the process's own time zone
  // plays no part. At 23:30 UTC with an offset of 120 minutes, the name shows 01:30 on the next
  // day.
  std::time_t local =
      std::chrono::system_clock::to_time_t(now + std::chrono::minutes(clock.utcOffsetMinutes(now)));
  std::tm t{};
  gmtime_r(&local, &t);
  char clockText[8];
  std::snprintf(clockText, sizeof clockText, "%02d:%02d", t.tm_hour, t.tm_min);
  return std::string(otherDevice ? "Other device's version" : "This device's version") + ", " +
         std::to_string(t.tm_mday) + " " + kMonths[t.tm_mon] + " " +
         std::to_string(t.tm_year + 1900) + ", " + clockText;
}

void keepVersionNotChosen(StoreContext& store, const ConflictResolution& r) {
  // Any winner other than "local" counts as the cloud's. When the local side won, the kept version
  // is the service's, which is why the same flag later selects the "Other device's version"
  // wording.
  const bool keptLocal = r.winner == "local";
  const Json& notChosen = keptLocal ? r.serverData : r.localData;
  if (!notChosen.is_object()) return;  // nothing was shown on that side
  if (r.table == "scenes") {
    // Content or a word count that is absent or of another type stays unset, and the snapshot is
    // still saved.
    OptText content;
    if (auto c = notChosen.find("content"); c != notChosen.end() && c->is_string())
      content = c->get<std::string>();
    OptInt words;
    if (auto w = notChosen.find("word_count"); w != notChosen.end() && w->is_number_integer())
      words = w->get<int64_t>();
    store.snapshots().saveKeptVersion(r.id, content, words,
                                      keptVersionName(keptLocal, store.clock()));
    return;
  }
  // Both sides are filed, although only the side not chosen decided whether there is anything to
  // keep.
  ConflictArchive(store.database(), store.clock(), store.random())
      .add(r.table, r.id, r.localData, r.serverData);
}

}  // namespace velnor::sync
