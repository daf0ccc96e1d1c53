/*
 * Exercises the backup archive from both ends. Fixed records become a ZIP whose entry order, dates
 * and text are compared with references; other archives, made from a store or written by hand, are
 * restored and the resulting rows queried. The store tests share a fixture that fills a small
 * library, which then travels through readLibrary, buildBackup and restoreBackup into the same
 * store or a fresh one. Time comes from clocks the tests set, so a row's timestamps show whether
 * the restore wrote it.
 */
#include "core/backup/backup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/archive/zip_archive.h"
#include "core/base/error.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/snapshot_repository.h"
#include "core/store/story_bible_repository.h"
#include "core/store/table_catalogue.h"
#include "tests/base/sql_value_cases.h"
#include "tests/export/export_fixtures.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

using export_testing::kExportTime;

// An archive with the given entries (name, text), in order.
std::string archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipWriter zip(kExportTime);
  // Entries keep the order given here; the damaged-archive case relies on it to find its second
  // entry by index.
  for (const auto& [name, text] : entries) zip.add(name, text);
  return zip.finish();
}

std::string entryOf(const std::string& zip, const std::string& name) {
  // A missing entry reads as "<missing>", which is not JSON, so a test that parses or compares the
  // text fails on it.
  return ZipReader(zip).read(name).value_or("<missing>");
}

// Fixed records, so the archive's text can be compared with reference files.
BackupContent fixedContent() {
  BackupContent c;
  Story s;
  s.id = "st1";
  // The quotes here and the accented letter in the scene's content put JSON escaping and text
  // outside ASCII into the comparison with the reference files.
  s.title = "North \"Light\"";
  s.genre = "Mystery";
  s.tags = {"sea", "winter"};
  s.archived = true;
  s.target_words = 80000;
  s.created_at = "2026-01-01T00:00:00.000Z";
  s.updated_at = "2026-01-02T00:00:00.000Z";
  s.sync_status = "pending_push";
  c.stories.push_back(s);
  Part p;
  p.id = "pt1";
  p.story_id = "st1";
  p.title = "One";
  p.created_at = p.updated_at = "2026-01-01T00:00:00.000Z";
  c.parts.push_back(p);
  Chapter ch;
  ch.id = "ch1";
  ch.story_id = "st1";
  ch.part_id = "pt1";
  ch.title = "Arrival";
  ch.word_count = 3;
  ch.created_at = ch.updated_at = "2026-01-01T00:00:00.000Z";
  c.chapters.push_back(ch);
  Scene sc;
  sc.id = "sc1";
  sc.chapter_id = "ch1";
  sc.story_id = "st1";
  sc.content = "<p>Caf\u00e9 &amp; tea</p>";
  sc.word_count = 3;
  sc.created_at = sc.updated_at = "2026-01-01T00:00:00.000Z";
  c.scenes.push_back(sc);
  Character cr;
  cr.id = "cr1";
  cr.story_id = "st1";
  cr.name = "Mara";
  cr.created_at = cr.updated_at = "2026-01-01T00:00:00.000Z";
  c.characters.push_back(cr);
  SceneVersion kept;
  kept.id = "v1";
  kept.scene_id = "sc1";
  kept.content = "<p>Caf\u00e9</p>";
  kept.word_count = 1;
  kept.saved_at = "2026-01-01T09:30:00.000Z";
  kept.name = "First draft";
  // No location has been added, and the "[]" expected of locations.json rests on that.
  c.keptSnapshots.push_back(kept);
  return c;
}

TEST(BackupArchive, EntriesComeInOrderDeflatedAndDatedInUtc) {
  std::string zip = buildBackup(fixedContent(), kExportTime);
  auto entries = export_testing::rawZipEntries(zip);
  // The names are compared as a list, so the order counts too, and a kind without records still
  // has its entry.
  EXPECT_EQ(
      export_testing::names(entries),
      (std::vector<std::string>{"stories.json", "chapters.json", "scenes.json", "meta.json",
                                "parts.json", "characters.json", "locations.json",
                                "world_notes.json", "relationships.json", "kept_snapshots.json"}));
  for (const auto& e : entries) {
    // Method 8 is deflate in the ZIP format.
    EXPECT_EQ(e.method, 8) << e.name;
    // ZIP's DOS fields carry no time zone and keep seconds in steps of two. The export time,
    // 14:07:42 UTC, has an even second and so fits without rounding.
    EXPECT_EQ(e.dosTime, export_testing::kExportDosTime) << e.name;
    EXPECT_EQ(e.dosDate, export_testing::kExportDosDate) << e.name;
  }
}

