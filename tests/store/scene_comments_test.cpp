// The comments column of a scene: its shape, and that a field update stores it for the next sync.
#include "core/store/scene_comments.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/manuscript_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

TEST(SceneComments, OnlyAListOfWholeCommentsWithDistinctIdsIsInShape) {
  const char* const good[] = {
      "[]",
      R"([{"id":"c1","text":"Tighten this","created_at":"2027-01-02T10:00:00.000Z","resolved":false},
          {"id":"c2","text":"","created_at":"2027-01-02T10:01:00.000Z","resolved":true}])",
  };
  // The second list shows that an empty text is in shape, whereas an empty id is among the refused
  // cases below.
  for (const char* text : good) EXPECT_NO_THROW(checkSceneComments(text)) << text;
  // Pairs a refused text with a fragment of the message it must produce, so a case cannot pass by
  // failing for some other reason.
  struct Case {
    const char* text;
    const char* why;
  } bad[] = {
      {"", "not a JSON list"},
      {"{}", "not a JSON list"},
      {"[1]", "an entry is not an object"},
      {R"([{"text":"t","created_at":"x","resolved":false}])", "lacks its id"},
      {R"([{"id":"c","created_at":"x","resolved":false}])", "lacks its text"},
      {R"([{"id":"c","text":"t","created_at":"x","resolved":"no"}])", "lacks its resolved"},
      {R"([{"id":"","text":"t","created_at":"x","resolved":false}])", "an empty id"},
      {R"([{"id":"c","text":"a","created_at":"x","resolved":false},
           {"id":"c","text":"b","created_at":"x","resolved":false}])",
       "the id c is there twice"},
  };
  // ADD_FAILURE records an accepted text and lets the loop go on, so one run reports every case
  // that went wrong.
  for (const Case& c : bad) {
    try {
      checkSceneComments(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(checkSceneComments(std::string(kMaxCommentsBytes + 1, ' ')), Error);
}

class SceneCommentsStore : public testing::StoreTest {
 protected:
  void SetUp() override {
    Story s = ctx.manuscript().createStory("S");
    Chapter c = ctx.manuscript().createChapter(s.id, std::nullopt, "C");
    scene = ctx.manuscript().createScene(c.id, s.id).id;
    // Clears the sync marks left by creating the scene. Without this, a pending_push seen later
    // could stem from the creation and not from the update under test.
    ctx.database().execute("UPDATE scenes SET sync_status = 'synced'");
  }
  std::string scene;
};

// The list is stored as the text that was given, byte for byte, and the scene is marked for
// pushing in the same update.
TEST_F(SceneCommentsStore, ANewSceneHasNoCommentsAndAnUpdateStoresThemForTheNextSync) {
  EXPECT_EQ(scalar("SELECT comments FROM scenes WHERE id = ?1", {scene}), "[]");
  const std::string list =
      R"([{"id":"c1","text":"Why now?","created_at":"2027-01-02T10:00:00.000Z","resolved":false}])";
  ASSERT_TRUE(ctx.manuscript().updateScene(scene, Json{{"comments", list}}));
  EXPECT_EQ(scalar("SELECT comments FROM scenes WHERE id = ?1", {scene}), list);
  EXPECT_EQ(scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene}), "pending_push");
}

TEST_F(SceneCommentsStore, AListOutOfShapeIsRefusedAndNothingChanges) {
  // The notes value is fine by itself. It is sent along to show that one bad field refuses the
  // whole update: notes stays NULL and the scene stays synced, so no half of the update is stored
  // or pushed.
  EXPECT_THROW(ctx.manuscript().updateScene(scene, Json{{"comments", "[{}]"}, {"notes", "n"}}),
               Error);
  EXPECT_EQ(scalar("SELECT comments FROM scenes WHERE id = ?1", {scene}), "[]");
  EXPECT_EQ(scalar("SELECT notes FROM scenes WHERE id = ?1", {scene}), "NULL");
  EXPECT_EQ(scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene}), "synced");
}

}  // namespace
}  // namespace velnor
