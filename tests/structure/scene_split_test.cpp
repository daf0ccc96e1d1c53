// Splitting and merging scenes and undoing both, against the database and the library in memory.
#include "core/structure/scene_split.h"

#include <gtest/gtest.h>

#include <map>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "core/text/text.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Chapter 1 holds a, b, c (at positions 0, 1, 2); Chapter 2 holds d. Every row starts synced.
class SceneSplitTest : public testing::StoreTest {
 protected:
  LibraryStore& lib() { return ctx.library(); }

  // Leaves a with 5 words, b with 2, c with 0 and d with 1, so the chapters total 7 and 1. c is
  // never written, which keeps an empty scene at the end of Chapter 1 for the merge across
  // chapters.
  void SetUp() override {
    story = lib().createStory("Harbour").id;
    for (const char* t : {"Chapter 1", "Chapter 2"})
      chapters.push_back(lib().createChapter(story, std::nullopt, t).id);
    for (const char* t : {"a", "b", "c"}) ids[t] = lib().createScene(chapters[0], story, t).id;
    ids["d"] = lib().createScene(chapters[1], story, "d").id;
    write("a", "<p>one two three</p><p>four five</p>");
    write("b", "<p>six seven</p>");
    write("d", "<p>eight</p>");
    lib().updateScene(ids["a"], Json{{"pov_character_id", "ch1"}, {"status", "revised"}});
    // Has to come after the edits above, since an edit marks its row pending; from here on
    // pending() names only what a test itself changes.
    ctx.database().execute("UPDATE scenes SET sync_status = 'synced'");
    lib().loadStories();
  }

  // The text and its count are separate fields set by separate calls: "<p>six seven</p>" is stored
  // together with 2.
  void write(const char* scene, const std::string& html) {
    lib().updateScene(ids[scene], Json{{"content", html}});
    lib().updateSceneWordCount(ids[scene], static_cast<int64_t>(countWords(html)));
  }

  // "title:words" of the chapter's live scenes in order.
  std::string chapter(int i) {
    // The inner query sets the order in which group_concat joins the titles. A scene with a null
    // word_count would drop out of the list, and a chapter without live scenes gives "NULL".
    return scalar(
        "SELECT group_concat(title || ':' || word_count, ',') FROM (SELECT title, word_count FROM "
        "scenes WHERE chapter_id = ? AND deleted_at IS NULL ORDER BY position)",
        {chapters[i]});
  }
  // Reads the total stored on the chapter's row rather than adding up its scenes, so a test
  // notices when the two drift apart.
  std::string total(int i) {
    return scalar("SELECT word_count FROM chapters WHERE id = ?", {chapters[i]});
  }
  // Deleted scenes are included, so one swallowed by a merge shows up here. With nothing pending
  // the result is "NULL", and capitals sort before small letters.
  std::string pending() {
    return scalar(
        "SELECT group_concat(title, ',') FROM (SELECT title FROM scenes WHERE sync_status = "
        "'pending_push' ORDER BY title)");
  }
  std::string content(const std::string& id) {
    return scalar("SELECT content FROM scenes WHERE id = ?", {id});
  }
  // -1 stands for a chapter without a count. The chapter has to be loaded, since the pointer is
  // followed directly.
  int64_t memoryTotal(int i) { return lib().findChapter(chapters[i])->word_count.value_or(-1); }

  std::string story;
  std::vector<std::string> chapters;
  // Keyed by the title each scene was created with, which a split or merge leaves valid.
  std::map<std::string, std::string> ids;
};

TEST_F(SceneSplitTest, SplittingPutsTheRestInANewSceneRightAfterWithTheDetails) {
  std::string made =
      splitScene(ctx, ids["a"], "<p>one two</p>", "<p>three</p><p>four five</p>", "Dawn");

  EXPECT_EQ(chapter(0), "a:2,Dawn:3,b:2,c:0");
  // 2 + 3 + 2 + 0: a split moves words between scenes and leaves the chapter's total alone.
  EXPECT_EQ(total(0), "7");
  EXPECT_EQ(memoryTotal(0), 7);
  EXPECT_EQ(scalar("SELECT pov_character_id || '|' || status FROM scenes WHERE id = ?", {made}),
            "ch1|revised");
  // The scenes that moved go out as field updates; c already sat past the new one's position.
  EXPECT_EQ(pending(), "Dawn,a,b,c");
  std::vector<SceneVersion> versions = ctx.snapshots().getSceneVersions(ids["a"]);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].content.value_or(""), "<p>one two three</p><p>four five</p>");
  ASSERT_NE(lib().findScene(made), nullptr);
  EXPECT_EQ(lib().findScene(made)->position, 1);
}

