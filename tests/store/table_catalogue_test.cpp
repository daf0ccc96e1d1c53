// The catalogue against what it describes: the database the migrations build and the records
// that carry its rows. A column added to a migration, the catalogue or a record without the
// others fails here.
#include "core/store/table_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/store/database.h"
#include "core/store/migrations.h"
#include "core/store/records.h"
#include "core/store/rows.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// "name TYPE [PRIMARY KEY] [NOT NULL] [DEFAULT value]": as SQLite reports a column, and as the
// catalogue describes it.
std::vector<std::string> storedColumns(Database& db, const std::string& table) {
  std::vector<std::string> out;
  auto q = db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
  q.bind(1, table);
  while (q.step()) {
    std::string c = q.getText(0) + " " + q.getText(1);
    if (q.getInt(4)) c += " PRIMARY KEY";
    if (q.getInt(2)) c += " NOT NULL";
    if (!q.isNull(3)) c += " DEFAULT " + q.getText(3);
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> listedColumns(const CatalogueTable& table) {
  std::vector<std::string> out;
  for (const CatalogueColumn& c : table.columns) {
    std::string d = c.name + " " + c.sqlType();
    if (c.primaryKey) d += " PRIMARY KEY";
    if (c.notNull) d += " NOT NULL";
    if (std::optional<std::string> dflt = c.defaultSql()) d += " DEFAULT " + *dflt;
    out.push_back(d);
  }
  return out;
}

TEST(TableCatalogue, ListsEveryTableOfAMigratedDatabaseWithItsColumnsInTheirOrder) {
  testing::TempDir dir;
  FakeClock clock{testing::at("2024-03-10T12:00:00.000Z")};
  Database db(dir.path() / "velnor.db", clock);
  db.open();
  std::vector<std::string> stored, listed;
  auto q = db.query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
      "name <> ?1 ORDER BY rowid");
  q.bind(1, kMigrationLedgerTable);
  while (q.step()) stored.push_back(q.getText(0));
  for (const CatalogueTable& t : tableCatalogue()) listed.push_back(t.name);
  EXPECT_EQ(listed, stored);
  for (const CatalogueTable& t : tableCatalogue()) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(listedColumns(t), storedColumns(db, t.name));
  }
}

TEST(TableCatalogue, SynchronisedTablesEndTheirFirstColumnsWithTheBookkeepingOnes) {
  const std::vector<std::string> bookkeeping = {"created_at", "updated_at", "deleted_at",
                                                "sync_status", "server_updated_at"};
  std::vector<std::string> synced;
  for (const CatalogueTable& t : tableCatalogue()) {
    SCOPED_TRACE(t.name);
    if (t.synced) synced.push_back(t.name);
    std::vector<std::string> first, marked;
    // A table's first schema is the migration that created it.
    for (const CatalogueColumn& c : t.columns) {
      if (c.addedIn == t.columns.front().addedIn) first.push_back(c.name);
      if (c.bookkeeping) marked.push_back(c.name);
    }
    EXPECT_EQ(marked, t.synced ? bookkeeping : std::vector<std::string>{});
    if (!t.synced) continue;
    ASSERT_GT(first.size(), bookkeeping.size());
    EXPECT_EQ(std::vector<std::string>(first.end() - 5, first.end()), bookkeeping);
  }
  EXPECT_EQ(synced,
            (std::vector<std::string>{"stories", "parts", "chapters", "scenes", "characters",
                                      "locations", "world_notes", "relationships"}));
}