TEST(BackupArchive, FilesArePrettyPrintedRecordsMatchingReferences) {
  std::string zip = buildBackup(fixedContent(), kExportTime);
  for (const char* name : {"stories.json", "chapters.json", "scenes.json", "meta.json",
                           "parts.json", "characters.json", "locations.json", "world_notes.json",
                           "relationships.json", "kept_snapshots.json"})
    export_testing::expectMatchesReference(entryOf(zip, name), std::string("backup/") + name);
  // Spelled out besides its reference file to pin the layout: an indent of two spaces, exported_at
  // before version, and no newline at the end.
  EXPECT_EQ(entryOf(zip, "meta.json"),
            "{\n  \"exported_at\": \"2026-03-05T14:07:42.000Z\",\n  \"version\": 1\n}");
  EXPECT_EQ(entryOf(zip, "locations.json"), "[]");
}

TEST(BackupArchive, FileNameCarriesTheUtcDate) {
  // One second apart across midnight UTC, so the two names must differ. A date taken from local
  // time would fail in many zones: at UTC+1 both moments already fall on the 6th.
  EXPECT_EQ(backupFileName(parseIso("2026-03-05T23:59:59.000Z")), "velnor-backup-2026-03-05.zip");
  EXPECT_EQ(backupFileName(parseIso("2026-03-06T00:00:00.000Z")), "velnor-backup-2026-03-06.zip");
}

TEST(RestoreMessage, SaysWhatWasAddedAndWhatWasThere) {
  struct Case {
    // Both arrays are in the order stories, chapters, scenes.
    int64_t added[3];
    int64_t present[3];
    const char* message;
  } cases[] = {
      {{0, 0, 0},
       {5, 13, 321},
       "Restored 0 stories, 0 chapters and 0 scenes; 5 stories, 13 chapters and 321 scenes were "
       "already there."},
      {{1, 0, 12}, {0, 0, 0}, "Restored 1 stories, 0 chapters and 12 scenes."},
      {{2, 3, 4},
       {0, 0, 1},
       "Restored 2 stories, 3 chapters and 4 scenes; 0 stories, 0 chapters "
       "and 1 scenes were already there."},
  };
  // The "already there" half appears as soon as one of the three present counts is not zero, and
  // then names all three: {0, 0, 1} gives "0 stories, 0 chapters and 1 scenes". With all three at
  // zero the sentence ends after the added counts.
  for (const Case& k : cases) {
    RestoreCounts c;
    c.stories = 99;  // records read do not show
    c.storiesAdded = k.added[0];
    c.chaptersAdded = k.added[1];
    c.scenesAdded = k.added[2];
    c.storiesPresent = k.present[0];
    c.chaptersPresent = k.present[1];
    c.scenesPresent = k.present[2];
    EXPECT_EQ(restoreMessage(c), k.message);
  }
}

// A store with a small library to back up. The stories a and z are copies taken at creation: their
// ids stay valid, but what buildLibrary changes afterwards, such as Alpha's tags, does not show in
// them.
class BackupStoreTest : public testing::StoreTest {
 protected:
  // Two stories, one archived, with parts, chapters, scenes and bible rows; some deleted.
  void buildLibrary() {
    ManuscriptRepository& m = ctx.manuscript();
    StoryBibleRepository& b = ctx.storyBible();
    a = m.createStory("Alpha", std::string("Noir"));
    tick();
    z = m.createStory("Zulu");
    m.archiveStory(z.id, true);
    Part part = m.createPart(a.id, "Book One");
    // A1 belongs to a part and A2 to none, so both forms of part_id go through the backup.
    Chapter a1 = m.createChapter(a.id, part.id, "A1");
    Chapter a2 = m.createChapter(a.id, std::nullopt, "A2");
    // Deleting marks the row and leaves it in its table. With Gone, and Dropped further down, the
    // tables hold four chapters and four scenes, of which three each are live.
    Chapter gone = m.createChapter(a.id, std::nullopt, "Gone");
    m.deleteChapter(gone.id);
    m.updateStory(a.id, Json{{"tags", Json::array({"x", "y"})}});
    m.createScene(a1.id, a.id, "S1");
    Scene s2 = m.createScene(a2.id, a.id, "S2");
    // The count agrees with the text, two words. It has to, because a restore counts a scene's
    // words from its content and the tests expect 2 to come back.
    m.updateScene(s2.id, Json{{"content", "<p>Hello there</p>"}, {"word_count", 2}});
    Scene dropped = m.createScene(a2.id, a.id, "Dropped");
    m.deleteScene(dropped.id);
    Chapter z1 = m.createChapter(z.id, std::nullopt, "Z1");
    m.createScene(z1.id, z.id, "ZS");
    b.createCharacter(a.id, Json{{"name", "Mara"}});
    b.createLocation(z.id, Json{{"name", "Harbour"}});
    b.createWorldNote(a.id, Json{{"title", "Tides"}});
  }
  Story a, z;
};

