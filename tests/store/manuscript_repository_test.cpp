/*
 * Exercises the manuscript repository through its public calls and then checks the rows underneath
 * with raw SQL. A typical case builds a story, its chapters and scenes, forces rows to 'synced',
 * moves the fixture's clock with tick(), makes one call, and reads back what changed. Forcing
 * 'synced' must come after the setup writes and before the call under test, since new rows already
 * start as 'pending_push'. The clock stands still between ticks, which is why exact timestamps can
 * be compared. Deletions are soft throughout, so list calls hide a deleted row while a lookup by
 * id can still return it.
 */
#include "core/store/manuscript_repository.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

class ManuscriptRepositoryTest : public testing::StoreTest {
 protected:
  // Taken from the same context as the raw SQL below, so repository calls and direct statements
  // work on the same rows.
  ManuscriptRepository& repo = ctx.manuscript();

  // The table name is joined into the text because SQL parameters can stand for values only, not
  // identifiers. Pass literal table names here; the id is bound.
  std::string syncStatus(const char* table, const std::string& id) {
    return scalar(std::string("SELECT sync_status FROM ") + table + " WHERE id = ?1", {id});
  }
  // Writes the column directly and leaves updated_at as it was, so a later check of either field
  // shows only what the repository call did.
  void markSynced(const char* table, const std::string& id) {
    ctx.database().execute(
        std::string("UPDATE ") + table + " SET sync_status = 'synced' WHERE id = ?1", {id});
  }
};

// ---- stories ----

TEST_F(ManuscriptRepositoryTest, ANewStoryIsDraftingUntaggedUnarchivedAndPending) {
  Story s = repo.createStory("Night Train", std::string("Noir"), std::nullopt);
  EXPECT_EQ(s.id.size(), 21u);
  EXPECT_EQ(s.title, "Night Train");
  EXPECT_EQ(s.genre, "Noir");
  EXPECT_EQ(s.synopsis, std::nullopt);
  EXPECT_EQ(s.status, "drafting");
  EXPECT_TRUE(s.tags.empty());
  EXPECT_FALSE(s.archived);
  // No tick() has run, so the creation time is the clock's starting value to the millisecond.
  EXPECT_EQ(s.created_at, "2024-03-10T12:00:00.000Z");
  EXPECT_EQ(s.updated_at, s.created_at);
  EXPECT_EQ(s.sync_status, "pending_push");
  // Reads the raw columns as well as the record: an empty tag list is stored as the JSON text "[]"
  // and the flag as 0, not as NULL.
  EXPECT_EQ(scalar("SELECT tags FROM stories WHERE id = ?1", {s.id}), "[]");
  EXPECT_EQ(scalar("SELECT archived FROM stories WHERE id = ?1", {s.id}), "0");
}

TEST_F(ManuscriptRepositoryTest, StoriesListLiveOnesNewestUpdatedFirstArchivedIncluded) {
  Story a = repo.createStory("A");
  // Each tick gives the next write its own updated_at, so the order does not hang on ties. A ends
  // at 4 ms through its rename and B at 3 ms through its archiving, hence A2 before B. C, deleted
  // at 4 ms, is left out.
  tick();
  Story b = repo.createStory("B");
  tick();
  Story c = repo.createStory("C");
  tick();
  repo.archiveStory(b.id, true);
  tick();
  repo.updateStory(a.id, Json{{"title", "A2"}});
  repo.deleteStory(c.id);
  auto stories = repo.getStories();
  ASSERT_EQ(stories.size(), 2u);
  EXPECT_EQ(stories[0].title, "A2");
  EXPECT_EQ(stories[1].id, b.id);
  EXPECT_TRUE(stories[1].archived);
}

