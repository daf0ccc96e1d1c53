/*
 * Decides whether a version is too old to push and keeps, under one mutex, what the service last
 * announced; each note replaces the one before it.
 */
#include "core/sync/client_version.h"

#include "core/store/synced_schema.h"
#include "core/update/semver.h"

namespace velnor::sync {

bool isBelowMinimum(std::string_view version, std::string_view minimum) {
  auto least = update::parseSemVer(minimum);
  if (!least) return false;
  auto own = update::parseSemVer(version);
  return !own || update::compareSemVer(*own, *least) < 0;
}

void AnnouncedMinimum::note(std::string minimum) {
  std::lock_guard lock(mutex_);
  minimum_ = std::move(minimum);
}

std::string AnnouncedMinimum::value() const {
  std::lock_guard lock(mutex_);
  return minimum_;
}

void AnnouncedMinimum::noteTables(std::optional<std::string> tables) {
  std::set<std::string> known;
  if (tables) {
    size_t start = 0;
    // For "a, b" the first pass takes "a" and moves start to 2; the second finds no comma, takes
    // "b" and sets start to 5, past the size of 4.
    while (start <= tables->size()) {
      size_t comma = tables->find(',', start);
      if (comma == std::string::npos) comma = tables->size();
      std::string name = tables->substr(start, comma - start);
      std::erase(name, ' ');
      if (!name.empty()) known.insert(name);
      start = comma + 1;
    }
  }
  std::lock_guard lock(mutex_);
  tables_ = std::move(known);
}

std::set<std::string> AnnouncedMinimum::unannouncedTables() const {
  std::lock_guard lock(mutex_);
  std::set<std::string> out;
  // The first column's addedIn stands for the table's own age, so tables from schema 1 are never
  // reported.
  for (const SyncedTable& t : syncedSchema())
    if (!t.columns.empty() && t.columns.front().addedIn > 1 && !tables_.count(t.name))
      out.insert(t.name);
  return out;
}

}  // namespace velnor::sync
