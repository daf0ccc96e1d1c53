/*
 * Runs the database wrapper against real SQLite files in a temporary folder, then checks
 * identifier and timestamp generation with no database at all. The fixture shares one file path
 * and one hand-driven clock, so several Database objects in a test can stand for successive starts
 * of the program. Tests that need an older or altered file prepare it with a Database in an inner
 * block, whose end destroys that object before the next one opens the same path. Migration tests
 * vary the list given to the constructor or edit the ledger table, then look at what the next open
 * applies or refuses. Later tests cover transactions, error messages and nested statements, mostly
 * through the key-value repository.
 */
#include "core/store/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/base/error.h"
#include "core/store/ids.h"
#include "core/store/key_value_repository.h"
#include "core/store/migrations.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using testing::at;
using testing::TempDir;

// Collects schema objects of one type into a set, so callers compare names without depending on
// creation order. The filter drops SQLite's own entries, such as the automatic indexes it makes
// for UNIQUE and PRIMARY KEY constraints, which would otherwise appear beside the named ones.
std::set<std::string> names(Database& db, const char* type) {
  std::set<std::string> out;
  auto q = db.query("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'");
  q.bind(1, type);
  while (q.step()) out.insert(q.getText(0));
  return out;
}

// Edits the file behind the program's back, as a repair tool would.
void rawExec(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ leaves this helper only, not the calling test, and it compiles here because the
  // function returns void.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  // A non-fatal check, so the message is still freed and the connection still closed when the SQL
  // fails. An open handle left here could hold on to the file that the test opens next.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // sqlite3_exec allocates the message and the caller must release it; when nothing failed the
  // pointer is still null, which sqlite3_free accepts.
  sqlite3_free(err);
  sqlite3_close(db);
}

// Reads the first column of the first row. The result of step() is not checked, so callers must
// pass a query that yields a row even when nothing matches, as a bare COUNT(*) does.
int64_t scalarInt(Database& db, const std::string& sql) {
  auto q = db.query(sql);
  q.step();
  return q.getInt(0);
}

// Taken from the list itself so that ledger expectations keep up when a migration is added. The
// cast gives the signed type that scalarInt returns.
int64_t migrationCount() {
  return static_cast<int64_t>(standardMigrations().size());
}

class DatabaseTest : public ::testing::Test {
 protected:
  // Declared before the file path because members are initialised in declaration order and the
  // path is built from this folder.
  TempDir dir;
  // The time stands still until a test advances it, which lets ledger timestamps be compared
  // exactly.
  FakeClock clock{at("2024-03-10T12:00:00.000Z")};
  // Both folder levels are missing at the start, so a successful open has to create the whole
  // chain of parents.
  std::filesystem::path file = dir.path() / "nested" / "folder" / "velnor.db";
};

TEST_F(DatabaseTest, NothingIsTouchedUntilTheFirstDataOperation) {
  Database db(file, clock);
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
  // No open() call is made here: the read through the repository opens the database on demand, and
  // an absent key comes back as nullopt rather than as an error.
  KeyValueRepository kv(db);
  EXPECT_EQ(kv.getSetting("missing"), std::nullopt);
  EXPECT_TRUE(db.isOpen());
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DatabaseTest, AFreshFolderGetsElevenTablesSixIndexesAndTwoLedgerRows) {
  Database db(file, clock);
  db.open();
  // The set must match exactly, so a table added by a later migration fails this check until it is
  // listed here.
  EXPECT_EQ(names(db, "table"),
            (std::set<std::string>{"stories", "parts", "chapters", "scenes", "scene_versions",
                                   "characters", "locations", "world_notes", "writing_sessions",
                                   "settings", "sync_meta", "conflict_archive", "relationships",
                                   "schema_migrations"}));
  EXPECT_EQ(names(db, "index"),
            (std::set<std::string>{"idx_chapters_story_id", "idx_scenes_chapter_id",
                                   "idx_scenes_story_id", "idx_scene_versions_scene_id",
                                   "idx_relationships_story_id", "idx_characters_story_id",
                                   "idx_locations_story_id", "idx_conflict_archive_archived_at"}));

  auto q = db.query(
      "SELECT version, description, installed_on, success, checksum, execution_time"
      " FROM schema_migrations ORDER BY version");
  // The query sorts by version and rows are paired with list entries by index, so this loop also
  // relies on the list being in ascending version order.
  const auto& list = standardMigrations();
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.getInt(0), list[i].version);
    EXPECT_EQ(q.getText(1), list[i].description);
    EXPECT_EQ(q.getText(2), "2024-03-10T12:00:00.000Z");
    EXPECT_EQ(q.getInt(3), 1);
    // The stored checksum is derived from the migration's SQL text. Editing the text of a
    // migration that users have already applied therefore makes their ledger disagree with the
    // program.
    EXPECT_EQ(q.getBlob(4), migrationChecksum(list[i].sql));
    // The duration is really measured, unlike the timestamp, so just its lower bound can be
    // tested.
    EXPECT_GE(q.getInt(5), 0);
  }
  // One more step must find nothing, which proves that the ledger has no rows beyond the list.
  EXPECT_FALSE(q.step());
  EXPECT_EQ(list[0].description, "initial_schema");
  EXPECT_EQ(list[1].description, "force_resync_all_rows");
}

