// Scene statuses: what a field update accepts and the counts per status of a story.
#include "core/store/scene_status.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

class SceneStatusTest : public testing::StoreTest {};

TEST_F(SceneStatusTest, ANewSceneIsToDoAndAStatusChangeGoesOutWithTheNextPush) {
  LibraryStore& lib = ctx.library();
  std::string story = lib.createStory("Harbour").id;
  std::string chapter = lib.createChapter(story, std::nullopt, "One").id;
  std::string scene = lib.createScene(chapter, story, "a").id;
  EXPECT_EQ(lib.findScene(scene)->status, "to_do");
  // The new scene is marked synced by hand, so the pending_push below can only come from the
  // status change.
  ctx.database().execute("UPDATE scenes SET sync_status = 'synced'");

  lib.updateScene(scene, Json{{"status", "first_draft"}});

  EXPECT_EQ(scalar("SELECT status || '|' || sync_status FROM scenes WHERE id = ?", {scene}),
            "first_draft|pending_push");
  // The store's own copy must follow the database row, which the query above read directly.
  EXPECT_EQ(lib.findScene(scene)->status, "first_draft");
}

TEST_F(SceneStatusTest, FieldUpdatesOutOfShapeAreRefused) {
  // In order: an empty and a null status, null labels, labels that are not JSON, a colour that is
  // not in hex form, a label id that collides with the built-in status "final", an id used twice
  // and an empty name.
  const char* bad[] = {
      R"({"status": ""})",
      R"({"status": null})",
      R"({"scene_labels": null})",
      R"({"scene_labels": "not json"})",
      R"({"scene_labels": "[{\"id\": \"x\", \"name\": \"Cut\", \"colour\": \"red\"}]"})",
      R"({"scene_labels": "[{\"id\": \"final\", \"name\": \"Cut\", \"colour\": \"#aa0000\"}]"})",
      R"({"scene_labels": "[{\"id\": \"x\", \"name\": \"A\", \"colour\": \"#aa0000\"}, {\"id\": \"x\", \"name\": \"B\", \"colour\": \"#00aa00\"}]"})",
      R"({"scene_labels": "[{\"id\": \"x\", \"name\": \"\", \"colour\": \"#aa0000\"}]"})",
  };
  for (const char* fields : bad)
    EXPECT_THROW(checkSceneStatusFields(Json::parse(fields)), Error) << fields;
  // Capital hex digits are accepted, and a status may name a label that arrives in the same
  // update.
  EXPECT_NO_THROW(checkSceneStatusFields(Json::parse(
      R"({"status": "cut", "scene_labels": "[{\"id\": \"cut\", \"name\": \"Cut\", \"colour\": \"#AA0000\"}]"})")));
}

TEST_F(SceneStatusTest, CountsCoverEveryStatusAndLabelAndSendUnknownLabelsToToDo) {
  Story story;
  story.id = "s";
  story.scene_labels = R"([{"id": "cut", "name": "Cut", "colour": "#aa0000"}])";
  // Builds scenes in memory without the database, since the counting function takes plain records.
  auto scene = [](const char* storyId, const char* status, bool deleted = false) {
    Scene s;
    s.story_id = storyId;
    s.status = status;
    if (deleted) s.deleted_at = "2024-01-01T00:00:00.000Z";
    return s;
  };
  // Six scenes give four counted ones. "gone" is neither a built-in status nor a label, so it
  // joins the real to_do and makes 2. The deleted final scene and the one of story "t" are left
  // out, so final is 1, and the label "cut" gets its own entry after the built-in ones.
  std::vector<Scene> scenes = {scene("s", "final"), scene("s", "cut"),         scene("s", "gone"),
                               scene("s", "to_do"), scene("s", "final", true), scene("t", "final")};

  EXPECT_EQ(sceneStatusCounts(story, scenes).dump(),
            R"({"to_do":2,"first_draft":0,"revised":0,"final":1,"cut":1})");
}

TEST_F(SceneStatusTest, TheDatabaseCountsEveryStoryWhateverMemoryHolds) {
  LibraryStore& lib = ctx.library();
  std::string a = lib.createStory("A").id, b = lib.createStory("B").id;
  std::string ca = lib.createChapter(a, std::nullopt, "One").id;
  std::string cb = lib.createChapter(b, std::nullopt, "One").id;
  // Story A gets one final scene, one left at the default to_do and one that is deleted and must
  // not be counted.
  lib.updateScene(lib.createScene(ca, a, "x").id, Json{{"status", "final"}});
  lib.createScene(ca, a, "y");
  lib.deleteScene(lib.createScene(ca, a, "z").id);
  lib.createScene(cb, b, "w");
  lib.loadStructure(a);  // memory now holds story A's scenes only

  // The counts come from the database, so story B is right although its scene is not held in
  // memory. A status without scenes still appears, as 0.
  Json counts = sceneStatusCountsByStory(ctx.database(), lib.stories());

  EXPECT_EQ(counts[a].dump(), R"({"to_do":1,"first_draft":0,"revised":0,"final":1})");
  EXPECT_EQ(counts[b].dump(), R"({"to_do":1,"first_draft":0,"revised":0,"final":0})");
}

}  // namespace
}  // namespace velnor