// A flag another tool wrote into the database is read by the one truth rule; a value that is not
// a flag reads as false, so the story stays readable.
TEST_F(ManuscriptRepositoryTest, AStoredArchivedFlagIsReadByTheTruthRule) {
  Story s = repo.createStory("Flags");
  // Pairs a bound value with the flag it must read as. Only one, as integer, real or text, and the
  // text "true" count as set; 2, "yes", empty text and NULL all read as false.
  struct Stored {
    SqlValue value;
    bool archived;
  } cases[] = {{int64_t{1}, true},       {std::string("1"), true}, {std::string("true"), true},
               {int64_t{0}, false},      {int64_t{2}, false},      {std::string("yes"), false},
               {std::string(""), false}, {nullptr, false},         {1.0, true}};
  for (const Stored& c : cases) {
    ctx.database().execute("UPDATE stories SET archived = ?2 WHERE id = ?1", {s.id, c.value});
    auto stories = repo.getStories();
    ASSERT_EQ(stories.size(), 1u);
    // On a mismatch, quote() prints the value as SQLite really holds it, which shows whether it is
    // text, a number or NULL. No WHERE is needed, as the table has a single story.
    EXPECT_EQ(stories[0].archived, c.archived) << scalar("SELECT quote(archived) FROM stories");
  }
}

// One raw row and the record it must become. The two literals are pasted into the INSERT as they
// stand, so text carries its own single quotes and NULL has none.
struct StoredConversion {
  const char* tags;      // SQL literal
  const char* archived;  // SQL literal
  std::vector<std::string> expectedTags;
  bool expectedArchived;
};

TEST_F(ManuscriptRepositoryTest, StoredTagsAndArchivedConvertToTheRecord) {
  const std::vector<StoredConversion> cases = {
      {"NULL", "1", {}, true},
      {"''", "0", {}, false},
      {"'[]'", "NULL", {}, false},
      {"'[\"noir\",\"trains\"]'", "'true'", {"noir", "trains"}, true},
      {"'noir'", "2", {"noir"}, false},  // not JSON: kept as one tag
  };
  for (const auto& c : cases) {
    // Every case inserts the same id 's', so the previous row has to go first or the next insert
    // would collide with it.
    ctx.database().execute("DELETE FROM stories");
    // Inserted by hand because createStory writes well-formed tags itself and could not produce
    // NULL, empty or non-JSON text in that column.
    ctx.database().execute(std::string("INSERT INTO stories (id, title, tags, archived, created_at,"
                                       " updated_at) VALUES ('s', 't', ") +
                           c.tags + ", " + c.archived + ", 'a', 'a')");
    auto stories = repo.getStories();
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(stories[0].tags, c.expectedTags) << c.tags;
    EXPECT_EQ(stories[0].archived, c.expectedArchived) << c.archived;
  }
}

TEST_F(ManuscriptRepositoryTest, UpdateStoryWritesTheEditableKeysAndMarksPending) {
  Story s = repo.createStory("Old");
  // Without this the row would still be 'pending_push' from its creation, and the check after the
  // update would prove nothing.
  markSynced("stories", s.id);
  tick(5);
  // Mixes editable keys with ones that must be dropped: id, archived (which has its own call,
  // archiveStory), and a key that is itself SQL. The last would alter the statement if unknown
  // keys were used as column names.
  auto written = repo.updateStory(s.id, Json{{"tags", Json::array()},
                                             {"id", "hijack"},
                                             {"title", "New"},
                                             {"archived", 1},
                                             {"target_words", 50000},
                                             {"title = 'x' --", "y"}});
  ASSERT_TRUE(written.has_value());
  // Comparing the dumped text also fixes the key order: title stays ahead of target_words as in
  // the input, where alphabetical order would reverse them.
  EXPECT_EQ(written->fields.dump(), R"({"tags":[],"title":"New","target_words":50000})");
  EXPECT_EQ(written->updatedAt, "2024-03-10T12:00:00.005Z");
  auto stored = repo.getStory(s.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "New");
  EXPECT_EQ(stored->target_words, 50000);
  EXPECT_FALSE(stored->archived);
  EXPECT_EQ(stored->updated_at, "2024-03-10T12:00:00.005Z");
  EXPECT_EQ(stored->sync_status, "pending_push");
  EXPECT_EQ(scalar("SELECT tags FROM stories WHERE id = ?1", {s.id}), "[]");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 1);

  repo.updateStory(s.id, Json{{"tags", {"a", "b"}}});
  EXPECT_EQ(scalar("SELECT tags FROM stories WHERE id = ?1", {s.id}), R"(["a","b"])");
}

TEST_F(ManuscriptRepositoryTest, UpdateStoryRefusesAValueOfTheWrongTypeAndWritesNothing) {
  Story s = repo.createStory("Keep");
  // The valid title comes before the bad tags value, a string where an array is due. The title
  // staying "Keep" shows that a refusal leaves no half-applied update.
  EXPECT_THROW(repo.updateStory(s.id, Json{{"title", "x"}, {"tags", "noir"}}), Error);
  EXPECT_EQ(repo.getStory(s.id)->title, "Keep");
}

