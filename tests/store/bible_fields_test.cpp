// The story's own bible fields and the relationships between characters.
#include "core/store/bible_fields.h"

#include <gtest/gtest.h>

#include "core/backup/backup.h"
#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/story_bible_repository.h"
#include "core/store/story_bible_store.h"
#include "core/store/story_fields.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Gives each test one story with its bible open. `ctx.bible()` is loaded with that story because
// the tests read its lists in memory, such as `locations()`, as well as the rows in the database.
class BibleFieldsTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    ctx.library().loadStories();
    story = ctx.library().createStory("S").id;
    ctx.bible().load(story);
  }
  // Leaves out `id`, which marks the field as new, so `setStoryFields` gives it one. Tests that
  // keep a field pass its `id` themselves.
  Json field(const char* name, const char* kind, std::vector<std::string> options = {}) {
    return Json{{"name", name}, {"kind", kind}, {"options", options}};
  }
  // Reads the column straight from the table, past the open bible, so it shows what was stored.
  // SQL cannot bind a table name, so `table` is joined into the text and only `id` is bound.
  std::string valuesOf(const char* table, const std::string& id) {
    return scalar(std::string("SELECT field_values FROM ") + table + " WHERE id = ?1", {id});
  }
  std::string story;
};

TEST_F(BibleFieldsTest, EveryKindIsStoredInTheGivenOrderWithIdsGivenToNewFields) {
  auto fields = setStoryFields(ctx, story, "characters",
                               Json::array({field(" Age ", "number"), field("Born", "date"),
                                            field("Job", "short_text"), field("Past", "long_text"),
                                            field("Arc", "choice", {" Up ", "", "Down", "Up"})}));
  ASSERT_EQ(fields.size(), 5u);
  std::vector<std::string> names, kinds;
  for (const auto& f : fields) names.push_back(f.name), kinds.push_back(f.kind);
  EXPECT_EQ(names, (std::vector<std::string>{"Age", "Born", "Job", "Past", "Arc"}));
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"number", "date", "short_text", "long_text", "choice"}));
  // Options are trimmed, blanks are dropped and repeats are removed after trimming: the padded
  // `Up` and the last `Up` become one entry, at the place of the first.
  EXPECT_EQ(fields[4].options, (std::vector<std::string>{"Up", "Down"}));
  EXPECT_FALSE(fields[0].id.empty());
  EXPECT_NE(fields[0].id, fields[1].id);
  // Kept on the story's row, which becomes pending; the locations' list is untouched.
  EXPECT_EQ(readFieldList(scalar("SELECT character_fields FROM stories WHERE id = ?1", {story})),
            fields);
  EXPECT_EQ(scalar("SELECT location_fields FROM stories WHERE id = ?1", {story}), "[]");
  EXPECT_EQ(scalar("SELECT sync_status FROM stories WHERE id = ?1", {story}), "pending_push");
  EXPECT_EQ(storyFields(ctx, story, "characters"), fields);
}

TEST_F(BibleFieldsTest, AListThatCannotBeStoredIsRefusedAndNothingChanges) {
  struct Case {
    const char* what;
    Json list;
  };
  // Each list breaks one rule. The only option of the choice is blank once trimmed, so none is
  // left, and two fields with one id would share a single stored value.
  const Case cases[] = {
      {"blank name", Json::array({field("  ", "short_text")})},
      {"unknown kind", Json::array({field("Age", "colour")})},
      {"choice without options", Json::array({field("Arc", "choice", {" "})})},
      {"two fields with one id", Json::array({Json{{"id", "x"}, {"name", "A"}, {"kind", "date"}},
                                              Json{{"id", "x"}, {"name", "B"}, {"kind", "date"}}})},
      {"not a list", Json::object()},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(setStoryFields(ctx, story, "characters", c.list), Error) << c.what;
    // Checked after each case, so a list written before its error was raised would show up here.
    EXPECT_EQ(scalar("SELECT character_fields FROM stories WHERE id = ?1", {story}), "[]")
        << c.what;
  }
  // The list is empty and has nothing wrong in it, so the refusal comes from the second argument.
  EXPECT_THROW(setStoryFields(ctx, story, "world_notes", Json::array()), Error);
}

