// Pulled rows that would move a row into another story, or hang it under another story's part or
// chapter, or take the id of a row of another table, are refused and logged like any row that
// cannot be written; nothing stored changes and both stories read and export as before.
#include <gtest/gtest.h>

#include <map>

#include "core/export/export.h"
#include "core/export/export_service.h"
#include "core/store/story_bible_repository.h"
#include "core/store/synced_schema.h"
#include "tests/base/sql_value_cases.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// Two stories of the same shape are built on one device and pushed to a fake service. Tests then
// overwrite or add rows on that service and run a cycle, so the device pulls them as another
// device's work. rows() and exported() read the stored tables and the text export, and comparing
// both from before and after shows what a pull changed. Sign-in has to come before edited(), which
// starts from the service's copy of a row. A separate test without this fixture pulls stories
// carrying one value of a shared table at a time.
struct PulledRows : ::testing::Test {
  FakeSyncService service;
  Device a{service.transport};
  Story storyA, storyB;
  Part partA, partB;
  Chapter chapterA, chapterB;
  Scene sceneA, sceneB;
  Character characterA;

  void SetUp() override {
    auto& lib = a.store.library();
    storyA = lib.createStory("Alpha");
    storyB = lib.createStory("Beta");
    partA = lib.createPart(storyA.id, std::string("Part A"));
    partB = lib.createPart(storyB.id, std::string("Part B"));
    chapterA = lib.createChapter(storyA.id, partA.id, std::string("Chapter A"));
    chapterB = lib.createChapter(storyB.id, partB.id, std::string("Chapter B"));
    sceneA = lib.createScene(chapterA.id, storyA.id, "Scene A");
    sceneB = lib.createScene(chapterB.id, storyB.id, "Scene B");
    lib.updateScene(sceneA.id, Json{{"content", "<p>Alpha's own words.</p>"}});
    lib.updateScene(sceneB.id, Json{{"content", "<p>Beta's own words.</p>"}});
    characterA = a.store.storyBible().createCharacter(storyA.id, Json{{"name", "Ann"}});
    a.signIn();
    // Stops here if sign-in did not push both scenes; otherwise edited() would fail later with a
    // less telling exception from rows.at().
    ASSERT_EQ(a.scalar("SELECT COUNT(*) FROM scenes WHERE sync_status = 'synced'"), "2");
  }

  // Another device's version of a row the service holds, with `changes` over it.
  Json edited(const std::string& id, const Json& changes) {
    // A copy, so the service keeps its own row until store() is called. at() throws for an id the
    // service does not hold, which limits this helper to rows pushed at sign-in.
    Json data = service.rows.at(id).data;
    for (auto it = changes.begin(); it != changes.end(); ++it) data[it.key()] = it.value();
    // Set after the merge, so it wins over an updated_at given in `changes`.
    data["updated_at"] = "2099-01-01T00:00:00.000Z";
    return data;
  }
  Json newRow(const std::string& id, const Json& fields) {
    // The id and both stamps are filled in last; callers give just the columns their case is
    // about.
    Json data = fields;
    data["id"] = id;
    data["created_at"] = data["updated_at"] = "2099-01-01T00:00:00.000Z";
    return data;
  }

  // Every synchronised row, by id.
  std::map<std::string, std::string> rows() {
    // Columns come from the schema, so one added later is compared without a change here.
    // json_array() keeps NULL, empty text, 1 and '1' apart, and the table's name in front makes an
    // entry differ when its id turns up under another table.
    std::map<std::string, std::string> out;
    for (const auto& t : syncedSchema()) {
      std::string cols;
      for (const auto& c : t.columns) cols += (cols.empty() ? "" : ", ") + c.name;
      auto q = a.store.database().query("SELECT id, json_array(" + cols + ") FROM " + t.name);
      while (q.step()) out[q.getText(0)] = t.name + q.getText(1);
    }
    return out;
  }
  std::string exported(const std::string& storyId) {
    return buildTxt(loadStoryContent(a.store, storyId));
  }
};