TEST_F(ManuscriptRepositoryTest, AStorysLanguageIsEmptyUntilSetAndOnlyALanguageTagIsTaken) {
  Story s = repo.createStory("Abroad");
  EXPECT_EQ(s.language, "");
  EXPECT_EQ(scalar("SELECT language FROM stories WHERE id = ?1", {s.id}), "");
  // Regions, scripts and a numeric area such as es-419 are accepted. The empty string closes the
  // list because it is also valid: it clears a language set earlier.
  for (const char* tag : {"en-GB", "de", "fr-CA", "zh-Hans", "nb", "pt-BR", "es-419", ""}) {
    SCOPED_TRACE(tag);
    repo.updateStory(s.id, Json{{"language", tag}});
    EXPECT_EQ(repo.getStory(s.id)->language, tag);
  }
  // Sets a known value again, so each refused tag below can be checked against "de" and not
  // against the empty string.
  repo.updateStory(s.id, Json{{"language", "de"}});
  const std::string tooLong = "en-" + std::string(33, 'a');
  // Refused shapes: a single letter, an underscore or space, an empty part at the start, middle or
  // end, a leading digit, a nine-letter part, markup, and a tag of 36 characters.
  for (const std::string& bad :
       {std::string("e"), std::string("en_GB"), std::string("en-"), std::string("-en"),
        std::string("en--GB"), std::string("1en"), std::string("en GB"),
        std::string("de-abcdefghi"), tooLong, std::string("<x>")}) {
    SCOPED_TRACE(bad);
    try {
      repo.updateStory(s.id, Json{{"title", "Changed"}, {"language", bad}});
      // Records the failure without leaving the test, so the remaining bad tags are still tried.
      ADD_FAILURE() << "taken";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a language tag"), std::string::npos) << e.what();
    }
    EXPECT_EQ(repo.getStory(s.id)->language, "de");
    EXPECT_EQ(repo.getStory(s.id)->title, "Abroad");
  }
  // Null is not a way to clear the language; the empty string is.
  EXPECT_THROW(repo.updateStory(s.id, Json{{"language", nullptr}}), Error);
}

TEST_F(ManuscriptRepositoryTest, ArchivingLeavesSyncStatusAndTheNextEditCarriesTheFlag) {
  Story s = repo.createStory("S");
  markSynced("stories", s.id);
  tick();
  // Archiving moves updated_at but does not mark the row for pushing. The rename that follows
  // does, and by then the row already holds the archived flag.
  repo.archiveStory(s.id, true);
  EXPECT_EQ(syncStatus("stories", s.id), "synced");
  EXPECT_EQ(scalar("SELECT archived FROM stories WHERE id = ?1", {s.id}), "1");
  EXPECT_EQ(repo.getStory(s.id)->updated_at, "2024-03-10T12:00:00.001Z");
  repo.updateStory(s.id, Json{{"title", "Renamed"}});
  EXPECT_EQ(syncStatus("stories", s.id), "pending_push");
  EXPECT_TRUE(repo.getStory(s.id)->archived);
  repo.archiveStory(s.id, false);
  EXPECT_FALSE(repo.getStory(s.id)->archived);
}

TEST_F(ManuscriptRepositoryTest, DeletingAStoryLeavesItsStructureAlone) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "One");
  Scene sc = repo.createScene(c.id, s.id);
  tick();
  repo.deleteStory(s.id);
  // Unlike getStories, getStory still returns a deleted story, which lets the deletion's own
  // fields be examined.
  auto gone = repo.getStory(s.id);
  EXPECT_EQ(gone->deleted_at, "2024-03-10T12:00:00.001Z");
  EXPECT_EQ(gone->updated_at, "2024-03-10T12:00:00.001Z");
  EXPECT_EQ(gone->sync_status, "pending_push");
  // The chapter and scene stay live under the deleted story, so deleting a story does not cascade
  // the way deleting a chapter does.
  EXPECT_EQ(repo.getChapters(s.id).size(), 1u);
  EXPECT_EQ(repo.getScenes(c.id).size(), 1u);
}

// ---- positions ----

