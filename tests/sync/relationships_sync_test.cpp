// The story's own fields and the relationships table between two devices, and a service from
// before relationships existed.
#include <gtest/gtest.h>

#include "core/base/json_parse.h"
#include "core/store/bible_fields.h"
#include "core/store/story_bible_repository.h"
#include "core/store/story_bible_store.h"
#include "core/store/story_fields.h"
#include "core/store/synced_schema.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// Two devices share one fake service, and the first starts with a story and two characters that
// have not been pushed. Nobody is signed in by the setup, so a test can add rows or limit the
// tables the service knows before the first sync. Relationships are sent only after a reply has
// announced their table, which is why a device needs a further cycle before they travel.
struct BiblePair : ::testing::Test {
  FakeSyncService service;
  Device a{service.transport};
  Device b{service.transport};

  void SetUp() override {
    story = a.store.library().createStory("Harbour").id;
    a.store.bible().load(story);
    ada = a.store.bible().createCharacter(story, Json{{"name", "Ada"}}).id;
    bo = a.store.bible().createCharacter(story, Json{{"name", "Bo"}}).id;
  }
  std::string story, ada, bo;
};

TEST_F(BiblePair, FieldsTheirValuesAndRelationshipsReachTheOtherDevice) {
  auto fields =
      setStoryFields(a.store, story, "characters",
                     Json::array({Json{{"name", "Age"}, {"kind", "number"}, {"options", {}}}}));
  // Values are keyed by the id that setStoryFields() gave the field, and the object is stored as
  // JSON text inside the outer object.
  a.store.bible().updateCharacter(ada, Json{{"field_values", Json{{fields[0].id, 31}}.dump()}});
  a.store.bible().createRelationship(
      story, Json{{"from_character_id", ada}, {"to_character_id", bo}, {"kind", "rival"}});
  a.signIn();  // its first cycle hears which tables the service keeps
  EXPECT_EQ(a.cycle().status, "success");
  b.signIn();
  // Both sides are compared parsed, so the layout of the stored JSON does not matter.
  EXPECT_EQ(readFieldList(b.scalar("SELECT character_fields FROM stories WHERE id = ?1", {story})),
            fields);
  EXPECT_EQ(parseJson(b.scalar("SELECT field_values FROM characters WHERE id = ?1", {ada})),
            (Json{{fields[0].id, 31}}));
  auto pulled = b.store.storyBible().getRelationships(story);
  ASSERT_EQ(pulled.size(), 1u);
  EXPECT_EQ(pulled[0].kind, "rival");

  // Deleting a character on B removes the relationship on A too.
  b.tick();
  // B has these rows from a pull, so the story is loaded into its bible before a character is
  // deleted there.
  b.store.bible().load(story);
  b.store.bible().deleteCharacter(bo);
  EXPECT_EQ(b.cycle().status, "success");
  EXPECT_EQ(a.cycle().status, "success");
  EXPECT_TRUE(a.store.storyBible().getRelationships(story).empty());
}

TEST_F(BiblePair, AServiceThatDoesNotAnnounceRelationshipsGetsEveryOtherRowAndThemOnceItDoes) {
  // The first column's addedIn serves as the table's age, so this keeps the tables that existed in
  // version 1.
  std::set<std::string> older;
  for (const auto& t : syncedSchema())
    if (t.columns.front().addedIn == 1) older.insert(t.name);
  // If relationships were in the set, the rest of the test would pass without testing anything.
  ASSERT_FALSE(older.count("relationships"));
  service.knownTables = older;
  a.store.bible().createRelationship(
      story, Json{{"from_character_id", ada}, {"to_character_id", bo}, {"kind", "ally"}});
  a.signIn();
  EXPECT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM characters WHERE sync_status = 'pending_push'"), "0");
  // The row waits as pending, and neither fails the cycle nor holds back the characters.
  EXPECT_EQ(a.scalar("SELECT sync_status FROM relationships"), "pending_push");

  service.knownTables.reset();             // the service is updated
  EXPECT_EQ(a.cycle().status, "success");  // this reply announces the table
  EXPECT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT sync_status FROM relationships"), "synced");
  b.signIn();
  EXPECT_EQ(b.store.storyBible().getRelationships(story).size(), 1u);
}

}  // namespace
}  // namespace velnor::testing