TEST_F(BibleFieldsTest, RenamingAndReorderingRewriteNoCharacter) {
  auto fields = setStoryFields(ctx, story, "characters",
                               Json::array({field("Age", "number"), field("Job", "short_text")}));
  Character ada = ctx.bible().createCharacter(story, Json{{"name", "Ada"}});
  // Values are keyed by field id, not by name or position, which is what lets a field be renamed
  // or moved without touching the characters.
  ctx.bible().updateCharacter(
      ada.id, Json{{"field_values", Json{{fields[0].id, 31}, {fields[1].id, "Pilot"}}.dump()}});
  // Marked as synced by hand, so that the check at the end notices any later write that makes the
  // row pending.
  ctx.database().execute("UPDATE characters SET sync_status = 'synced'");
  std::string before = valuesOf("characters", ada.id);

  auto renamed = setStoryFields(
      ctx, story, "characters",
      Json::array({Json{{"id", fields[1].id}, {"name", "Trade"}, {"kind", "short_text"}},
                   Json{{"id", fields[0].id}, {"name", "Age"}, {"kind", "number"}}}));
  EXPECT_EQ(renamed[0].name, "Trade");
  EXPECT_EQ(renamed[0].id, fields[1].id);
  EXPECT_EQ(valuesOf("characters", ada.id), before);
  EXPECT_EQ(scalar("SELECT sync_status FROM characters WHERE id = ?1", {ada.id}), "synced");
}

TEST_F(BibleFieldsTest, RemovingAFieldClearsItsValuesAndLeavesThoseRowsPending) {
  auto fields =
      setStoryFields(ctx, story, "locations",
                     Json::array({field("Climate", "short_text"), field("Size", "number")}));
  // Port holds a value of the field to be removed, Inn holds only the one that stays, and Hut
  // holds none.
  Location port = ctx.bible().createLocation(
      story, Json{{"name", "Port"},
                  {"field_values", Json{{fields[0].id, "Wet"}, {fields[1].id, 4}}.dump()}});
  Location inn = ctx.bible().createLocation(
      story, Json{{"name", "Inn"}, {"field_values", Json{{fields[1].id, 2}}.dump()}});
  Location hut = ctx.bible().createLocation(story, Json{{"name", "Hut"}});
  ctx.database().execute("UPDATE locations SET sync_status = 'synced'");
  // Drops the events of the set-up above, so that `told` can only come from the removal.
  sink.events.clear();

  // Passes `Size` back with its id, so it counts as the same field and `Climate` as the one
  // removed.
  setStoryFields(ctx, story, "locations", Json::array({fieldListJson({fields[1]})[0]}));
  EXPECT_EQ(parseJson(valuesOf("locations", port.id)), (Json{{fields[1].id, 4}}));
  EXPECT_EQ(scalar("SELECT sync_status FROM locations WHERE id = ?1", {port.id}), "pending_push");
  // Rows that held no value of the field are left alone.
  EXPECT_EQ(scalar("SELECT sync_status FROM locations WHERE id = ?1", {inn.id}), "synced");
  EXPECT_EQ(scalar("SELECT sync_status FROM locations WHERE id = ?1", {hut.id}), "synced");
  // The open bible holds the cleared values too, and said so.
  EXPECT_EQ(parseJson(ctx.bible().locations()[0].field_values), (Json{{fields[1].id, 4}}));
  bool told = false;
  for (const auto& [topic, payload] : sink.events)
    told |=
        topic == "bible" && payload.contains("upsert") && payload["upsert"].contains("locations");
  EXPECT_TRUE(told);
}

TEST_F(BibleFieldsTest, ValuesThatAreNotAnObjectOfPlainValuesAreRefused) {
  Character ada = ctx.bible().createCharacter(story, Json{{"name", "Ada"}});
  // A list, a nested object and text that is not JSON: the values must be one flat object. After
  // the refusals the column still reads `{}`, as for a character with no values.
  for (const char* bad : {"[1]", "{\"a\":{\"b\":1}}", "not json"})
    EXPECT_THROW(ctx.bible().updateCharacter(ada.id, Json{{"field_values", bad}}), Error) << bad;
  EXPECT_EQ(valuesOf("characters", ada.id), "{}");
}