TEST_F(ManuscriptRepositoryTest, ANewRowGoesAfterTheLastLiveSibling) {
  Story s = repo.createStory("S");
  // Scenes need a chapter to live in; this one serves the scene case only.
  Chapter holder = repo.createChapter(s.id, std::nullopt, "Holder");
  // Wraps create and delete for one table so that the same numbering steps run on parts and
  // scenes. create returns the new row's id and position.
  struct Kind {
    const char* name;
    std::function<std::pair<std::string, int64_t>()> create;
    std::function<void(const std::string&)> remove;
  };
  std::vector<Kind> kinds = {
      {"parts",
       [&] {
         auto p = repo.createPart(s.id, "P");
         return std::pair{p.id, p.position};
       },
       [&](const std::string& id) { repo.deletePart(id); }},
      {"scenes",
       [&] {
         auto x = repo.createScene(holder.id, s.id);
         return std::pair{x.id, x.position};
       },
       [&](const std::string& id) { repo.deleteScene(id); }},
  };
  for (auto& k : kinds) {
    auto [first, p0] = k.create();
    auto [second, p1] = k.create();
    auto [third, p2] = k.create();
    EXPECT_EQ(std::vector<int64_t>({p0, p1, p2}), std::vector<int64_t>({0, 1, 2})) << k.name;
    k.remove(third);
    // A new position is the highest live one plus one. With 0, 1 and 2 taken, deleting 2 leaves 1
    // as the highest, so the next row gets 2 again.
    EXPECT_EQ(k.create().second, 2) << k.name << ": the deleted row's place is reused";
    k.remove(first);
    // Rows 1 and 2 are live now, so the next is 3. The gap left at 0 is not filled.
    EXPECT_EQ(k.create().second, 3) << k.name << ": only the highest live position counts";
  }
}

TEST_F(ManuscriptRepositoryTest, ChaptersAreNumberedAcrossTheWholeStoryNotWithinAPart) {
  Story s = repo.createStory("S");
  Story other = repo.createStory("Other");
  Part p1 = repo.createPart(s.id, "One");
  Part p2 = repo.createPart(s.id, "Two");
  // The two parts share one sequence: "a" takes 0 in the first part and "b" takes 1 in the second,
  // not 0 again. A chapter without a part joins the same sequence, while another story starts its
  // own at 0.
  EXPECT_EQ(repo.createChapter(s.id, p1.id, "a").position, 0);
  EXPECT_EQ(repo.createChapter(s.id, p2.id, "b").position, 1);
  Chapter loose = repo.createChapter(s.id, std::nullopt, "c");
  EXPECT_EQ(loose.position, 2);
  EXPECT_EQ(loose.part_id, std::nullopt);
  EXPECT_EQ(loose.status, "not_started");
  EXPECT_EQ(loose.word_count, 0);
  EXPECT_EQ(loose.sync_status, "pending_push");
  EXPECT_EQ(repo.createChapter(other.id, std::nullopt, "first").position, 0);
  repo.deleteChapter(loose.id);
  EXPECT_EQ(repo.createChapter(s.id, std::nullopt, "d").position, 2);
}

// ---- parts ----

TEST_F(ManuscriptRepositoryTest, RenamingAPartTakesOnlyTheTitleAndLeavesSyncStatus) {
  Story s = repo.createStory("S");
  Part p = repo.createPart(s.id, "Old");
  markSynced("parts", p.id);
  tick();
  // position is not an editable key of a part, so nothing remains to write and the result is
  // empty. Positions change through reorderParts.
  EXPECT_FALSE(repo.updatePart(p.id, Json{{"position", 9}}).has_value());
  auto written = repo.updatePart(p.id, Json{{"position", 9}, {"title", "New"}});
  ASSERT_TRUE(written);
  auto parts = repo.getParts(s.id);
  EXPECT_EQ(parts[0].title, "New");
  EXPECT_EQ(parts[0].position, 0);
  EXPECT_EQ(parts[0].updated_at, "2024-03-10T12:00:00.001Z");
  // Differs from stories and chapters, whose updates set 'pending_push': a renamed part gets a new
  // updated_at but keeps its sync status.
  EXPECT_EQ(parts[0].sync_status, "synced");
}

