// The stored schema, pinned: every column's name, declared type, NOT NULL and default, every
// index's columns, and the digest of each migration's SQL text. An edit to a migration stops
// every existing database from opening (the ledger's checksum no longer matches), so it must
// fail here first; a schema change belongs in a new migration.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/store/database.h"
#include "core/store/migrations.h"
#include "core/store/synced_schema.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Writes each byte as two lowercase digits, high half first: 62 gives 62 >> 4 = 3 and 62 & 15 =
// 14, so "3e". The fixed width keeps a byte below 16 from losing its leading zero, which would
// shift the digits after it.
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Pins are looked up by version and not by position. A new migration needs its own entry here,
// while the existing entries stay as they are.
TEST(Schema, MigrationChecksumsArePinned) {
  const std::map<int64_t, std::string> pinned = {
      {1, "3e2e16d190cd3c950f1e229f30f55eef83194e03c1306c2b617a790d5a2bf113"},
      {2, "5c69585765e8d39e28cd8cd7ea43039e83c89685cfae3d93565d876faf763524"},
      {3, "5f503f9c3f96b5e918f0dca85c1d97b0f9c3c91b5d08240674a06077a5ebb2dd"},
      {4, "67a304772d92ed049009336d476d3635af8398b3c4a25e3bbce05913365cfa7f"},
      {5, "69be323f6e6f72d48d1ec9d8cdf86a9c37e328aa68b3c7f501c7837265c40ea9"},
      {6, "78dfed2e98211c5ea181c9b9b01bc4fbe01e080943ff829a9e0b80f97286be39"},
      {7, "a061da77a07f6c8ab04b8612cb60863bc6d8b3de7c15b36ec62bad078081bd44"},
      {8, "4a5e6ce4da891527c1dab95648dbf09ca1a3f5a2787ac587f86b36bc87faf979"},
  };
  const auto& list = standardMigrations();
  // Compared first, because a migration without a pin would otherwise end in the exception that
  // at() throws for a missing key.
  ASSERT_EQ(list.size(), pinned.size());
  for (const auto& m : list) {
    SCOPED_TRACE(m.description);
    EXPECT_EQ(hex(migrationChecksum(m.sql)), pinned.at(m.version));
  }
}

// "name TYPE [PRIMARY KEY] [NOT NULL] [DEFAULT value]", as SQLite reports the column.
std::vector<std::string> columnsOf(Database& db, const std::string& table) {
  std::vector<std::string> out;
  auto q = db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
  q.bind(1, table);
  while (q.step()) {
    std::string c = q.getText(0) + " " + q.getText(1);
    // pk is 0 for a column outside the primary key and otherwise its place within the key, counted
    // from 1, so any value but 0 marks a key column.
    if (q.getInt(4)) c += " PRIMARY KEY";
    if (q.getInt(2)) c += " NOT NULL";
    // dflt_value is the SQL text of the default, so a string keeps its quotes: the status of a
    // story gives "status TEXT DEFAULT 'drafting'". It is NULL when no default was declared, which
    // differs from a default of ''.
    if (!q.isNull(3)) c += " DEFAULT " + q.getText(3);
    out.push_back(c);
  }
  return out;
}