TEST_F(BibleFieldsTest, TwoTemplatesShipAndAStorysSetBecomesAnEditableTemplate) {
  Json shipped = bibleTemplates(ctx);
  ASSERT_EQ(shipped.size(), 2u);
  EXPECT_EQ(shipped[0]["name"], "Character questionnaire");
  EXPECT_EQ(shipped[1]["name"], "Setting sheet");

  applyBibleTemplate(ctx, story, "character-questionnaire");
  auto fields = storyFields(ctx, story, "characters");
  ASSERT_EQ(fields.size(), shipped[0]["character_fields"].size());
  EXPECT_EQ(fields[0].name, "Age");

  // A second story from the same template gets fields of its own.
  std::string other = ctx.library().createStory("T").id;
  applyBibleTemplate(ctx, other, "character-questionnaire");
  EXPECT_NE(storyFields(ctx, other, "characters")[0].id, fields[0].id);

  // `templateFromStory` stores the template as well as returning it, so the count is 3 before
  // `saveBibleTemplate` runs.
  Json mine = templateFromStory(ctx, story, "My sheet");
  EXPECT_EQ(bibleTemplates(ctx).size(), 3u);
  mine["name"] = "Renamed";
  // Saving the returned object again replaces the stored one: after the deletion below the count
  // is 3 - 1 = 2, which it would not be had the rename added a fourth.
  saveBibleTemplate(ctx, mine);
  EXPECT_EQ(bibleTemplates(ctx)[2]["name"], "Renamed");
  deleteBibleTemplate(ctx, "setting-sheet");
  EXPECT_EQ(bibleTemplates(ctx).size(), 2u);
  EXPECT_THROW(applyBibleTemplate(ctx, story, "setting-sheet"), Error);
}

class RelationshipsTest : public BibleFieldsTest {
 protected:
  void SetUp() override {
    // Must run first: the characters below belong to the `story` it creates and go into the bible
    // it opens.
    BibleFieldsTest::SetUp();
    ada = ctx.bible().createCharacter(story, Json{{"name", "Ada"}}).id;
    bo = ctx.bible().createCharacter(story, Json{{"name", "Bo"}}).id;
    cy = ctx.bible().createCharacter(story, Json{{"name", "Cy"}}).id;
  }
  Relationship relate(const std::string& a, const std::string& b, const char* kind) {
    return ctx.bible().createRelationship(
        story, Json{{"from_character_id", a}, {"to_character_id", b}, {"kind", kind}});
  }
  std::string ada, bo, cy;
};

TEST_F(RelationshipsTest, ARelationshipIsStoredPendingWithItsKindTrimmedAndAnEmptyNote) {
  Relationship r = relate(ada, bo, "  sworn sister ");
  EXPECT_EQ(r.kind, "sworn sister");
  EXPECT_EQ(r.note, "");
  EXPECT_EQ(r.sync_status, "pending_push");
  // The ends of a relationship are fixed when it is made: the update takes the note and passes
  // over `from_character_id` without an error.
  ctx.bible().updateRelationship(r.id, Json{{"note", "since school"}, {"from_character_id", cy}});
  EXPECT_EQ(ctx.bible().relationships()[0].note, "since school");
  EXPECT_EQ(scalar("SELECT from_character_id FROM relationships WHERE id = ?1", {r.id}), ada);
}

TEST_F(RelationshipsTest, BothEndsSeeTheSameRelationshipAfterTheStoryIsOpenedAgain) {
  relate(ada, bo, "rival");
  // Opens the story again, so the list has to come from the store and not from what `relate()`
  // left in memory.
  ctx.bible().load(story);
  ASSERT_EQ(ctx.bible().relationships().size(), 1u);
  const Relationship& r = ctx.bible().relationships()[0];
  for (const std::string& end : {ada, bo})
    EXPECT_TRUE(r.from_character_id == end || r.to_character_id == end) << end;
}