TEST_F(PulledRows, ARowThatCrossesStoriesOrTakesAnotherTablesIdIsRefusedAndChangesNothing) {
  struct Pushed {
    std::string table, id;
    Json data;
  };
  struct Case {
    const char* name;
    std::vector<Pushed> pulled;
    std::string refusedLine;  // the log line's start (this service sends every row as an update)
    std::vector<std::string> added;  // ids a sound row of the same pull adds
  };
  std::string A = storyA.id, B = storyB.id;
  // The whole list is built before the first store(), so the two cases that edit Scene A both
  // start from the row as pushed at sign-in, not from one another's result. The "moved whole" case
  // names a chapter and a story that agree with each other; it is still refused, because the row
  // stored here belongs to A.
  std::vector<Case> cases = {
      {"a chapter of A carrying B's story",
       {{"chapters", chapterA.id, edited(chapterA.id, {{"story_id", B}, {"part_id", nullptr}})}},
       "chapters/update " + chapterA.id + ": It belongs to story " + A +
           " here and cannot move to story " + B},
      {"a scene of A under B's chapter",
       {{"scenes", sceneA.id, edited(sceneA.id, {{"chapter_id", chapterB.id}})}},
       "scenes/update " + sceneA.id + ": Its chapter " + chapterB.id + " belongs to story " + B +
           ", not story " + A},
      {"a scene of A moved whole into B's chapter",
       {{"scenes", sceneA.id, edited(sceneA.id, {{"chapter_id", chapterB.id}, {"story_id", B}})}},
       "scenes/update " + sceneA.id + ": It belongs to story " + A +
           " here and cannot move to story " + B},
      {"a new scene of A under B's chapter",
       {{"scenes", "new-scene",
         newRow("new-scene", {{"chapter_id", chapterB.id}, {"story_id", A}, {"title", "X"}})}},
       "scenes/update new-scene: Its chapter " + chapterB.id + " belongs to story " + B +
           ", not story " + A},
      {"a new chapter of A in B's part",
       {{"chapters", "new-chapter",
         newRow("new-chapter", {{"story_id", A}, {"part_id", partB.id}, {"title", "X"}})}},
       "chapters/update new-chapter: Its part " + partB.id + " belongs to story " + B +
           ", not story " + A},
      {"a scene of A under a chapter of B that arrives in the same pull",
       {{"chapters", "batch-chapter",
         newRow("batch-chapter", {{"story_id", B}, {"part_id", partB.id}, {"title", "New"}})},
        {"scenes", "batch-scene",
         newRow("batch-scene",
                {{"chapter_id", "batch-chapter"}, {"story_id", A}, {"title", "X"}})}},
       "scenes/update batch-scene: Its chapter batch-chapter belongs to story " + B +
           ", not story " + A,
       {"batch-chapter"}},
      {"a character of A carrying B's story",
       {{"characters", characterA.id, edited(characterA.id, {{"story_id", B}})}},
       "characters/update " + characterA.id + ": It belongs to story " + A +
           " here and cannot move to story " + B},
      {"a character with a scene's id",
       {{"characters", sceneA.id, newRow(sceneA.id, {{"story_id", A}, {"name", "Eve"}})}},
       "characters/update " + sceneA.id + ": Its id is already a row of scenes"},
      {"a chapter with a story's id",
       {{"chapters", B, newRow(B, {{"story_id", A}, {"title", "Odd"}})}},
       "chapters/update " + B + ": Its id is already a row of stories"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, since a chapter added by an earlier case stays in the store.
    auto before = rows();
    std::string exportA = exported(A), exportB = exported(B);
    // Without this, two exports that had both lost the text would compare equal and prove nothing.
    ASSERT_NE(exportA.find("Alpha's own words."), std::string::npos);
    // The "1 of 1 rows failed" line reads the same from case to case, so lines left from an
    // earlier one would satisfy the checks below.
    a.lines.clear();
    for (const Pushed& p : c.pulled) service.store(p.table, p.id, p.data);
    a.cycle();

    EXPECT_TRUE(a.logged("[sync-adapter] failed to apply " + c.refusedLine)) << c.refusedLine;
    // The total matters as much as the 1: the case with a chapter and a scene must log "1 of 2",
    // and a refused row of an earlier case coming down again would raise the number.
    EXPECT_TRUE(a.logged("[sync-adapter] applyServerChanges: 1 of " +
                         std::to_string(c.pulled.size()) + " rows failed"));
    auto after = rows();
    // erase() returns 1 only if the sound row was stored, and takes it out so that what is left
    // must equal the snapshot.
    for (const std::string& id : c.added) EXPECT_EQ(after.erase(id), 1u) << id;
    EXPECT_EQ(after, before);
    EXPECT_EQ(exported(A), exportA);
    // The sound chapter of the same pull joins B after what B held.
    EXPECT_EQ(exported(B).substr(0, exportB.size()), exportB);
    // The prefix check above would let extra text at the end pass, so a case that adds nothing
    // compares the whole export.
    if (c.added.empty()) EXPECT_EQ(exported(B), exportB);
  }
}

// Every value of the shared table travels in a pulled story: stored as the conversion stores it,
// or the row is refused and logged with the conversion's message.
TEST(PulledValues, APulledRowStoresEachValueAsTheConversionDoesOrIsRefused) {
  // The rows are on the service before the device signs in, so sound and refused ones arrive
  // together and a refusal must not hold back its neighbours.
  FakeSyncService service;
  Device d{service.transport};
  const auto& cases = sqlValueCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    // Skipped cases still use up their index, so both loops give a case the same id: the case at
    // index 3 is sv3 in each.
    if (!isStoryKind(cases[i].kind)) continue;
    Json data = {{"id", "sv" + std::to_string(i)},
                 {"title", "Values"},
                 {"created_at", "2024-01-01T00:00:00.000Z"},
                 {"updated_at", "2024-01-01T00:00:00.000Z"}};
    // Parsed from the case's JSON text, so the value travels with the type written there: 1 stays
    // a number and "1" a string.
    data[storyColumnOf(cases[i].kind)] = Json::parse(cases[i].json);
    service.store("stories", "sv" + std::to_string(i), data);
  }
  d.signIn();
  for (size_t i = 0; i < cases.size(); ++i) {
    const SqlValueCase& c = cases[i];
    if (!isStoryKind(c.kind)) continue;
    SCOPED_TRACE(c.json);
    std::string id = "sv" + std::to_string(i), column = storyColumnOf(c.kind);
    SqlValue stored = storedValue(d.store.database(), "stories", column, id);
    if (c.stored) {
      EXPECT_EQ(stored, *c.stored) << column;
    } else {
      // A refused value costs the whole row; the story must not be stored with that column left
      // blank.
      EXPECT_EQ(stored, SqlValue(std::string("<no row>"))) << column;
      // The column name and the refusal are joined with nothing between them, so the refusal text
      // brings its own separator.
      EXPECT_TRUE(d.logged("[sync-adapter] failed to apply stories/update " + id + ": " + column +
                           c.refusal))
          << column << c.refusal;
    }
  }
}

}  // namespace
}  // namespace velnor::testing

namespace velnor::testing {
namespace {

// The text has no spaces, so counting by spaces gives the 1 that was sent. Counted here, 在, 住, 了,
// 三 and 年 are one each and Paris is one, which makes 6.
TEST_F(PulledRows, APulledSceneIsCountedByItsTextAsASaveHereWouldCountIt) {
  // Sent by a device that counted by spaces.
  service.store("scenes", sceneA.id,
                edited(sceneA.id, {{"content", "<p>在Paris住了三年</p>"}, {"word_count", 1}}));
  a.cycle();
  // Count and status are read as one string: the recount must replace the 1 without marking the
  // row as a local edit waiting to be pushed.
  EXPECT_EQ(a.scalar("SELECT word_count || sync_status FROM scenes WHERE id = ?1", {sceneA.id}),
            "6synced");
  // Scene A is the chapter's one scene, so the chapter's total must follow the recount to 6.
  EXPECT_EQ(a.scalar("SELECT word_count FROM chapters WHERE id = ?1", {chapterA.id}), "6");
}

}  // namespace
}  // namespace velnor::testing
