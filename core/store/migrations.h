#pragma once
// The schema's history: forward-only migrations applied in ascending version order, each in
// its own transaction, each recorded in the ledger table "schema_migrations" once it has
// succeeded. The ledger keeps a SHA-256 digest of every migration's SQL text (so an edited
// migration is caught) and its execution time in microseconds.
//
// A migration's SQL text is part of every existing database's history: never edit one,
// add a new version instead. Every column a migration adds gets its entry in the table
// catalogue (core/store/table_catalogue.h, checked against a migrated database); one that adds a
// synchronised column also follows the rule in core/store/synced_schema.h (a default, the re-pull
// flag deleted).
#include <cstdint>
#include <string>
#include <vector>

namespace velnor {

struct Migration {
  int64_t version;
  std::string description;
  std::string sql;  // a whole script, several statements
};

// The program's migrations: 1 "initial_schema", 2 "force_resync_all_rows", 3 "story_language",
// 4 "kept_versions", 5 "story_deadline_and_chapter_targets", 6 "scene_comments",
// 7 "bible_fields_and_relationships", 8 "scene_status".
const std::vector<Migration>& standardMigrations();

// SHA-256 of the SQL text, as stored in the ledger's `checksum` column.
std::vector<uint8_t> migrationChecksum(const std::string& sql);

inline constexpr const char* kMigrationLedgerTable = "schema_migrations";

}  // namespace velnor
