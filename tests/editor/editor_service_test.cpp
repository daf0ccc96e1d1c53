// The editor's save sequence, snapshot clock and writing sessions, on a real database.
#include "core/editor/editor_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using namespace std::chrono_literals;
using testing::StoreTest;

// Sets up one story with one chapter and two scenes, and an editor whose view has just been
// opened. Tests move the time by hand and read most results straight from the database.
class EditorServiceTest : public StoreTest {
 protected:
  EditorServiceTest() {
    LibraryStore& library = ctx.library();
    storyId = library.createStory("The Lighthouse").id;
    chapterId = library.createChapter(storyId, std::nullopt, "One").id;
    sceneId = library.createScene(chapterId, storyId, "Arrival").id;
    otherSceneId = library.createScene(chapterId, storyId, "Storm").id;
    // Gives the second scene 7 words so that the chapter total differs from the count of the scene
    // being saved.
    library.updateSceneWordCount(otherSceneId, 7);
    // Snapshot intervals in the tests are measured from here unless a test opens the view again.
    editor.viewOpened();
  }

  int64_t snapshots(const std::string& id) {
    return count("SELECT COUNT(*) FROM scene_versions WHERE scene_id = ?1", {id});
  }
  // Makes every change to a scene fail, as a failing disk would.
  void failSceneWrites() {
    // The trigger aborts the UPDATE in SQLite, so the failure arises inside the save and carries a
    // known message that the test can look for.
    ctx.database().execute(
        "CREATE TRIGGER fail_writes BEFORE UPDATE ON scenes"
        " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  }

  // Initialised before the constructor body runs, which is why viewOpened can be called there; ctx
  // comes from the base class and exists earlier still.
  EditorService editor{ctx};
  std::string storyId, chapterId, sceneId, otherSceneId;
};

TEST_F(EditorServiceTest, ASaveStoresTextAndCountAndBringsTheChapterTotalUpToDate) {
  // The story is open, as when the editor saves: its scenes' text goes to the page.
  ctx.library().setActiveStory(storyId);
  tick(5);
  // Drops the events of the setup, so those found below come from the save.
  sink.events.clear();
  auto result = editor.saveScene(sceneId, "<p>The sea was calm.</p>", 4);

  // 4 words in the saved scene plus 7 in the other.
  EXPECT_EQ(result.chapterWordCount, 11);
  EXPECT_FALSE(result.snapshotTaken);
  EXPECT_EQ(scalar("SELECT content FROM scenes WHERE id = ?1", {sceneId}),
            "<p>The sea was calm.</p>");
  EXPECT_EQ(scalar("SELECT word_count FROM scenes WHERE id = ?1", {sceneId}), "4");
  EXPECT_EQ(scalar("SELECT sync_status FROM scenes WHERE id = ?1", {sceneId}), "pending_push");
  EXPECT_EQ(scalar("SELECT word_count FROM chapters WHERE id = ?1", {chapterId}), "11");

  // The page's mirror learns the scene's new text and count and the chapter's total.
  const Scene* scene = ctx.library().findScene(sceneId);
  // Asserted, not expected, as the next line dereferences the pointer.
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->content, "<p>The sea was calm.</p>");
  EXPECT_EQ(ctx.library().findChapter(chapterId)->word_count, 11);
  bool sawScene = false, sawChapter = false;
  for (const auto& [topic, payload] : sink.events) {
    // Other topics and messages without an upsert are passed over; the scene and the chapter may
    // arrive in separate events.
    if (topic != "library" || !payload.contains("upsert")) continue;
    for (const auto& s : payload["upsert"].value("scenes", Json::array()))
      if (s["id"] == sceneId && s["content"] == "<p>The sea was calm.</p>" && s["word_count"] == 4)
        sawScene = true;
    for (const auto& c : payload["upsert"].value("chapters", Json::array()))
      if (c["id"] == chapterId && c["word_count"] == 11) sawChapter = true;
  }
  EXPECT_TRUE(sawScene);
  EXPECT_TRUE(sawChapter);
}

TEST_F(EditorServiceTest, TheFirstSaveThirtyMinutesAfterTheViewOpenedTakesASnapshot) {
  // One second short of the 30 minutes: this save goes through but neither takes a snapshot nor
  // restarts the clock.
  clock.advance(29min + 59s);
  EXPECT_FALSE(editor.saveScene(sceneId, "<p>a</p>", 1).snapshotTaken);
  EXPECT_EQ(snapshots(sceneId), 0);

  // Exactly 30 minutes is enough.
  clock.advance(1s);
  EXPECT_TRUE(editor.saveScene(sceneId, "<p>a b</p>", 2).snapshotTaken);
  auto versions = ctx.snapshots().getSceneVersions(sceneId);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].content, "<p>a b</p>");
  EXPECT_EQ(versions[0].word_count, 2);

  // The clock now runs from that snapshot, for every scene of the view.
  clock.advance(20min);
  // Only 20 minutes since the first scene's snapshot, though this scene has none of its own; 10
  // more complete the interval.
  EXPECT_FALSE(editor.saveScene(otherSceneId, "<p>c</p>", 1).snapshotTaken);
  clock.advance(10min);
  EXPECT_TRUE(editor.saveScene(otherSceneId, "<p>c d</p>", 2).snapshotTaken);
  EXPECT_EQ(snapshots(otherSceneId), 1);
}

TEST_F(EditorServiceTest, NoTimePassesWithoutASaveTakingASnapshot) {
  clock.advance(3h);
  EXPECT_EQ(snapshots(sceneId), 0);
  EXPECT_TRUE(editor.saveScene(sceneId, "<p>late</p>", 1).snapshotTaken);
}