TEST_F(BackupStoreTest, BackupHoldsEveryLiveStoryWithAllItsRowsWhateverTheLibraryShows) {
  buildLibrary();
  // The open story's structure is all the library store holds; the backup reads the database.
  ctx.library().loadStructure(a.id);
  BackupContent content = readLibrary(ctx);
  // The archived Zulu counts as live; a story leaves the backup by being deleted, not by being
  // archived.
  EXPECT_EQ(content.stories.size(), 2u);
  EXPECT_EQ(content.parts.size(), 1u);
  EXPECT_EQ(content.chapters.size(), 3u);  // A1, A2, Z1; the deleted one is left out
  // S1, S2 and ZS; Dropped was deleted.
  EXPECT_EQ(content.scenes.size(), 3u);
  EXPECT_EQ(content.characters.size(), 1u);
  EXPECT_EQ(content.locations.size(), 1u);
  EXPECT_EQ(content.worldNotes.size(), 1u);

  export_testing::TempDir out;
  std::string path = (out / "velnor-backup.zip").string();
  exportBackup(ctx, path);
  Json stories = Json::parse(entryOf(export_testing::readFile(path), "stories.json"));
  ASSERT_EQ(stories.size(), 2u);
  // The records are told apart by id, so the test does not depend on the order in which the
  // stories were read.
  const Json& alpha = stories[0]["id"] == a.id ? stories[0] : stories[1];
  const Json& zulu = stories[0]["id"] == a.id ? stories[1] : stories[0];
  // A flag is a JSON true or false in the archive, though its column holds 1 or 0; a number here
  // would not compare equal.
  EXPECT_EQ(zulu["archived"], true);
  EXPECT_EQ(alpha["archived"], false);
  EXPECT_EQ(alpha["tags"], Json::array({"x", "y"}));
  EXPECT_TRUE(alpha["deleted_at"].is_null());
}

TEST_F(BackupStoreTest, RestoringTheBackupJustMadeInsertsNothingAndReportsFullCounts) {
  buildLibrary();
  std::string zip = buildBackup(readLibrary(ctx), clock.now());
  // Counts deleted rows as well, having no condition: 2 stories, 4 chapters and 4 scenes make 10.
  // A restore that added a live or a deleted row would change the sum.
  int64_t rowsBefore = count(
      "SELECT (SELECT COUNT(*) FROM stories) + (SELECT COUNT(*) FROM chapters) + (SELECT COUNT(*) "
      "FROM scenes)");
  std::string updatedBefore = scalar("SELECT updated_at FROM stories WHERE id = ?1", {a.id});
  // The clock moves on before the restore; otherwise a row written again would get the same
  // updated_at and the last check could not notice.
  tick(5000);
  RestoreCounts counts = restoreBackup(ctx.database(), clock.now(), zip);
  // These counts are of records read, not of rows added: 2 stories here, although the message
  // reports 0 restored.
  EXPECT_EQ(counts.stories, 2);
  EXPECT_EQ(counts.chapters, 3);
  EXPECT_EQ(counts.scenes, 3);
  EXPECT_EQ(counts.parts, 1);
  EXPECT_EQ(restoreMessage(counts),
            "Restored 0 stories, 0 chapters and 0 scenes; 2 stories, 3 chapters and 3 scenes were "
            "already there.");
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM stories) + (SELECT COUNT(*) FROM chapters) + "
                  "(SELECT COUNT(*) FROM scenes)"),
            rowsBefore);
  EXPECT_EQ(scalar("SELECT updated_at FROM stories WHERE id = ?1", {a.id}), updatedBefore);
}

TEST_F(BackupStoreTest, RestoringIntoAnEmptyStoreGivesEveryRowSyncedWithTheRestoreTime) {
  buildLibrary();
  std::string zip = buildBackup(readLibrary(ctx), clock.now());

  export_testing::TempDir other;
  // The second store has a clock of its own, and its fixed time is what the query below looks for
  // in created_at and updated_at. A time carried over from the source library would not match.
  FakeClock otherClock(parseIso("2026-04-01T08:00:00.000Z"));
  testing::RecordingSink otherSink;
  StoreContext fresh(other.path() / "data", otherClock, SecureRandom::instance(), otherSink);
  export_testing::TempDir files;
  std::string path = (files / "backup.zip").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the restore opens it.
  std::ofstream(path, std::ios::binary) << zip;
  RestoreCounts counts = restoreBackup(fresh, path);
  EXPECT_EQ(restoreMessage(counts), "Restored 2 stories, 3 chapters and 3 scenes.");

  // Gathers the bookkeeping columns of the seven tables and counts the rows that have just the
  // values a restore gives. UNION ALL matters: rows of one restore are alike in these columns, and
  // a plain UNION would merge them into a single row.
  auto q = fresh.database().query(
      "SELECT COUNT(*) FROM (SELECT sync_status, created_at, updated_at, deleted_at, "
      "server_updated_at FROM stories "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "parts "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "chapters "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "scenes "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "characters "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "locations "
      "UNION ALL SELECT sync_status, created_at, updated_at, deleted_at, server_updated_at FROM "
      "world_notes) "
      "WHERE sync_status = 'synced' AND created_at = '2026-04-01T08:00:00.000Z' AND "
      "updated_at = created_at AND deleted_at IS NULL AND server_updated_at IS NULL");
  ASSERT_TRUE(q.step());
  // Stories, parts, chapters, scenes, characters, locations and world notes, in that order: 12
  // rows. A row with a wrong status or time drops out of the count and makes it fall short.
  EXPECT_EQ(q.getInt(0), 2 + 1 + 3 + 3 + 1 + 1 + 1);
  auto chapter =
      fresh.database().query("SELECT part_id IS NOT NULL FROM chapters WHERE title = 'A1'");
  ASSERT_TRUE(chapter.step());
  EXPECT_EQ(chapter.getInt(0), 1);  // its part came along
  auto scene = fresh.database().query("SELECT content, word_count FROM scenes WHERE title = 'S2'");
  ASSERT_TRUE(scene.step());
  EXPECT_EQ(scene.getText(0), "<p>Hello there</p>");
  EXPECT_EQ(scene.getInt(1), 2);
}