TEST_F(ManuscriptRepositoryTest, DeletingAPartLeavesItsChaptersUnassignedLiveAndPending) {
  Story s = repo.createStory("S");
  Part p = repo.createPart(s.id, "P");
  Part keep = repo.createPart(s.id, "Keep");
  Chapter a = repo.createChapter(s.id, p.id, "a");
  Chapter b = repo.createChapter(s.id, p.id, "b");
  Chapter other = repo.createChapter(s.id, keep.id, "other");
  Chapter dead = repo.createChapter(s.id, p.id, "dead");
  // Deleted while it still belongs to the part, so it can show that deletePart passes over
  // chapters that are already deleted.
  repo.deleteChapter(dead.id);
  // Has to follow deleteChapter, so that the deleted chapter also starts from 'synced' and any
  // later touch would show.
  for (const auto* id : {&a.id, &b.id, &other.id, &dead.id}) markSynced("chapters", *id);
  tick();
  repo.deletePart(p.id);
  EXPECT_EQ(repo.getParts(s.id).size(), 1u);
  EXPECT_EQ(syncStatus("parts", p.id), "pending_push");
  auto chapters = repo.getChapters(s.id);
  ASSERT_EQ(chapters.size(), 3u);
  for (const auto& c : chapters) {
    if (c.id == other.id) {
      EXPECT_EQ(c.part_id, keep.id);
      EXPECT_EQ(c.sync_status, "synced");
    } else {
      EXPECT_EQ(c.part_id, std::nullopt);
      EXPECT_EQ(c.sync_status, "pending_push");
      EXPECT_EQ(c.updated_at, "2024-03-10T12:00:00.001Z");
    }
  }
  // An already deleted chapter is left as it was.
  EXPECT_EQ(syncStatus("chapters", dead.id), "synced");
  // The deleted chapter even keeps its reference to the removed part. That part's row still
  // exists, because its deletion is soft too.
  EXPECT_EQ(scalar("SELECT part_id FROM chapters WHERE id = ?1", {dead.id}), p.id);
}

TEST_F(ManuscriptRepositoryTest, ReorderingRenumbersOnlyTheStorysRowsAndLeavesBookkeeping) {
  Story s = repo.createStory("S");
  Story other = repo.createStory("O");
  Part a = repo.createPart(s.id, "a");
  Part b = repo.createPart(s.id, "b");
  Part c = repo.createPart(s.id, "c");
  Part foreign = repo.createPart(other.id, "f");
  for (const auto* id : {&a.id, &b.id, &c.id}) markSynced("parts", *id);
  tick();
  // A position is the id's index in the list given. The other story's part uses up index 1 without
  // being written, so c gets 0, a gets 2 and b gets 3. The gap does no harm to the order.
  repo.reorderParts(s.id, {c.id, foreign.id, a.id, b.id});
  auto parts = repo.getParts(s.id);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].id, c.id);
  EXPECT_EQ(parts[0].position, 0);
  EXPECT_EQ(parts[1].id, a.id);
  EXPECT_EQ(parts[1].position, 2);
  EXPECT_EQ(parts[2].id, b.id);
  EXPECT_EQ(parts[2].position, 3);
  for (const auto& p : parts) {
    EXPECT_EQ(p.sync_status, "synced");
    // Still the creation time despite the tick, so a reorder alone leaves no trace in the fields
    // that record edits.
    EXPECT_EQ(p.updated_at, "2024-03-10T12:00:00.000Z");
  }
  // It would be 1 if the reorder had written by id without also matching the story.
  EXPECT_EQ(repo.getParts(other.id)[0].position, 0);

  Chapter c1 = repo.createChapter(s.id, std::nullopt, "1");
  Chapter c2 = repo.createChapter(s.id, std::nullopt, "2");
  repo.reorderChapters(s.id, {c2.id, c1.id});
  EXPECT_EQ(repo.getChapters(s.id)[0].id, c2.id);
  Scene s1 = repo.createScene(c1.id, s.id, "one");
  Scene s2 = repo.createScene(c1.id, s.id, "two");
  Scene elsewhere = repo.createScene(c2.id, s.id, "elsewhere");
  // Scenes are matched by chapter, not by story: the last id is in the same story but in another
  // chapter, so it keeps position 0 instead of taking 2.
  repo.reorderScenes(c1.id, {s2.id, s1.id, elsewhere.id});
  auto scenes = repo.getScenes(c1.id);
  EXPECT_EQ(scenes[0].id, s2.id);
  EXPECT_EQ(scenes[1].id, s1.id);
  EXPECT_EQ(repo.getScenes(c2.id)[0].position, 0);
}