TEST_F(SceneSplitTest, UndoingASplitPutsTheTextBackAndDeletesTheNewScene) {
  std::string made =
      splitScene(ctx, ids["a"], "<p>one two</p>", "<p>three</p><p>four five</p>", "");
  undoSplit(ctx, ids["a"], made, "<p>one two three</p><p>four five</p>");

  EXPECT_EQ(chapter(0), "a:5,b:2,c:0");
  EXPECT_EQ(total(0), "7");
  EXPECT_EQ(content(ids["a"]), "<p>one two three</p><p>four five</p>");
  // The row stays, marked deleted and pending, while the library in memory no longer finds it.
  EXPECT_NE(scalar("SELECT deleted_at FROM scenes WHERE id = ?", {made}), "NULL");
  EXPECT_EQ(scalar("SELECT sync_status FROM scenes WHERE id = ?", {made}), "pending_push");
  EXPECT_EQ(lib().findScene(made), nullptr);
  // The split kept one version of a and the undo adds a second.
  EXPECT_EQ(ctx.snapshots().getSceneVersions(ids["a"]).size(), 2u);
}

TEST_F(SceneSplitTest, MergingJoinsTheNextSceneAndUndoRevivesIt) {
  MergeResult merged = mergeWithNext(ctx, ids["a"]);

  EXPECT_EQ(merged.mergedSceneId, ids["b"]);
  EXPECT_EQ(merged.content, "<p>one two three</p><p>four five</p><p>six seven</p>");
  EXPECT_EQ(chapter(0), "a:7,c:0");
  EXPECT_EQ(total(0), "7");
  EXPECT_EQ(pending(), "a,b");
  EXPECT_EQ(ctx.snapshots().getSceneVersions(ids["b"]).size(), 1u);
  EXPECT_EQ(lib().findScene(ids["b"]), nullptr);

  // Clears the marks the merge left, so the next pending() shows only what the undo changed.
  ctx.database().execute("UPDATE scenes SET sync_status = 'synced'");
  // Only a's earlier text is handed over; b's has to come back from what the database still holds.
  undoMerge(ctx, ids["a"], ids["b"], "<p>one two three</p><p>four five</p>");

  EXPECT_EQ(chapter(0), "a:5,b:2,c:0");
  EXPECT_EQ(total(0), "7");
  EXPECT_EQ(content(ids["b"]), "<p>six seven</p>");
  // A revive is a change like any other: it goes out with the next push.
  EXPECT_EQ(pending(), "a,b");
  ASSERT_NE(lib().findScene(ids["b"]), nullptr);
}

TEST_F(SceneSplitTest, MergingTheLastSceneOfAChapterTakesTheNextChaptersFirst) {
  MergeResult merged = mergeWithNext(ctx, ids["c"]);

  EXPECT_EQ(merged.mergedSceneId, ids["d"]);
  EXPECT_EQ(chapter(0), "a:5,b:2,c:1");
  // 5 + 2 + 1: d's one word now counts in Chapter 1 through c, and Chapter 2 drops to 0 in the
  // database and in memory.
  EXPECT_EQ(total(0), "8");
  EXPECT_EQ(total(1), "0");
  EXPECT_EQ(memoryTotal(1), 0);
}

TEST_F(SceneSplitTest, RefusalsLeaveEverythingAsItWas) {
  // d is the last scene of the last chapter, so no scene follows it to merge.
  EXPECT_THROW(mergeWithNext(ctx, ids["d"]), Error);
  EXPECT_THROW(splitScene(ctx, "missing", "", "", ""), Error);
  EXPECT_THROW(undoMerge(ctx, ids["a"], ids["b"], "<p>x</p>"), Error);  // b was never merged
  EXPECT_EQ(chapter(0), "a:5,b:2,c:0");
  // Every scene began synced, so "NULL" shows that no refused call left one marked pending.
  EXPECT_EQ(pending(), "NULL");
  EXPECT_TRUE(ctx.snapshots().getSceneVersions(ids["a"]).empty());
}

}  // namespace
}  // namespace velnor