// Every column a row holds travels through the archive and back, but the bookkeeping ones the
// restore sets itself: a column the writer or the reader leaves out would come back empty.
TEST_F(BackupStoreTest, ARestoredRowHoldsEveryColumnOfItsRecordButTheBookkeeping) {
  buildLibrary();
  const std::vector<std::string> tables = {"stories",    "parts",     "chapters",   "scenes",
                                           "characters", "locations", "world_notes"};
  // A value of its own in every column but the keys and the references.
  for (const std::string& table : tables) {
    for (const CatalogueColumn& c : catalogueTable(table).columns) {
      // Overwriting a key would make rows collide, and overwriting a reference would cut a row off
      // from its story, part or chapter. The bookkeeping columns are set by the restore and cannot
      // be expected to match.
      if (c.bookkeeping || c.primaryKey || c.name.ends_with("story_id") || c.name == "part_id" ||
          c.name == "chapter_id")
        continue;
      // The value is an SQL expression worked out for each row. For genre it is 'genre-' || id, so
      // the text names both its column and its row, and a value that lands in the wrong column or
      // row shows up in the comparison.
      std::string value = c.kind == SqlKind::List    ? "json_array('" + c.name + "-' || id)"
                          : c.kind == SqlKind::Truth ? "1"
                          : c.kind == SqlKind::Whole ? "7"
                                                     : "'" + c.name + "-' || id";
      // A scene's count is restored from its text: seven words, as its count says.
      if (table == "scenes" && c.name == "content") value = "'<p>a b c d e f ' || id || '</p>'";
      // Without a condition this reaches deleted rows too, which rowsOf leaves out later. A
      // chapter's word_count of 7 survives the restore, which totals it from the scenes, because
      // each live chapter has just one live scene, of seven words. A second live scene in a
      // chapter would break the comparison.
      ctx.database().execute("UPDATE " + table + " SET " + c.name + " = " + value);
    }
  }
  std::string zip = buildBackup(readLibrary(ctx), clock.now());
  export_testing::TempDir other;
  Database fresh(other / "velnor.db", clock);
  restoreBackup(fresh, clock.now(), zip);

  // Reads a table's live rows, each as one JSON text. json_array keeps null, 7 and "7" apart, so a
  // value that changes its type on the way fails as well. Both databases are read in the
  // catalogue's column order and by id, which lets the two lists be compared directly.
  auto rowsOf = [](Database& db, const std::string& table) {
    std::string columns;
    for (const CatalogueColumn& c : catalogueTable(table).columns)
      if (!c.bookkeeping) columns += (columns.empty() ? "" : ", ") + c.name;
    auto q = db.query("SELECT json_array(" + columns + ") FROM " + table +
                      " WHERE deleted_at IS NULL ORDER BY id");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.getText(0));
    return out;
  };
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    std::vector<std::string> restored = rowsOf(fresh, table);
    // Two empty lists would be equal and prove nothing, so the table must have rows.
    EXPECT_FALSE(restored.empty());
    EXPECT_EQ(restored, rowsOf(ctx.database(), table));
  }
}

TEST_F(BackupStoreTest, KeptSnapshotsTravelWithTheirScenesAndComeBackAsTheyWereSaved) {
  buildLibrary();
  std::string s2 = scalar("SELECT id FROM scenes WHERE title = 'S2'");
  std::string dropped = scalar("SELECT id FROM scenes WHERE title = 'Dropped'");
  SceneVersion kept = ctx.snapshots().saveKeptVersion(s2, std::string("<p>Hello</p>"), 1, "Good");
  // Of the three versions saved here one belongs in the archive. This one has no name and is not a
  // kept snapshot, and the next belongs to a deleted scene.
  ctx.snapshots().saveSceneVersion(s2, std::string("<p>ordinary</p>"), 1);
  ctx.snapshots().saveKeptVersion(dropped, std::string("<p>gone</p>"), 1, "Of a deleted scene");
  std::string zip = buildBackup(readLibrary(ctx), clock.now());
  Json entry = Json::parse(entryOf(zip, "kept_snapshots.json"));
  ASSERT_EQ(entry.size(), 1u);
  EXPECT_EQ(entry[0]["name"], "Good");

  export_testing::TempDir other;
  Database fresh(other / "velnor.db", clock);
  // The clock moves on after saving, so that a saved_at taken from the restore's time would differ
  // from the kept one.
  tick(60000);
  RestoreCounts counts = restoreBackup(fresh, clock.now(), zip);
  EXPECT_EQ(counts.keptSnapshots, 1);
  auto q =
      fresh.query("SELECT id, scene_id, content, word_count, saved_at, name FROM scene_versions");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), kept.id);
  EXPECT_EQ(q.getText(1), s2);
  EXPECT_EQ(q.getText(2), "<p>Hello</p>");
  EXPECT_EQ(q.getInt(3), 1);
  EXPECT_EQ(q.getText(4), kept.saved_at);  // its own time, not the restore's
  EXPECT_EQ(q.getText(5), "Good");
  // No second row: neither the ordinary version nor the deleted scene's came along.
  EXPECT_FALSE(q.step());
  // Restored again: nothing doubles.
  EXPECT_EQ(restoreBackup(fresh, clock.now(), zip).keptSnapshots, 0);
}