// Which columns the writer's edits may set: a column marked by mistake would let the page write
// a row's bookkeeping or move it to another story.
TEST(TableCatalogue, AFieldUpdateMaySetExactlyTheWritersColumns) {
  const std::map<std::string, std::vector<std::string>> editable = {
      {"stories",
       {"title", "genre", "status", "synopsis", "cover_image", "target_words", "tags", "language",
        "deadline", "writing_days", "character_fields", "location_fields", "scene_labels"}},
      {"parts", {"title"}},
      {"chapters",
       {"part_id", "title", "status", "notes", "position", "word_count", "target_words"}},
      {"scenes",
       {"chapter_id", "title", "content", "position", "pov_character_id", "location_id", "mood",
        "timeline_date", "notes", "word_count", "comments", "status"}},
      {"characters",
       {"name", "role", "description", "personality", "backstory", "notes", "image",
        "field_values"}},
      {"locations", {"name", "type", "description", "notes", "image", "field_values"}},
      {"world_notes", {"title", "category", "content"}},
      {"relationships", {"kind", "note"}},
  };
  for (const CatalogueTable& t : tableCatalogue()) {
    SCOPED_TRACE(t.name);
    std::vector<std::string> keys(t.editableKeys.begin(), t.editableKeys.end());
    auto it = editable.find(t.name);
    EXPECT_EQ(keys, it == editable.end() ? std::vector<std::string>{} : it->second);
  }
}

template <class R>
void expectRecordWalksItsTable() {
  SCOPED_TRACE(kRecordTable<R>);
  std::vector<std::string> walked, listed;
  R r{};
  visitFields(r, [&](const char* name, auto&) { walked.push_back(name); });
  for (const CatalogueColumn& c : catalogueTable(kRecordTable<R>).columns) listed.push_back(c.name);
  EXPECT_EQ(walked, listed);
  // A record's JSON (the bridge's and a backup's) lists the same keys in the same order.
  std::vector<std::string> keys;
  Json j = toJson(r);
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, listed);
  EXPECT_EQ(rows::columnList<R>(), catalogueTable(kRecordTable<R>).columnList);
}

TEST(TableCatalogue, EveryRecordCarriesItsTablesColumnsInTheirOrder) {
  expectRecordWalksItsTable<Story>();
  expectRecordWalksItsTable<Part>();
  expectRecordWalksItsTable<Chapter>();
  expectRecordWalksItsTable<Scene>();
  expectRecordWalksItsTable<SceneVersion>();
  expectRecordWalksItsTable<Character>();
  expectRecordWalksItsTable<Location>();
  expectRecordWalksItsTable<WorldNote>();
  expectRecordWalksItsTable<WritingSession>();
}

// A record's defaults are the schema's: a record built in memory reads like the row the
// database would make from the same required columns.
TEST(TableCatalogue, ARecordStartsWithTheSchemasDefaults) {
  auto expectDefaults = [](const Json& record, const CatalogueTable& t) {
    SCOPED_TRACE(t.name);
    for (const CatalogueColumn& c : t.columns) {
      if (c.primaryKey || (c.notNull && !c.byDefault)) continue;  // the caller gives it
      SCOPED_TRACE(c.name);
      const Json& v = record.at(c.name);
      if (!c.byDefault) {
        EXPECT_TRUE(v.is_null());
      } else if (c.kind == SqlKind::List) {
        EXPECT_EQ(v.dump(), std::get<std::string>(*c.byDefault));
      } else if (c.kind == SqlKind::Truth) {
        EXPECT_EQ(v, std::get<int64_t>(*c.byDefault) != 0);
      } else if (const auto* n = std::get_if<int64_t>(&*c.byDefault)) {
        EXPECT_EQ(v, *n);
      } else {
        EXPECT_EQ(v, std::get<std::string>(*c.byDefault));
      }
    }
  };
  expectDefaults(toJson(Story{}), catalogueTable("stories"));
  expectDefaults(toJson(Part{}), catalogueTable("parts"));
  expectDefaults(toJson(Chapter{}), catalogueTable("chapters"));
  expectDefaults(toJson(Scene{}), catalogueTable("scenes"));
  expectDefaults(toJson(SceneVersion{}), catalogueTable("scene_versions"));
  expectDefaults(toJson(Character{}), catalogueTable("characters"));
  expectDefaults(toJson(Location{}), catalogueTable("locations"));
  expectDefaults(toJson(WorldNote{}), catalogueTable("world_notes"));
  expectDefaults(toJson(WritingSession{}), catalogueTable("writing_sessions"));
}

}  // namespace
}  // namespace velnor