// ---- chapters ----

TEST_F(ManuscriptRepositoryTest, UpdateChapterWithOnlyForeignKeysWritesNothing) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  markSynced("chapters", c.id);
  tick();
  // With no editable key left, the call returns empty and skips the bookkeeping as well, so the
  // row is not marked for pushing over nothing.
  EXPECT_FALSE(repo.updateChapter(c.id, Json{{"story_id", "x"}, {"updated_at", "y"}}));
  auto stored = repo.getChapter(c.id);
  EXPECT_EQ(stored->updated_at, "2024-03-10T12:00:00.000Z");
  EXPECT_EQ(stored->story_id, s.id);
  EXPECT_EQ(stored->sync_status, "synced");

  auto written =
      repo.updateChapter(c.id, Json{{"notes", "n"}, {"story_id", "x"}, {"status", "done"}});
  ASSERT_TRUE(written);
  // The result reports just the fields that were written, so a caller does not see story_id as
  // changed.
  EXPECT_EQ(written->fields.dump(), R"({"notes":"n","status":"done"})");
  stored = repo.getChapter(c.id);
  EXPECT_EQ(stored->notes, "n");
  EXPECT_EQ(stored->status, "done");
  EXPECT_EQ(stored->sync_status, "pending_push");
}

TEST_F(ManuscriptRepositoryTest, MovingAChapterToAMissingPartIsRefusedByTheForeignKeys) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  try {
    // part_id is an editable key, so the value reaches the database and SQLite itself refuses it.
    // SQLite checks foreign keys only on connections where they are switched on.
    repo.updateChapter(c.id, Json{{"part_id", "nope"}});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(repo.getChapter(c.id)->part_id, std::nullopt);
}

TEST_F(ManuscriptRepositoryTest, DeletingAChapterSoftDeletesItsScenesAndItsCountBecomesZero) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  Scene a = repo.createScene(c.id, s.id);
  Scene b = repo.createScene(c.id, s.id);
  repo.updateScene(a.id, Json{{"word_count", 120}});
  repo.updateScene(b.id, Json{{"word_count", 30}});
  // The sum, 120 + 30, is both returned and stored on the chapter. It does not follow from
  // updateScene by itself; the roll-up has to be called.
  EXPECT_EQ(repo.recalcChapterWordCount(c.id), 150);
  EXPECT_EQ(repo.getChapter(c.id)->word_count, 150);
  tick();
  repo.deleteChapter(c.id);
  EXPECT_TRUE(repo.getScenes(c.id).empty());
  // getScene finds deleted scenes by id, whereas getScenes on the line before lists live ones
  // only.
  EXPECT_EQ(repo.getScene(a.id)->deleted_at, "2024-03-10T12:00:00.001Z");
  EXPECT_EQ(repo.getScene(b.id)->sync_status, "pending_push");
  // With no live scene left the sum comes out as 0, and the call still works on a deleted chapter.
  EXPECT_EQ(repo.recalcChapterWordCount(c.id), 0);
}

TEST_F(ManuscriptRepositoryTest, TheWordCountRollUpLeavesBookkeepingAlone) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  Scene a = repo.createScene(c.id, s.id);
  repo.updateScene(a.id, Json{{"word_count", 7}});
  // Comes after the scene edit and before the tick, so the only thing that could change the
  // chapter's status or time from here on is the roll-up.
  markSynced("chapters", c.id);
  tick();
  EXPECT_EQ(repo.recalcChapterWordCount(c.id), 7);
  auto stored = repo.getChapter(c.id);
  EXPECT_EQ(stored->sync_status, "synced");
  EXPECT_EQ(stored->updated_at, "2024-03-10T12:00:00.000Z");
}

// ---- scenes ----

TEST_F(ManuscriptRepositoryTest, ANewSceneHasEmptyContentAndNoCount) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  Scene sc = repo.createScene(c.id, s.id);
  EXPECT_EQ(sc.title, "");
  EXPECT_EQ(sc.content, "");
  EXPECT_EQ(sc.word_count, 0);
  EXPECT_EQ(sc.position, 0);
  EXPECT_EQ(sc.sync_status, "pending_push");
  EXPECT_EQ(repo.createScene(c.id, s.id, "Named").title, "Named");
}