TEST_F(EditorServiceTest, OpeningTheViewAnewRestartsTheSnapshotClock) {
  clock.advance(25min);
  editor.viewOpened();
  clock.advance(25min);
  // 50 minutes after the first opening but 25 after the second, which is the one that counts.
  EXPECT_FALSE(editor.saveScene(sceneId, "<p>a</p>", 1).snapshotTaken);
  clock.advance(5min);
  EXPECT_TRUE(editor.saveScene(sceneId, "<p>a</p>", 1).snapshotTaken);
}

TEST_F(EditorServiceTest, TheSixthSnapshotOfASceneRemovesItsOldest) {
  for (int i = 1; i <= 6; ++i) {
    clock.advance(30min);
    std::string text = "<p>draft " + std::to_string(i) + "</p>";
    ASSERT_TRUE(editor.saveScene(sceneId, text, 2).snapshotTaken);
  }
  auto versions = ctx.snapshots().getSceneVersions(sceneId);
  // Five are kept, newest first: drafts 6 to 2, with draft 1 gone.
  ASSERT_EQ(versions.size(), 5u);
  EXPECT_EQ(versions.front().content, "<p>draft 6</p>");
  EXPECT_EQ(versions.back().content, "<p>draft 2</p>");
}

TEST_F(EditorServiceTest, AFailedSaveTakesNoSnapshotAndLeavesTheClockForTheNextSave) {
  // Saved at minute 0, so no snapshot is due and there is a known text to compare with after the
  // failure.
  editor.saveScene(sceneId, "<p>kept</p>", 1);
  clock.advance(31min);
  failSceneWrites();
  try {
    editor.saveScene(sceneId, "<p>lost?</p>", 1);
    FAIL() << "the save should have failed";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("disk I/O error"), std::string::npos) << e.what();
  }
  EXPECT_EQ(snapshots(sceneId), 0);
  EXPECT_EQ(scalar("SELECT content FROM scenes WHERE id = ?1", {sceneId}), "<p>kept</p>");
  // The in-memory scene must not run ahead of the database.
  EXPECT_EQ(ctx.library().findScene(sceneId)->content, "<p>kept</p>");

  ctx.database().execute("DROP TRIGGER fail_writes");
  // No time has passed since the failed save. The snapshot is still due because that save did not
  // use up the 31 minutes.
  EXPECT_TRUE(editor.saveScene(sceneId, "<p>saved again</p>", 2).snapshotTaken);
}

TEST_F(EditorServiceTest, ASaveNeedsASceneAndACountOfZeroOrMore) {
  EXPECT_THROW(editor.saveScene("", "<p>x</p>", 1), Error);
  EXPECT_THROW(editor.saveScene(sceneId, "<p>x</p>", -1), Error);
  EXPECT_EQ(scalar("SELECT content FROM scenes WHERE id = ?1", {sceneId}), "");
}

TEST_F(EditorServiceTest, ASessionOpensWithNoWordsAndTheStartTime) {
  std::string id = editor.openSession(sceneId, storyId, 120);
  EXPECT_EQ(scalar("SELECT words_written FROM writing_sessions WHERE id = ?1", {id}), "0");
  EXPECT_EQ(scalar("SELECT started_at FROM writing_sessions WHERE id = ?1", {id}),
            "2024-03-10T12:00:00.000Z");
  // scalar gives SQL NULL as the text "NULL"; a session has no end time until it is closed.
  EXPECT_EQ(scalar("SELECT ended_at FROM writing_sessions WHERE id = ?1", {id}), "NULL");
  EXPECT_EQ(scalar("SELECT scene_id || '/' || story_id FROM writing_sessions WHERE id = ?1", {id}),
            sceneId + "/" + storyId);
}

// The recorded value is the count at closing minus the baseline, floored at 0: 350 - 100 = 250,
// while 4800 - 5000 = -200 becomes 0.
TEST_F(EditorServiceTest, ASessionRecordsTheNetGrowthNeverBelowZero) {
  struct Case {
    const char* name;
    int64_t baseline, atClose, recorded;
  } cases[] = {
      {"a 5,000-word scene left unchanged", 5000, 5000, 0},
      {"200 words deleted", 5000, 4800, 0},
      {"250 words written", 100, 350, 250},
      {"an empty scene filled", 0, 42, 42},
  };
  for (const auto& c : cases) {
    std::string id = editor.openSession(sceneId, storyId, c.baseline);
    tick(60'000);
    EXPECT_EQ(editor.closeSession(id, c.atClose), c.recorded) << c.name;
    EXPECT_EQ(count("SELECT words_written FROM writing_sessions WHERE id = ?1", {id}), c.recorded)
        << c.name;
    EXPECT_NE(scalar("SELECT ended_at FROM writing_sessions WHERE id = ?1", {id}), "NULL")
        << c.name;
  }
}

TEST_F(EditorServiceTest, ASessionClosesOnceAndOnlyIfOpenedHere) {
  std::string id = editor.openSession(sceneId, storyId, 10);
  editor.closeSession(id, 30);
  EXPECT_THROW(editor.closeSession(id, 90), Error);
  // Still 30 - 10; the refused second close would have made it 80.
  EXPECT_EQ(count("SELECT words_written FROM writing_sessions WHERE id = ?1", {id}), 20);
  EXPECT_THROW(editor.closeSession("no-such-session", 5), Error);
  EXPECT_THROW(editor.openSession(sceneId, "", 0), Error);
}

}  // namespace
}  // namespace velnor