TEST_F(RelationshipsTest, ARelationshipNeedsTwoDifferentLiveCharactersOfTheStoryAndAKind) {
  std::string elsewhere = ctx.library().createStory("T").id;
  // Made through the repository, with `ctx.bible()` left open on `story`: a live character, but of
  // another story.
  std::string stranger = ctx.storyBible().createCharacter(elsewhere, Json{{"name", "X"}}).id;
  ctx.bible().deleteCharacter(cy);
  EXPECT_THROW(relate(ada, ada, "friend"), Error);
  EXPECT_THROW(relate(ada, stranger, "friend"), Error);
  EXPECT_THROW(relate(ada, cy, "friend"), Error);
  EXPECT_THROW(relate(ada, bo, "   "), Error);
  // The query does not filter on `deleted_at`, so it would also count a row that was written and
  // then soft-deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM relationships"), 0);
}

TEST_F(RelationshipsTest, DeletingACharacterSoftDeletesItsRelationshipsAtBothEnds) {
  // Ada is the first end of one relationship and the second end of another; the third does not
  // touch her and must survive.
  Relationship ab = relate(ada, bo, "friend");
  Relationship ca = relate(cy, ada, "enemy");
  Relationship bc = relate(bo, cy, "love");
  ctx.database().execute("UPDATE relationships SET sync_status = 'synced'");
  // Moves the clock one second on, so that `deleted_at` can be told from the time before.
  tick(1000);
  ctx.bible().deleteCharacter(ada);
  for (const auto& id : {ab.id, ca.id}) {
    EXPECT_EQ(scalar("SELECT deleted_at FROM relationships WHERE id = ?1", {id}),
              "2024-03-10T12:00:01.000Z");
    EXPECT_EQ(scalar("SELECT sync_status FROM relationships WHERE id = ?1", {id}), "pending_push");
  }
  // `scalar()` gives an SQL NULL as the text `NULL`, so this row is not deleted.
  EXPECT_EQ(scalar("SELECT deleted_at FROM relationships WHERE id = ?1", {bc.id}), "NULL");
  ASSERT_EQ(ctx.bible().relationships().size(), 1u);
  EXPECT_EQ(ctx.bible().relationships()[0].id, bc.id);
  EXPECT_TRUE(sink.last().contains("remove"));
  EXPECT_EQ(sink.last()["remove"]["relationships"].size(), 2u);
}

TEST_F(RelationshipsTest, ABackupCarriesFieldsValuesAndRelationshipsIntoAnEmptyStore) {
  auto fields = setStoryFields(ctx, story, "characters", Json::array({field("Age", "number")}));
  ctx.bible().updateCharacter(ada, Json{{"field_values", Json{{fields[0].id, 31}}.dump()}});
  relate(ada, bo, "family");
  std::string zip = buildBackup(readLibrary(ctx), clock.now());

  // The second store gets a folder and a sink of its own. Both are declared before `fresh`, which
  // uses them, because locals are destroyed in reverse order.
  testing::TempDir other;
  testing::RecordingSink otherSink;
  StoreContext fresh(other.path() / "data", clock, SecureRandom::instance(), otherSink);
  RestoreCounts counts = restoreBackup(fresh.database(), clock.now(), zip);
  EXPECT_EQ(counts.relationships, 1);
  // The story is found under its old id and its fields are equal, ids included, so the restored
  // values still belong to the right field.
  EXPECT_EQ(readFieldList(fresh.manuscript().getStory(story)->character_fields), fields);
  auto restored = fresh.storyBible().getCharacters(story);
  // Ada, Bo and Cy; Ada was created first and is expected first, with her value of 31.
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(parseJson(restored[0].field_values), (Json{{fields[0].id, 31}}));
  auto relationships = fresh.storyBible().getRelationships(story);
  ASSERT_EQ(relationships.size(), 1u);
  EXPECT_EQ(relationships[0].kind, "family");
}

}  // namespace
}  // namespace velnor
