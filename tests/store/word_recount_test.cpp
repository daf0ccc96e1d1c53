// Counts stored by an older counting rule are brought up to date once, without making any row
// pending or changing when it was last edited.
#include "core/store/word_recount.h"

#include <gtest/gtest.h>

#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "tests/store/store_fixture.h"

namespace velnor::testing {
namespace {

struct WordRecount : StoreTest {
  Chapter chapter;
  Scene chinese, english, gone;

  void SetUp() override {
    auto& lib = ctx.library();
    Story story = lib.createStory("Story");
    chapter = lib.createChapter(story.id, std::nullopt, std::string("One"));
    chinese = lib.createScene(chapter.id, story.id, "A");
    english = lib.createScene(chapter.id, story.id, "B");
    gone = lib.createScene(chapter.id, story.id, "C");
    lib.updateScene(chinese.id, Json{{"content", "<p>我今天很高兴。</p>"}});
    lib.updateScene(english.id, Json{{"content", "<p>He waited — then left.</p>"}});
    lib.updateScene(gone.id, Json{{"content", "<p>一二三</p>"}});
    lib.deleteScene(gone.id);
    ctx.snapshots().saveSceneVersion(chinese.id, std::string("<p>我今天很高兴。</p>"), 1);
    // As an older version left them: counted by spaces, synced, with a stale total.
    auto& db = ctx.database();
    db.execute("UPDATE scenes SET word_count = 1, sync_status = 'synced'");
    db.execute("UPDATE scenes SET word_count = 5 WHERE id = ?1", {english.id});
    db.execute("UPDATE chapters SET word_count = 6, sync_status = 'synced'");
    db.execute("DELETE FROM sync_meta");
  }
  std::string stamps() {
    return scalar(
        "SELECT group_concat(id || updated_at || sync_status, ',') FROM (SELECT id, updated_at, "
        "sync_status FROM scenes UNION ALL SELECT id, updated_at, sync_status FROM chapters "
        "ORDER BY id)");
  }
};

TEST_F(WordRecount, RecountsEveryScenesTextAndChapterTotalOnceAndLeavesNoRowPending) {
  std::string before = stamps();
  tick(60'000);
  EXPECT_EQ(recountWordsOnce(ctx.database()), 3);

  EXPECT_EQ(count("SELECT word_count FROM scenes WHERE id = ?1", {chinese.id}), 6);
  EXPECT_EQ(count("SELECT word_count FROM scenes WHERE id = ?1", {english.id}), 4);
  EXPECT_EQ(count("SELECT word_count FROM scenes WHERE id = ?1", {gone.id}), 3);
  EXPECT_EQ(count("SELECT word_count FROM chapters WHERE id = ?1", {chapter.id}), 10);
  EXPECT_EQ(stamps(), before);
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM scenes WHERE sync_status != 'synced') + "
                  "(SELECT COUNT(*) FROM chapters WHERE sync_status != 'synced')"),
            0);
  EXPECT_EQ(count("SELECT word_count FROM scene_versions WHERE scene_id = ?1", {chinese.id}), 1);

  // Remembered: a later start leaves even a count set by hand alone.
  ctx.database().execute("UPDATE scenes SET word_count = 99 WHERE id = ?1", {english.id});
  EXPECT_EQ(recountWordsOnce(ctx.database()), 0);
  EXPECT_EQ(count("SELECT word_count FROM scenes WHERE id = ?1", {english.id}), 99);
}

}  // namespace
}  // namespace velnor::testing