TEST_F(BackupStoreTest, AnArchiveWithoutKeptSnapshotsOrWithUnnamedOnesRestoresTheRest) {
  Json stories = Json::array({{{"id", "t1"}, {"title", "T"}}});
  // The first record has no name and the second an empty one. Neither counts as a kept snapshot,
  // and neither stops the story beside them from being restored.
  Json snapshots =
      Json::array({{{"id", "v1"}, {"scene_id", "x"}, {"saved_at", "2026-01-01"}},
                   {{"id", "v2"}, {"scene_id", "x"}, {"saved_at", "2026-01-01"}, {"name", ""}}});
  RestoreCounts counts = restoreBackup(
      ctx.database(), clock.now(),
      archive({{"stories.json", stories.dump()}, {"kept_snapshots.json", snapshots.dump()}}));
  EXPECT_EQ(counts.storiesAdded, 1);
  EXPECT_EQ(counts.keptSnapshots, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scene_versions"), 0);
}

TEST_F(BackupStoreTest, TagsAndArchivedAreStoredInTheirRowForms) {
  // The tags arrive as a list, as null, as text that is already JSON, or not at all; archived
  // arrives as a boolean, a number, text, or not at all. The inner {"a", "b"} becomes a JSON
  // array, since the JSON library makes an object only of a list of pairs that begin with a
  // string.
  Json stories = Json::array({
      {{"id", "t1"}, {"title", "Tags"}, {"tags", {"a", "b"}}, {"archived", true}},
      {{"id", "t2"}, {"title", "No tags"}, {"archived", 1}},
      {{"id", "t3"}, {"title", "False"}, {"archived", false}, {"tags", nullptr}},
      {{"id", "t4"}, {"title", "Zero"}, {"archived", 0}},
      {{"id", "t5"}, {"title", "Missing"}},
      {{"id", "t6"}, {"title", "Text"}, {"archived", "true"}, {"tags", "[\"x\"]"}},
  });
  restoreBackup(ctx.database(), clock.now(), archive({{"stories.json", stories.dump()}}));
  // Expected column contents, as the text scalar gives: "1" or "0" for the flag and compact JSON
  // for the tags. Missing and null tags both end as "[]".
  struct Want {
    const char* id;
    const char* tags;
    const char* archived;
  } wants[] = {{"t1", "[\"a\",\"b\"]", "1"},
               {"t2", "[]", "1"},
               {"t3", "[]", "0"},
               {"t4", "[]", "0"},
               {"t5", "[]", "0"},
               {"t6", "[\"x\"]", "1"}};
  for (const auto& w : wants) {
    SCOPED_TRACE(w.id);
    EXPECT_EQ(scalar("SELECT tags FROM stories WHERE id = ?1", {std::string(w.id)}), w.tags);
    EXPECT_EQ(scalar("SELECT archived FROM stories WHERE id = ?1", {std::string(w.id)}),
              w.archived);
  }
}

// Every value of the shared table in a backup record: stored as the conversion stores it, or
// the restore stops on that record before anything is written, with the conversion's message (a
// number past 64 bits keeps the restore's own sentence).
TEST_F(BackupStoreTest, ARecordStoresEachValueAsTheConversionDoesOrStopsTheRestore) {
  const auto& cases = testing::sqlValueCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const testing::SqlValueCase& c = cases[i];
    if (!testing::isStoryKind(c.kind)) continue;
    SCOPED_TRACE(c.json);
    // Each case needs an id of its own (rv0, rv1 and so on), because the restores share one
    // database and a record whose id is already there is left alone.
    std::string id = "rv" + std::to_string(i), column = testing::storyColumnOf(c.kind);
    // Written as text, so the value arrives exactly as the case spells it.
    std::string stories =
        "[{\"id\": \"" + id + "\", \"title\": \"Values\", \"" + column + "\": " + c.json + "}]";
    std::string bytes = archive({{"stories.json", stories}});
    if (c.stored) {
      restoreBackup(ctx.database(), clock.now(), bytes);
      EXPECT_EQ(testing::storedValue(ctx.database(), "stories", column, id), *c.stored) << column;
      continue;
    }
    Json value = Json::parse(c.json);
    // A number equal to its own truncation is whole, so only its size can be at fault. For 1e19
    // this is true and the range sentence is expected; 1.5 truncates to 1 and gets the
    // conversion's message, as does the text "12", which is not a number.
    bool pastRange = c.kind == SqlKind::Whole && value.is_number() &&
                     value.get<double>() == std::trunc(value.get<double>());
    std::string where = "The story \"" + id + "\" in \"stories.json\" ";
    try {
      restoreBackup(ctx.database(), clock.now(), bytes);
      ADD_FAILURE() << "restored " << column;
    } catch (const Error& e) {
      // For 1.5, the tenth case, the text is: The story "rv9" in "stories.json" cannot be
      // restored: target_words must be a whole number within 64 bits, not 1.5. For 1e19, the
      // ninth, it ends: holds a number out of range in "target_words".
      EXPECT_EQ(e.what(), pastRange ? where + "holds a number out of range in \"" + column + "\"."
                                    : where + "cannot be restored: " + column + c.refusal + ".");
    }
    // The refusal must come before the insert, so no row, not even one without the faulty value,
    // may carry this id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stories WHERE id = ?1", {id}), 0);
  }
}