TEST_F(ManuscriptRepositoryTest, UpdateSceneKeepsTheAllowedKeysInTheMapsOrder) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  Chapter d = repo.createChapter(s.id, std::nullopt, "D");
  Scene sc = repo.createScene(c.id, s.id);
  // chapter_id is among the editable keys, which makes this call the way to move a scene to
  // another chapter. story_id and deleted_at are dropped, so a scene cannot change story or be
  // deleted through it.
  auto written = repo.updateScene(sc.id, Json{{"word_count", 3},
                                              {"story_id", "x"},
                                              {"content", "<p>a b c</p>"},
                                              {"chapter_id", d.id},
                                              {"pov_character_id", "someone"},
                                              {"deleted_at", "now"}});
  ASSERT_TRUE(written);
  // The expected text is built from the same Json type with the dropped keys left out, so the
  // comparison covers order as well as content.
  EXPECT_EQ(written->fields.dump(), Json({{"word_count", 3},
                                          {"content", "<p>a b c</p>"},
                                          {"chapter_id", d.id},
                                          {"pov_character_id", "someone"}})
                                        .dump());
  auto stored = repo.getScene(sc.id);
  EXPECT_EQ(stored->content, "<p>a b c</p>");
  EXPECT_EQ(stored->chapter_id, d.id);
  EXPECT_EQ(stored->pov_character_id, "someone");
  EXPECT_EQ(stored->deleted_at, std::nullopt);
  EXPECT_FALSE(repo.updateScene(sc.id, Json{{"story_id", "x"}}));
}

TEST_F(ManuscriptRepositoryTest, InsertsNamingAMissingParentAreRefused) {
  Story s = repo.createStory("S");
  Chapter c = repo.createChapter(s.id, std::nullopt, "C");
  // Turns the outcome into text. A call that wrongly succeeds yields "no error", which fails the
  // comparison with a readable message instead of passing unnoticed.
  auto message = [](auto&& fn) {
    try {
      fn();
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { repo.createPart("missing", "P"); }), "FOREIGN KEY constraint failed");
  EXPECT_EQ(message([&] { repo.createChapter("missing", std::nullopt, "C"); }),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(message([&] { repo.createChapter(s.id, std::string("missing"), "C"); }),
            "FOREIGN KEY constraint failed");
  // A scene names two parents. Each is made missing in turn while the other is valid, so both
  // references are shown to be enforced.
  EXPECT_EQ(message([&] { repo.createScene("missing", s.id); }), "FOREIGN KEY constraint failed");
  EXPECT_EQ(message([&] { repo.createScene(c.id, "missing"); }), "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM parts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenes"), 0);
}

TEST_F(ManuscriptRepositoryTest, TextThatLooksLikeSqlIsStoredAsText) {
  // Quotes, semicolons and comment marks must come back unchanged, both on the insert here and on
  // the update that follows.
  Story s = repo.createStory("'); DROP TABLE stories; --");
  repo.updateStory(s.id, Json{{"synopsis", "x' WHERE 1=1; --"}});
  auto stored = repo.getStory(s.id);
  EXPECT_EQ(stored->title, "'); DROP TABLE stories; --");
  EXPECT_EQ(stored->synopsis, "x' WHERE 1=1; --");
}

TEST_F(ManuscriptRepositoryTest, AStorysScenesComeInChapterThenScenePosition) {
  Story s = repo.createStory("S");
  Chapter c1 = repo.createChapter(s.id, std::nullopt, "1");
  Chapter c2 = repo.createChapter(s.id, std::nullopt, "2");
  // Created first but in the second chapter. Both b and a have position 0 within their chapters,
  // so neither creation order nor scene position alone would put a first; the chapter's position
  // must be compared before the scene's.
  Scene b = repo.createScene(c2.id, s.id, "b");
  Scene a = repo.createScene(c1.id, s.id, "a");
  Scene a2 = repo.createScene(c1.id, s.id, "a2");
  // A deleted scene in a live chapter must not appear in the story-wide list either.
  repo.deleteScene(a2.id);
  auto scenes = repo.getScenesOfStory(s.id);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].id, a.id);
  EXPECT_EQ(scenes[1].id, b.id);
}

}  // namespace
}  // namespace velnor
