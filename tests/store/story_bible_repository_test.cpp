/*
 * Checks how characters, locations and world notes are stored, listed, updated and deleted,
 * against a real database in a temporary folder. Each test starts with one empty story, whose id
 * goes into the create and list calls. The fake clock stands still until tick(), so time stamps
 * are compared as exact strings. Direct SQL is used where a test must force a state or look at a
 * row that the lists leave out.
 */
#include "core/store/story_bible_repository.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/manuscript_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

class StoryBibleRepositoryTest : public testing::StoreTest {
 protected:
  void SetUp() override { story = ctx.manuscript().createStory("S").id; }
  // Refers into ctx, a base class member, so it is built before this reference and outlives it.
  StoryBibleRepository& repo = ctx.storyBible();
  std::string story;
};

TEST_F(StoryBibleRepositoryTest, ACharacterCreatedWithOnlyANameHasEveryOtherFieldNull) {
  // The story_id in the JSON is ignored: the row belongs to the story given as the first argument.
  Character c = repo.createCharacter(story, Json{{"name", "Ada"}, {"story_id", "elsewhere"}});
  EXPECT_EQ(c.name, "Ada");
  EXPECT_EQ(c.story_id, story);
  for (const auto* field :
       {&c.role, &c.description, &c.personality, &c.backstory, &c.notes, &c.image}) {
    EXPECT_EQ(*field, std::nullopt);
  }
  EXPECT_EQ(c.sync_status, "pending_push");
  EXPECT_EQ(c.created_at, "2024-03-10T12:00:00.000Z");
  Character full = repo.createCharacter(
      story, Json{{"name", "Bo"}, {"role", "Antagonist"}, {"image", "data:image/png;base64,AA=="}});
  EXPECT_EQ(full.role, "Antagonist");
  EXPECT_EQ(full.image, "data:image/png;base64,AA==");
}

TEST_F(StoryBibleRepositoryTest, CreatingWithoutANameOrForAMissingStoryIsRefused) {
  EXPECT_THROW(repo.createCharacter(story, Json{{"role", "x"}}), Error);
  // A name that is not text is refused just like a missing one.
  EXPECT_THROW(repo.createLocation(story, Json{{"name", 5}}), Error);
  EXPECT_THROW(repo.createWorldNote(story, Json::object()), Error);
  try {
    repo.createLocation("missing", Json{{"name", "Harbour"}});
    FAIL();
  } catch (const Error& e) {
    // This is SQLite's own message, so the missing story is caught by the foreign key constraint.
    EXPECT_EQ(std::string(e.what()), "FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations"), 0);
}

TEST_F(StoryBibleRepositoryTest, ListsFollowPlainCharacterCodeOrder) {
  // Order goes by byte value: B is 0x42, Z is 0x5A, a is 0x61, and the accented name starts with
  // 0xC3, so it comes last.
  for (const char* name : {"amy", "Zed", "Bea", "\xC3\x89mile"}) {
    repo.createCharacter(story, Json{{"name", name}});
    repo.createLocation(story, Json{{"name", name}});
  }
  std::vector<std::string> names;
  for (const auto& c : repo.getCharacters(story)) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Bea", "Zed", "amy", "\xC3\x89mile"}));
  names.clear();
  for (const auto& l : repo.getLocations(story)) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Bea", "Zed", "amy", "\xC3\x89mile"}));
}

TEST_F(StoryBibleRepositoryTest, ANoteWithoutCategoryIsGeneralAndSortsAmongThemByTitle) {
  WorldNote bare = repo.createWorldNote(story, Json{{"title", "Tides"}});
  EXPECT_EQ(bare.category, "General");
  EXPECT_EQ(bare.content, "");
  repo.createWorldNote(story, Json{{"title", "Apples"}, {"category", "General"}});
  repo.createWorldNote(story, Json{{"title", "Zoo"}, {"category", "Fauna"}});
  repo.createWorldNote(story, Json{{"title", "Moon"}, {"category", nullptr}});
  // A null category given on creation becomes "General", as Moon's place between Apples and Tides
  // shows, so the null category is set by an update instead.
  WorldNote unfiled = repo.createWorldNote(story, Json{{"title", "Raw"}});
  repo.updateWorldNote(unfiled.id, Json{{"category", nullptr}});
  std::vector<std::string> titles;
  for (const auto& n : repo.getWorldNotes(story)) titles.push_back(n.title);
  // A null category comes first; "Fauna" before "General".
  EXPECT_EQ(titles, (std::vector<std::string>{"Raw", "Zoo", "Apples", "Moon", "Tides"}));
}

TEST_F(StoryBibleRepositoryTest, UpdatesKeepOnlyAcceptedKeysAndMarkPending) {
  Location l = repo.createLocation(story, Json{{"name", "Harbour"}});
  // A new row is already pending_push, so it is forced to synced to make the later change visible.
  ctx.database().execute("UPDATE locations SET sync_status = 'synced'");
  tick();
  // story_id is not an accepted key, so nothing is left to write: the result is empty and both
  // status and time stay as they were, despite the tick.
  EXPECT_FALSE(repo.updateLocation(l.id, Json{{"story_id", "other"}}));
  EXPECT_EQ(repo.getLocations(story)[0].sync_status, "synced");
  EXPECT_EQ(repo.getLocations(story)[0].updated_at, "2024-03-10T12:00:00.000Z");

  auto written =
      repo.updateLocation(l.id, Json{{"type", "Port"}, {"role", "x"}, {"name", "Docks"}});
  ASSERT_TRUE(written);
  // The dump also fixes the key order, type before name as passed, with role dropped.
  EXPECT_EQ(written->fields.dump(), R"({"type":"Port","name":"Docks"})");
  auto stored = repo.getLocations(story)[0];
  EXPECT_EQ(stored.name, "Docks");
  EXPECT_EQ(stored.type, "Port");
  EXPECT_EQ(stored.sync_status, "pending_push");
  EXPECT_EQ(stored.updated_at, "2024-03-10T12:00:00.001Z");
}

TEST_F(StoryBibleRepositoryTest, ADeletedCharacterLeavesScenesThatNameIt) {
  Character c = repo.createCharacter(story, Json{{"name", "Ada"}});
  Chapter ch = ctx.manuscript().createChapter(story, std::nullopt, "C");
  Scene sc = ctx.manuscript().createScene(ch.id, story);
  ctx.manuscript().updateScene(sc.id, Json{{"pov_character_id", c.id}});
  tick();
  // Deleting only marks the row: it leaves the list but stays in the table with deleted_at set, so
  // the scene's reference still matches a stored id.
  repo.deleteCharacter(c.id);
  EXPECT_TRUE(repo.getCharacters(story).empty());
  EXPECT_EQ(ctx.manuscript().getScene(sc.id)->pov_character_id, c.id);
  EXPECT_EQ(scalar("SELECT deleted_at FROM characters WHERE id = ?1", {c.id}),
            "2024-03-10T12:00:00.001Z");
  EXPECT_EQ(scalar("SELECT sync_status FROM characters WHERE id = ?1", {c.id}), "pending_push");
}

}  // namespace
}  // namespace velnor