TEST_F(BackupStoreTest, RestoreNeverOverwritesOrUndeletes) {
  Story s = ctx.manuscript().createStory("Mine");
  Chapter ch = ctx.manuscript().createChapter(s.id, std::nullopt, "Kept");
  ctx.manuscript().deleteChapter(ch.id);
  // The records reuse the ids of the live story and the deleted chapter under other titles, so the
  // ids alone decide that the rows are there already.
  Json stories = Json::array({{{"id", s.id}, {"title", "Theirs"}}});
  Json chapters =
      Json::array({{{"id", ch.id}, {"story_id", s.id}, {"title", "Theirs"}, {"position", 0}}});
  RestoreCounts c = restoreBackup(
      ctx.database(), clock.now(),
      archive({{"stories.json", stories.dump()}, {"chapters.json", chapters.dump()}}));
  // Each record counts as read although neither is written.
  EXPECT_EQ(c.stories, 1);
  EXPECT_EQ(c.chapters, 1);
  EXPECT_EQ(scalar("SELECT title FROM stories WHERE id = ?1", {s.id}), "Mine");
  EXPECT_EQ(scalar("SELECT title FROM chapters WHERE id = ?1", {ch.id}), "Kept");
  // The text "NULL" is what scalar gives for an SQL null, so anything else means the chapter is
  // still marked deleted.
  EXPECT_NE(scalar("SELECT deleted_at FROM chapters WHERE id = ?1", {ch.id}), "NULL");
}

TEST_F(BackupStoreTest, ChapterOfAPartThatExistsNowhereComesBackWithoutItsPart) {
  Json stories = Json::array({{{"id", "s"}, {"title", "S"}}});
  Json parts = Json::array({{{"id", "known"}, {"story_id", "s"}, {"title", "P"}, {"position", 0}}});
  // One chapter names a part found neither in the archive nor in the store, the other a part from
  // parts.json. The first loses its reference and is kept, where storing "lost" would leave it
  // pointing at nothing.
  Json chapters = Json::array({
      {{"id", "orphan"}, {"story_id", "s"}, {"part_id", "lost"}, {"title", "O"}, {"position", 0}},
      {{"id", "kept"}, {"story_id", "s"}, {"part_id", "known"}, {"title", "K"}, {"position", 1}},
  });
  // The parts entry stands after the chapters entry, yet the chapter "kept" keeps its part: the
  // order in the archive does not decide which parts are known.
  RestoreCounts c = restoreBackup(ctx.database(), clock.now(),
                                  archive({{"stories.json", stories.dump()},
                                           {"chapters.json", chapters.dump()},
                                           {"parts.json", parts.dump()}}));
  EXPECT_EQ(c.chapters, 2);
  EXPECT_EQ(c.parts, 1);
  EXPECT_EQ(scalar("SELECT part_id FROM chapters WHERE id = 'orphan'"), "NULL");
  EXPECT_EQ(scalar("SELECT part_id FROM chapters WHERE id = 'kept'"), "known");
}

TEST_F(BackupStoreTest, RecordsWithoutTitleOrIdAreSkippedButCounted) {
  // One usable record and three that are skipped: no title, no id, and 42, which is not an object.
  Json stories = Json::array(
      {{{"id", "ok"}, {"title", "Ok"}}, {{"id", "untitled"}}, {{"title", "No id"}}, 42});
  RestoreCounts c =
      restoreBackup(ctx.database(), clock.now(), archive({{"stories.json", stories.dump()}}));
  // All four records count as read, but one row is stored, and the message speaks of that one.
  EXPECT_EQ(c.stories, 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 1);
  // Skipped records were not there already either.
  EXPECT_EQ(restoreMessage(c), "Restored 1 stories, 0 chapters and 0 scenes.");
}