TEST(Schema, EveryTableHasItsColumnsAndEveryIndexItsKeys) {
  testing::TempDir dir;
  FakeClock clock{testing::at("2024-03-10T12:00:00.000Z")};
  // A fresh file in a temporary folder: open() brings it up to the current schema, so what is
  // compared below is the result of running the migrations and not a list kept in code.
  Database db(dir.path() / "velnor.db", clock);
  db.open();
  // Columns stand in the order SQLite reports them, and the order is part of the comparison. ALTER
  // TABLE adds a column at the end, which is why later ones such as language or scene_labels
  // follow server_updated_at. A new column therefore goes at the end of its list here.
  const std::vector<std::pair<std::string, std::vector<std::string>>> tables = {
      {"stories",
       {"id TEXT PRIMARY KEY",
        "title TEXT NOT NULL",
        "genre TEXT",
        "status TEXT DEFAULT 'drafting'",
        "synopsis TEXT",
        "cover_image TEXT",
        "target_words INTEGER",
        "tags TEXT DEFAULT '[]'",
        "archived INTEGER DEFAULT 0",
        "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL",
        "deleted_at TEXT",
        "sync_status TEXT DEFAULT 'synced'",
        "server_updated_at TEXT",
        "language TEXT DEFAULT ''",
        "deadline TEXT DEFAULT ''",
        "writing_days INTEGER DEFAULT 127",
        "character_fields TEXT DEFAULT '[]'",
        "location_fields TEXT DEFAULT '[]'",
        "scene_labels TEXT DEFAULT '[]'"}},
      {"parts",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "title TEXT NOT NULL",
        "position INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "deleted_at TEXT", "sync_status TEXT DEFAULT 'synced'",
        "server_updated_at TEXT"}},
      {"chapters",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "part_id TEXT", "title TEXT NOT NULL",
        "status TEXT DEFAULT 'not_started'", "notes TEXT", "position INTEGER NOT NULL DEFAULT 0",
        "word_count INTEGER DEFAULT 0", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL",
        "deleted_at TEXT", "sync_status TEXT DEFAULT 'synced'", "server_updated_at TEXT",
        "target_words INTEGER DEFAULT 0"}},
      {"scenes",
       {"id TEXT PRIMARY KEY", "chapter_id TEXT NOT NULL", "story_id TEXT NOT NULL",
        "title TEXT NOT NULL DEFAULT ''", "content TEXT", "position INTEGER NOT NULL DEFAULT 0",
        "pov_character_id TEXT", "location_id TEXT", "mood TEXT", "timeline_date TEXT",
        "notes TEXT", "word_count INTEGER DEFAULT 0", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "deleted_at TEXT", "sync_status TEXT DEFAULT 'synced'",
        "server_updated_at TEXT", "comments TEXT DEFAULT '[]'", "status TEXT DEFAULT 'to_do'"}},
      {"scene_versions",
       {"id TEXT PRIMARY KEY", "scene_id TEXT NOT NULL", "content TEXT", "word_count INTEGER",
        "saved_at TEXT NOT NULL", "name TEXT"}},
      {"characters",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "name TEXT NOT NULL", "role TEXT",
        "description TEXT", "personality TEXT", "backstory TEXT", "notes TEXT", "image TEXT",
        "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "deleted_at TEXT",
        "sync_status TEXT DEFAULT 'synced'", "server_updated_at TEXT",
        "field_values TEXT DEFAULT '{}'"}},
      {"locations",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "name TEXT NOT NULL", "type TEXT",
        "description TEXT", "notes TEXT", "image TEXT", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "deleted_at TEXT", "sync_status TEXT DEFAULT 'synced'",
        "server_updated_at TEXT", "field_values TEXT DEFAULT '{}'"}},
      {"world_notes",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "title TEXT NOT NULL", "category TEXT",
        "content TEXT", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "deleted_at TEXT",
        "sync_status TEXT DEFAULT 'synced'", "server_updated_at TEXT"}},
      {"writing_sessions",
       {"id TEXT PRIMARY KEY", "scene_id TEXT NOT NULL", "story_id TEXT NOT NULL",
        "words_written INTEGER DEFAULT 0", "started_at TEXT NOT NULL", "ended_at TEXT"}},
      {"settings", {"key TEXT PRIMARY KEY", "value TEXT"}},
      {"sync_meta", {"key TEXT PRIMARY KEY", "value TEXT"}},
      {"conflict_archive",
       {"id TEXT PRIMARY KEY", "kind TEXT NOT NULL", "record_id TEXT NOT NULL",
        "title TEXT NOT NULL", "archived_at TEXT NOT NULL", "local_version TEXT NOT NULL",
        "cloud_version TEXT NOT NULL"}},
      {"relationships",
       {"id TEXT PRIMARY KEY", "story_id TEXT NOT NULL", "from_character_id TEXT NOT NULL",
        "to_character_id TEXT NOT NULL", "kind TEXT NOT NULL", "note TEXT NOT NULL DEFAULT ''",
        "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "deleted_at TEXT",
        "sync_status TEXT DEFAULT 'synced'", "server_updated_at TEXT"}},
      {"schema_migrations",
       {"version INTEGER PRIMARY KEY", "description TEXT NOT NULL",
        "installed_on TEXT NOT NULL DEFAULT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        "success BOOLEAN NOT NULL", "checksum BLOB NOT NULL", "execution_time INTEGER NOT NULL"}},
  };
  for (const auto& [table, columns] : tables) {
    // Names the table in a failure message, since the compared lists do not contain it.
    SCOPED_TRACE(table);
    EXPECT_EQ(columnsOf(db, table), columns);
  }
  // The order of the keys matters as much as their names: an index on (story_id, position) serves
  // a search by story sorted by position, which the reverse order would not.
  const std::vector<std::pair<std::string, std::string>> indexes = {
      {"idx_chapters_story_id", "chapters(story_id, position)"},
      {"idx_scenes_chapter_id", "scenes(chapter_id, position)"},
      {"idx_scenes_story_id", "scenes(story_id)"},
      {"idx_scene_versions_scene_id", "scene_versions(scene_id, saved_at)"},
      {"idx_characters_story_id", "characters(story_id)"},
      {"idx_locations_story_id", "locations(story_id)"},
      {"idx_conflict_archive_archived_at", "conflict_archive(archived_at)"},
  };
  for (const auto& [name, keys] : indexes) {
    auto q = db.query(
        "SELECT m.tbl_name, group_concat(i.name, ', ') FROM sqlite_master m,"
        " pragma_index_info(m.name) i WHERE m.type = 'index' AND m.name = ?1 GROUP BY m.name"
        " ORDER BY i.seqno");
    q.bind(1, name);
    // An index that does not exist forms no group and so gives no row. The test has to stop there,
    // because the next line reads from the row.
    ASSERT_TRUE(q.step()) << name;
    EXPECT_EQ(q.getText(0) + "(" + q.getText(1) + ")", keys) << name;
  }
}