TEST_F(DatabaseTest, TheConnectionUsesForeignKeysAndTheWriteAheadJournal) {
  Database db(file, clock);
  // SQLite keeps this setting per connection and commonly has it off by default, so the wrapper
  // has to turn it on at each open. The journal mode read below is different: WAL is recorded in
  // the file.
  auto fk = db.query("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.step());
  EXPECT_EQ(fk.getInt(0), 1);
  auto jm = db.query("PRAGMA journal_mode");
  ASSERT_TRUE(jm.step());
  EXPECT_EQ(jm.getText(0), "wal");
}

TEST_F(DatabaseTest, ASecondStartAppliesNothing) {
  {
    Database db(file, clock);
    db.open();
    // The insert leaves out sync_status, so the row takes the column's default, read back below as
    // 'synced'. If migration 2 ran again it would turn that into 'pending_push'.
    db.execute(
        "INSERT INTO stories (id, title, created_at, updated_at) VALUES ('s', 't', 'a', 'a')");
  }
  // With the clock an hour ahead, a migration applied by the second start would be stamped 13:00
  // and drop out of the count filtered on 12:00.
  clock.advance(std::chrono::hours(1));
  Database db(file, clock);
  db.open();
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM schema_migrations"), migrationCount());
  EXPECT_EQ(scalarInt(db,
                      "SELECT COUNT(*) FROM schema_migrations WHERE installed_on ="
                      " '2024-03-10T12:00:00.000Z'"),
            migrationCount());
  // Migration 2 did not run again over the new row.
  auto q = db.query("SELECT sync_status FROM stories WHERE id = 's'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "synced");
}

TEST_F(DatabaseTest, ADatabaseFromBeforeTheLanguageGetsItEmptyAndAnotherFullRepull) {
  {
    const auto& all = standardMigrations();
    // Passing the first two migrations builds a file as it stood before the later ones; the
    // default list used below then has to bring it up to date.
    Database db(file, clock, {all[0], all[1]});
    db.open();
    db.execute(
        "INSERT INTO stories (id, title, created_at, updated_at, server_updated_at) VALUES"
        " ('s', 't', 'a', 'a', 'a')");
    // Two settings are stored so the upgrade can be seen to be selective: this key has to
    // disappear, while the device id beside it has to survive.
    db.execute("INSERT INTO settings (key, value) VALUES ('resync_schema_v3', '1')");
    db.execute("INSERT INTO settings (key, value) VALUES ('sync_device_id', 'dev')");
  }
  Database db(file, clock);
  db.open();
  auto q = db.query("SELECT language, sync_status FROM stories WHERE id = 's'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "");
  // Separates an empty string from NULL: the upgraded row must hold a real empty value.
  EXPECT_FALSE(q.isNull(0));
  EXPECT_EQ(q.getText(1), "synced");  // nothing is pushed again: the service's value is pulled
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM settings WHERE key = 'resync_schema_v3'"), 0);
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM settings WHERE key = 'sync_device_id'"), 1);
}

TEST_F(DatabaseTest, ADatabaseFromBeforeTheTargetsReadsAsNoneAndGetsAnotherFullRepull) {
  {
    const auto& all = standardMigrations();
    // Stops after the third migration, so the story and chapter below are written before the
    // columns queried later exist and must receive their defaults during the upgrade.
    Database db(file, clock, {all[0], all[1], all[2]});
    db.open();
    db.execute(
        "INSERT INTO stories (id, title, created_at, updated_at) VALUES ('s', 't', 'a', 'a')");
    db.execute(
        "INSERT INTO chapters (id, story_id, title, created_at, updated_at) VALUES"
        " ('c', 's', 't', 'a', 'a')");
    db.execute("INSERT INTO settings (key, value) VALUES ('resync_schema_v3', '1')");
  }
  Database db(file, clock);
  db.open();
  // The join has no linking condition, but each side is narrowed to one id, so it gives exactly
  // one row.
  auto q = db.query(
      "SELECT s.deadline, s.writing_days, c.target_words FROM stories s, chapters c"
      " WHERE s.id = 's' AND c.id = 'c'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "");
  EXPECT_EQ(q.getInt(1), 127);
  EXPECT_EQ(q.getInt(2), 0);
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM settings WHERE key = 'resync_schema_v3'"), 0);
}

TEST_F(DatabaseTest, ADatabaseWithOnlyTheFirstMigrationGetsTheSecondOnce) {
  {
    Database db(file, clock, {standardMigrations()[0]});
    db.open();
    db.execute(
        "INSERT INTO stories (id, title, created_at, updated_at) VALUES ('s', 't', 'a', 'a');");
    // A row already marked as deleted is included because the second migration must mark it for
    // pushing too; it accounts for one of the two stories counted later.
    db.execute(
        "INSERT INTO stories (id, title, created_at, updated_at, deleted_at)"
        " VALUES ('gone', 't', 'a', 'a', 'b')");
    // Foreign keys are enforced, so parents go in before the rows that point at them: story, then
    // chapter, then scene, then the scene's version.
    db.execute(
        "INSERT INTO parts (id, story_id, title, created_at, updated_at) VALUES"
        " ('p', 's', 't', 'a', 'a')");
    db.execute(
        "INSERT INTO chapters (id, story_id, title, created_at, updated_at) VALUES"
        " ('c', 's', 't', 'a', 'a')");
    db.execute(
        "INSERT INTO scenes (id, chapter_id, story_id, created_at, updated_at) VALUES"
        " ('sc', 'c', 's', 'a', 'a')");
    db.execute(
        "INSERT INTO characters (id, story_id, name, created_at, updated_at) VALUES"
        " ('ch', 's', 'n', 'a', 'a')");
    db.execute(
        "INSERT INTO locations (id, story_id, name, created_at, updated_at) VALUES"
        " ('l', 's', 'n', 'a', 'a')");
    db.execute(
        "INSERT INTO world_notes (id, story_id, title, created_at, updated_at) VALUES"
        " ('w', 's', 't', 'a', 'a')");
    db.execute("INSERT INTO scene_versions (id, scene_id, saved_at) VALUES ('v', 'sc', 'a')");
    EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM schema_migrations"), 1);
  }
  {
    Database db(file, clock);
    db.open();
    EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM schema_migrations"), migrationCount());
    for (const char* table :
         {"stories", "parts", "chapters", "scenes", "characters", "locations", "world_notes"}) {
      // IS NOT also matches NULL, whereas <> would yield NULL and silently skip such a row. A zero
      // count therefore proves that each row of the table really has the status 'pending_push'.
      EXPECT_EQ(scalarInt(db, std::string("SELECT COUNT(*) FROM ") + table +
                                  " WHERE sync_status IS NOT 'pending_push'"),
                0)
          << table;
    }
    EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM stories WHERE sync_status = 'pending_push'"), 2);
    // Snapshots have no sync status and are untouched.
    EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM scene_versions WHERE saved_at = 'a'"), 1);
    // Puts the rows back to 'synced' so that a second run of the migration at the next start would
    // show up as a changed status.
    db.execute("UPDATE stories SET sync_status = 'synced'");
  }
  Database db(file, clock);
  db.open();
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM stories WHERE sync_status = 'synced'"), 2);
}

// A ledger that does not match the program stops the load; once repaired, the next call opens.
struct LedgerCase {
  // Also used as the suffix of the generated test name, where googletest accepts only letters,
  // digits and underscores.
  const char* name;
  const char* corrupt;
  const char* repair;
  // Compared with the whole error text, so rewording a message in the program means changing it
  // here.
  const char* message;
};

class LedgerMismatch : public DatabaseTest, public ::testing::WithParamInterface<LedgerCase> {};

TEST_P(LedgerMismatch, StopsTheLoadUntilRepaired) {
  const auto& c = GetParam();
  {
    // This first open writes a complete, valid ledger; closing it again leaves the file free for
    // the raw edit.
    Database db(file, clock);
    db.open();
  }
  rawExec(file, c.corrupt);
  Database db(file, clock);
  try {
    db.open();
    // FAIL records the failure and returns from the test instead of throwing an Error, so the
    // handler below does not swallow it.
    FAIL() << "expected the load to stop";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Database);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  EXPECT_FALSE(db.isOpen());
  rawExec(file, c.repair);
  // The same object is used again: a refused open must leave no half-open state that blocks a
  // later attempt.
  EXPECT_NO_THROW(db.open());
  EXPECT_TRUE(db.isOpen());
}

// The first two cases are repaired by undoing the edit. The checksum case deletes the row for
// version 1 instead, so the next open has to succeed on a file whose tables exist while that
// version is unrecorded.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerMismatch,
    ::testing::Values(
        LedgerCase{"RecordedFailure", "UPDATE schema_migrations SET success = 0 WHERE version = 2",
                   "UPDATE schema_migrations SET success = 1 WHERE version = 2",
                   "Migration 2 is partially applied; the database needs repair"},
        LedgerCase{"UnknownVersion",
                   "INSERT INTO schema_migrations (version, description, success, checksum,"
                   " execution_time) VALUES (99, 'future', 1, x'00', 1)",
                   "DELETE FROM schema_migrations WHERE version = 99",
                   "Migration 99 was applied but is not known to this version of Velnor"},
        LedgerCase{"ChangedChecksum",
                   "UPDATE schema_migrations SET checksum = x'0102' WHERE version = 1",
                   "DELETE FROM schema_migrations WHERE version = 1",
                   "Migration 1 was applied but has been modified since"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, AFailedMigrationIsRolledBackAndLeavesNoLedgerRow) {
  auto list = standardMigrations();
  // The CREATE is valid and the INSERT after it is not, so the failure comes when part of the
  // migration's work is already done. Without a rollback, the table would remain.
  list.push_back({3, "broken", "CREATE TABLE extra (x INTEGER); INSERT INTO nowhere VALUES (1);"});
  Database db(file, clock, list);
  try {
    db.open();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "no such table: nowhere");
  }
  Database check(file, clock);
  check.open();
  EXPECT_EQ(scalarInt(check, "SELECT COUNT(*) FROM schema_migrations"), migrationCount());
  // Asks the schema catalogue, because selecting from the table itself would raise an error when
  // it is absent.
  EXPECT_EQ(scalarInt(check, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'extra'"), 0);
}

TEST_F(DatabaseTest, AFolderThatCannotBeCreatedFailsAndTheNextCallRetries) {
  std::filesystem::path blocker = dir.path() / "blocker";
  // The temporary stream closes at the end of the statement, so the file exists before the
  // database tries to use its path as a folder.
  std::ofstream(blocker) << "a file where the folder should be";
  Database db(blocker / "velnor.db", clock);
  KeyValueRepository kv(db);
  EXPECT_THROW(kv.getSetting("x"), Error);
  EXPECT_FALSE(db.isOpen());
  std::filesystem::remove(blocker);
  // The repository and database that just failed are reused: with the blocking file gone, this
  // write has to create the folder, open the database and store the value.
  EXPECT_NO_THROW(kv.setSetting("x", "1"));
  EXPECT_EQ(kv.getSetting("x"), "1");
}

TEST_F(DatabaseTest, ATransactionCommitsOrRollsBackWholeAndNestsAsSavepoints) {
  Database db(file, clock);
  KeyValueRepository kv(db);
  // The callback's exception undoes the write and still reaches the caller, so a transaction does
  // not hide the error that ended it.
  EXPECT_THROW(db.transaction([&] {
    kv.setSetting("a", "1");
    throw Error::io("disk gone");
  }),
               Error);
  EXPECT_EQ(kv.getSetting("a"), std::nullopt);

  db.transaction([&] {
    kv.setSetting("outer", "1");
    // The inner error is caught inside the outer callback, which then returns normally and
    // commits. Only the inner savepoint is undone, so "outer" is kept and "inner" is not.
    EXPECT_THROW(db.transaction([&] {
      kv.setSetting("inner", "1");
      throw Error::io("inner failed");
    }),
                 Error);
    EXPECT_TRUE(db.inTransaction());
  });
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(kv.getSetting("outer"), "1");
  EXPECT_EQ(kv.getSetting("inner"), std::nullopt);
  // The callback's return value is passed through to the caller.
  int answer = db.transaction([] { return 42; });
  EXPECT_EQ(answer, 42);
}

TEST_F(DatabaseTest, AFailingStatementReportsTheDatabasesOwnMessage) {
  Database db(file, clock);
  try {
    // Parameter 4 is used for both timestamps, so four values fill five columns. The story id
    // matches no row, which is what breaks the constraint.
    db.execute(
        "INSERT INTO parts (id, story_id, title, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, ?4)",
        {std::string("p"), std::string("no-such-story"), std::string("t"), std::string("a")});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "FOREIGN KEY constraint failed");
  }
}

TEST_F(DatabaseTest, AStatementInUseCanBePreparedAgainFurtherDown) {
  Database db(file, clock);
  KeyValueRepository kv(db);
  kv.setSetting("a", "1");
  kv.setSetting("b", "2");
  std::vector<std::string> seen;
  auto outer = db.query("SELECT key FROM settings ORDER BY key");
  while (outer.step()) {
    // The SQL text is identical to the outer query's, so both must have cursors of their own. With
    // keys a and b, the inner query starts again at a each time, giving "aa" and then "ba"; moving
    // the outer cursor would change that sequence.
    auto inner = db.query("SELECT key FROM settings ORDER BY key");
    ASSERT_TRUE(inner.step());
    seen.push_back(outer.getText(0) + inner.getText(0));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"aa", "ba"}));
}

// ---- identifiers and timestamps ----

class ScriptedRandom : public RandomSource {
 public:
  // Hands out consecutive byte values and carries on across calls, wrapping after 255, so a test
  // can work out which byte produced which character.
  void fill(uint8_t* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) out[i] = next_++;
  }

 private:
  uint8_t next_ = 0;
};

TEST(Ids, NewIdReadsTheBytesFromLastToFirstThroughTheAlphabet) {
  ScriptedRandom random;  // bytes 0, 1, … 20
  std::string id = newId(random);
  ASSERT_EQ(id.size(), 21u);
  std::string alphabet = kIdAlphabet;
  // The first character comes from the last byte: id[0] uses byte 20 and id[20] uses byte 0.
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(id[i], alphabet[20 - i]) << i;
  // Only the low six bits count: byte 64 + 5 gives the same character as byte 5.
  std::string next = newId(random);  // bytes 21 … 41
  // The second call received bytes 21 to 41, so its first character is taken from byte 41.
  EXPECT_EQ(next[0], alphabet[41]);
}

TEST(Ids, SecureIdsUseTheAlphabetAndDiffer) {
  std::string a = newId(SecureRandom::instance());
  std::string b = newId(SecureRandom::instance());
  EXPECT_EQ(a.size(), 21u);
  // Twenty-one characters from 64 symbols carry 126 bits, so two equal ids by chance are not a
  // practical concern for this check.
  EXPECT_NE(a, b);
  for (char ch : a + b) EXPECT_NE(std::string(kIdAlphabet).find(ch), std::string::npos);
  // Sixty-four is a power of two, so six bits select a character with no remainder and no symbol
  // is favoured.
  EXPECT_EQ(std::string(kIdAlphabet).size(), 64u);
}

TEST(Ids, TimestampsAMillisecondApartCompareInTimeOrder) {
  FakeClock clock(at("2024-12-31T23:59:59.999Z"));
  std::string first = nowIso(clock);
  // One millisecond rolls over each field from the milliseconds to the year. Text order still
  // equals time order because the fields have fixed width, are padded with zeros and run from
  // largest to smallest.
  clock.advance(std::chrono::milliseconds(1));
  std::string second = nowIso(clock);
  EXPECT_EQ(first, "2024-12-31T23:59:59.999Z");
  EXPECT_EQ(second, "2025-01-01T00:00:00.000Z");
  EXPECT_LT(first, second);
}

}  // namespace
}  // namespace velnor