TEST_F(BackupStoreTest, MissingOrUnparsableEntriesCountAsEmpty) {
  // Text that cannot be parsed gives an empty list, as a missing entry does. An entry that parses
  // but is not a list is an error instead, as the failure cases below show.
  RestoreCounts c = restoreBackup(ctx.database(), clock.now(),
                                  archive({{"stories.json", "{not json"}, {"meta.json", "{}"}}));
  EXPECT_EQ(restoreMessage(c), "Restored 0 stories, 0 chapters and 0 scenes.");
  c = restoreBackup(ctx.database(), clock.now(), archive({{"readme.txt", "hello"}}));
  EXPECT_EQ(c.stories + c.chapters + c.scenes + c.parts + c.characters, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 0);
}

// What a failed restore says, and which rows it kept.
struct FailureCase {
  const char* name;
  // Makes the archive to restore. It is handed the well-formed one, which a case may shorten,
  // return as it is, or ignore to build its own.
  std::function<std::string(const std::string& good)> corrupt;
  const char* message;  // the error's text, or its start when it ends with "…"
  // The rows expected to remain once the restore has stopped. Where the stop comes decides them: a
  // damaged chapters.json leaves no stories, but one that unpacks and is not a list leaves both,
  // because the stories were stored by then.
  int64_t storiesKept;
  int64_t chaptersKept;
  int64_t scenesKept;
};

TEST_F(BackupStoreTest, FailedRestoresReportWhyAndKeepWhatCameBefore) {
  Json stories = Json::array({{{"id", "s1"}, {"title", "One"}}, {{"id", "s2"}, {"title", "Two"}}});
  Json chapters =
      Json::array({{{"id", "c1"}, {"story_id", "s1"}, {"title", "C"}, {"position", 0}}});
  // The second scene names a chapter that does not exist. The restore stops there, so x1 stays and
  // x3, though sound, is never reached: one scene kept.
  Json scenes = Json::array({
      {{"id", "x1"}, {"chapter_id", "c1"}, {"story_id", "s1"}, {"title", ""}, {"position", 0}},
      {{"id", "x2"}, {"chapter_id", "nowhere"}, {"story_id", "s1"}, {"title", ""}, {"position", 1}},
      {{"id", "x3"}, {"chapter_id", "c1"}, {"story_id", "s1"}, {"title", ""}, {"position", 2}},
  });
  std::string good = archive({{"stories.json", stories.dump()},
                              {"chapters.json", chapters.dump()},
                              {"scenes.json", scenes.dump()}});
  // Each case pairs an archive with its message and the rows that stay. The truncated one is not
  // taken for a ZIP at all, because the format keeps its directory at the end of the file and half
  // of the bytes no longer include it.
  FailureCase cases[] = {
      {"bytes that are not a ZIP archive",
       [](const std::string&) { return std::string("PK\3\4 but not really a zip file"); },
       "The file is not a ZIP archive.", 0, 0, 0},
      {"a truncated archive", [](const std::string& g) { return g.substr(0, g.size() / 2); },
       "The file is not a ZIP archive.", 0, 0, 0},
      {"a damaged entry changes nothing",
       [&](const std::string&) {
         std::string zip =
             archive({{"stories.json", stories.dump()}, {"chapters.json", chapters.dump()}});
         // The compressed size of the second entry, chapters.json, from which the middle of its
         // data is found.
         std::size_t at = export_testing::rawZipEntries(zip)[1].data.size();
         // Overwrite the middle of the second entry's compressed bytes.
         std::size_t start = zip.find("chapters.json") + std::string("chapters.json").size();
         // The first place the name occurs is the entry's own header, as the directory comes after
         // the entries, and the compressed data begins right behind the name. Adding half the size
         // lands inside the data, and XOR with a value other than zero is certain to change the
         // byte.
         zip[start + at / 2] ^= 0x5A;
         return zip;
       },
       "The archive entry \"chapters.json\" is damaged: …", 0, 0, 0},
      {"chapters that are an object",
       [&](const std::string&) {
         return archive({{"stories.json", stories.dump()}, {"chapters.json", "{\"id\": \"c1\"}"}});
       },
       "\"chapters.json\" does not hold a list of records.", 2, 0, 0},
      {"scenes that are a number",
       [&](const std::string&) {
         return archive({{"stories.json", stories.dump()},
                         {"chapters.json", chapters.dump()},
                         {"scenes.json", "7"}});
       },
       "\"scenes.json\" does not hold a list of records.", 2, 1, 0},
      {"a scene of a chapter that exists nowhere", [](const std::string& g) { return g; },
       "Restore stopped at the scene \"x2\": FOREIGN KEY constraint failed", 2, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, so the rows counted at the end are its own. Scenes go
    // before the chapters they refer to, since foreign keys are enforced.
    ctx.database().execute("DELETE FROM scenes");
    ctx.database().execute("DELETE FROM chapters");
    ctx.database().execute("DELETE FROM stories");
    try {
      restoreBackup(ctx.database(), clock.now(), c.corrupt(good));
      ADD_FAILURE() << "the restore did not stop";
    } catch (const Error& e) {
      std::string expected = c.message;
      // An expected text that ends in an ellipsis is compared by its start. The character takes
      // three bytes in UTF-8; they are cut off, and the error's text is shortened to the same
      // length.
      std::string ellipsis = "\u2026";
      if (expected.size() >= ellipsis.size() &&
          expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size() - ellipsis.size()),
                  expected.substr(0, expected.size() - ellipsis.size()))
            << e.what();
      else
        EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), c.storiesKept);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chapters"), c.chaptersKept);
    EXPECT_EQ(count("SELECT COUNT(*) FROM scenes"), c.scenesKept);
  }
}