// The rule for a new synchronised column, checked against the database itself: every column of
// a synchronised table is in the synced schema (so it is pushed and pulled), and each one added
// after the first schema has the default listed there and came with a migration that re-arms
// the full re-pull.
TEST(Schema, EverySynchronisedColumnIsListedAndEveryLaterOneComesWithADefaultAndARepull) {
  testing::TempDir dir;
  FakeClock clock{testing::at("2024-03-10T12:00:00.000Z")};
  Database db(dir.path() / "velnor.db", clock);
  db.open();
  // The exact statement a migration must contain. The comparison is by text, so a migration that
  // spells it with other spacing fails even if it would have the same effect.
  const std::string repull =
      std::string("DELETE FROM settings WHERE key = '") + kFullRepullFlag + "';";
  // Counts the columns added to tables that already existed; those of tables created later are not
  // included. The sum is 6 for stories, 1 for chapters, 2 for scenes and 1 each for characters and
  // locations, which makes 11. A new column of this sort raises the number checked at the end.
  int added = 0;
  for (const SyncedTable& table : syncedSchema()) {
    SCOPED_TRACE(table.name);
    std::map<std::string, std::optional<std::string>> stored;  // name -> declared default
    auto q = db.query("SELECT name, dflt_value FROM pragma_table_info(?1)");
    q.bind(1, table.name);
    while (q.step()) stored[q.getText(0)] = q.getOptText(1);
    // Equal sizes here and the presence check for each listed column below together prove that
    // both sets are the same. A column in the database that nobody listed shows up as a difference
    // in size. Being a map, it counts a column listed twice once.
    std::map<std::string, std::optional<std::string>> listed;
    for (const SyncedColumn& c : table.columns) listed[c.name] = std::nullopt;
    EXPECT_EQ(stored.size(), listed.size());
    for (const SyncedColumn& c : table.columns) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(stored.count(c.name));
      // Columns of the first migration were there from the start, so no existing row ever had to
      // be filled in and no default is asked for.
      if (c.addedIn == 1) continue;
      // Versions count from 1 and the list from 0, so a column added in version 8 is looked up at
      // index 7. This holds only while the migrations are listed by version without gaps.
      const Migration& made = standardMigrations().at(static_cast<size_t>(c.addedIn - 1));
      // The first listed column tells when the table itself appeared. If that was after version 1,
      // its columns came with the table and not by ALTER TABLE, so the checks for a default do not
      // apply to them.
      if (table.columns.front().addedIn > 1) {
        // A table a later migration created: that migration makes it and arranges the re-pull.
        EXPECT_NE(made.sql.find("CREATE TABLE IF NOT EXISTS " + table.name + " ("),
                  std::string::npos);
        EXPECT_NE(made.sql.find(repull), std::string::npos);
        continue;
      }
      ++added;
      // Must hold before defaultSql() is used in the next check.
      ASSERT_TRUE(c.byDefault);
      // Both sides are SQL text, quotes included, so the default used for syncing and the one in
      // the database cannot drift apart.
      EXPECT_EQ(stored[c.name], c.defaultSql());
      const Migration& m = standardMigrations().at(static_cast<size_t>(c.addedIn - 1));
      // Confirms that the lookup by position found the right migration.
      EXPECT_EQ(m.version, c.addedIn);
      // The space after the column name is needed: without it, a search for "status" would also be
      // satisfied by a longer name that begins the same way.
      EXPECT_NE(m.sql.find("ALTER TABLE " + table.name + " ADD COLUMN " + c.name + " "),
                std::string::npos);
      EXPECT_NE(m.sql.find(repull), std::string::npos);
    }
  }
  // stories.language, deadline, writing_days, character_fields, location_fields and
  // scene_labels; chapters.target_words; scenes.comments and status; characters.field_values and
  // locations.field_values
  EXPECT_EQ(added, 11);
}

}  // namespace
}  // namespace velnor