// tests/data/backup/before-language.zip was written by the version before stories had a
// language (velnor-cli import of two Markdown files, genre, tags and archived set in the
// database, then velnor-cli backup, at 994bfd9): two stories ("The Harbour" with a genre and
// tags, "Letters Home" archived), three chapters, four scenes.
std::string backupBeforeLanguage() {
  return export_testing::readFile(std::string(VELNOR_TEST_DATA_DIR) +
                                  "/backup/before-language.zip");
}

TEST_F(BackupStoreTest, ABackupFromBeforeTheLanguageRestoresWithTheDefault) {
  RestoreCounts counts = restoreBackup(ctx.database(), clock.now(), backupBeforeLanguage());
  EXPECT_EQ(counts.stories, 2);
  EXPECT_EQ(counts.chapters, 3);
  EXPECT_EQ(counts.scenes, 4);
  auto stories = ctx.manuscript().getStories();
  ASSERT_EQ(stories.size(), 2u);
  for (const Story& s : stories) {
    SCOPED_TRACE(s.title);
    // The old records have no language. The column must then hold empty text and not null, which
    // the typeof query tells apart.
    EXPECT_EQ(s.language, "");
    EXPECT_EQ(scalar("SELECT typeof(language) FROM stories WHERE id = ?1", {s.id}), "text");
    EXPECT_EQ(s.sync_status, "synced");
  }
  // Picked by title, as the order of the two stories is not assumed. The references point into the
  // local list, which the update further down does not change.
  const Story& harbour = stories[0].title == "The Harbour" ? stories[0] : stories[1];
  const Story& letters = stories[0].title == "The Harbour" ? stories[1] : stories[0];
  EXPECT_EQ(harbour.genre, "Literary Fiction");
  EXPECT_EQ(harbour.tags, (std::vector<std::string>{"sea", "family"}));
  EXPECT_TRUE(letters.archived);

  // A backup made now carries the language and gives it back.
  ctx.manuscript().updateStory(harbour.id, Json{{"language", "en-GB"}});
  std::string zip = buildBackup(readLibrary(ctx), clock.now());
  export_testing::TempDir other;
  // A new database is needed: where the story already exists the restore leaves its row alone, and
  // the language would be there without having travelled.
  Database fresh(other / "velnor.db", clock);
  restoreBackup(fresh, clock.now(), zip);
  auto q = fresh.query("SELECT language FROM stories WHERE id = ?1");
  q.bind(1, harbour.id);
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "en-GB");
}

TEST_F(BackupStoreTest, RestoredScenesAreCountedByTheirTextWithTheirChaptersTotal) {
  // Made by a version that counted by spaces.
  Json stories = Json::array({{{"id", "s1"}, {"title", "One"}}});
  // The recorded counts are out of step with the text throughout: 2 for the chapter, 1 and 3 for
  // its scenes. None of them may come back.
  Json chapters = Json::array(
      {{{"id", "c1"}, {"story_id", "s1"}, {"title", "C"}, {"position", 0}, {"word_count", 2}}});
  Json scenes = Json::array({
      {{"id", "x1"},
       {"chapter_id", "c1"},
       {"story_id", "s1"},
       {"title", ""},
       {"position", 0},
       {"content", "<p>iPhoneを買った</p>"},
       {"word_count", 1}},
      {{"id", "x2"},
       {"chapter_id", "c1"},
       {"story_id", "s1"},
       {"title", ""},
       {"position", 1},
       {"content", "<p>so — yes</p>"},
       {"word_count", 3}},
  });
  restoreBackup(ctx.database(), clock.now(),
                archive({{"stories.json", stories.dump()},
                         {"chapters.json", chapters.dump()},
                         {"scenes.json", scenes.dump()}}));
  // In the first scene iPhone is one word and each of the four Japanese characters another, 1 + 4
  // = 5. In the second the dash between spaces is no word, leaving "so" and "yes".
  EXPECT_EQ(scalar("SELECT group_concat(word_count, ' ') FROM (SELECT word_count FROM scenes "
                   "ORDER BY id)"),
            "5 2");
  // The chapter's total is 5 + 2 = 7, and the status joined to it shows that counting again does
  // not mark the restored chapter as changed.
  EXPECT_EQ(scalar("SELECT word_count || sync_status FROM chapters WHERE id = 'c1'"), "7synced");
}

}  // namespace
}  // namespace velnor
