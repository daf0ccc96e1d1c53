// A cycle's store work runs in pieces, one trip onto the store's thread each, and the writer's
// calls are served between them: an edit made there must survive the pieces that follow.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/store/manuscript_repository.h"
#include "core/sync/sync_adapter.h"
#include "core/sync/sync_engine.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

struct Pieces : ::testing::Test {
  FakeSyncService service;
  Device a{service.transport};
  Device b{service.transport};

  std::string sceneField(Device& d, const std::string& column, const std::string& id) {
    return d.scalar("SELECT " + column + " FROM scenes WHERE id = ?1", {id});
  }
  std::string checkpoint(Device& d) {
    std::string device = d.store.keyValue().getSetting("sync_device_id").value();
    return d.state.get(sync::checkpointKey(device)).value_or("");
  }
};

TEST_F(Pieces, AnEditMadeBetweenTwoPiecesOfAPullIsKeptAndReachesTheOtherDevice) {
  struct Case {
    std::string name;
    std::function<void(Device&, const std::string& id)> edit;
    std::string column, local;  // what the edited row holds here afterwards
  };
  std::vector<Case> cases = {
      {"typed", [](Device& d, const std::string& id) {
         d.store.library().updateScene(id, Json{{"content", "<p>typed between pieces</p>"}});
       }, "content", "<p>typed between pieces</p>"},
      {"deleted", [](Device& d, const std::string& id) { d.store.library().deleteScene(id); },
       "deleted_at IS NOT NULL", "1"},
  };
  b.signIn();
  a.signIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto story = b.store.library().createStory("Pieces " + c.name);
    auto chapter = b.store.library().createChapter(story.id, std::nullopt, "One");
    std::vector<std::string> scenes;
    for (int i = 0; i < 3; ++i) scenes.push_back(b.store.library().createScene(chapter.id, story.id, "S").id);
    b.cycle();
    a.cycle();
    ASSERT_EQ(sceneField(a, "sync_status", scenes[2]), "synced");

    b.tick();
    for (int i = 0; i < 3; ++i)
      b.store.library().updateScene(scenes[i], Json{{"content", "<p>from b " + std::to_string(i) + "</p>"}});
    b.cycle();

    // One row per piece; the writer edits the last pulled scene once the first one is written.
    std::string before = checkpoint(a);
    std::string checkpointAtEdit;
    bool edited = false;
    a.ctx.pieceRows = 1;
    a.ctx.runOnStore = [&](const std::function<void()>& fn) {
      fn();
      if (edited || sceneField(a, "content", scenes[0]) != "<p>from b 0</p>") return;
      edited = true;
      checkpointAtEdit = checkpoint(a);
      a.tick();
      c.edit(a, scenes[2]);
    };
    a.lines.clear();
    EXPECT_EQ(a.cycle().status, "success");
    a.ctx.runOnStore = [](const std::function<void()>& fn) { fn(); };
    ASSERT_TRUE(edited);

    EXPECT_EQ(checkpointAtEdit, before);  // the checkpoint moves only after the last piece
    EXPECT_NE(checkpoint(a), before);
    EXPECT_EQ(a.store.keyValue().getMeta("last_pulled_at"), checkpoint(a));
    EXPECT_EQ(sceneField(a, "content", scenes[1]), "<p>from b 1</p>");  // later pieces still ran
    EXPECT_EQ(sceneField(a, c.column, scenes[2]), c.local);
    EXPECT_EQ(sceneField(a, "sync_status", scenes[2]), "pending_push");
    EXPECT_TRUE(a.logged("[sync-engine] kept 1 rows changed here during the cycle"));

    // The next push meets the other device's newer text; the writer keeps theirs.
    auto next = a.cycle();
    ASSERT_EQ(next.status, "conflict");
    a.controller->resolveConflict(scenes[2], "local");
    b.cycle();
    EXPECT_EQ(sceneField(b, c.column, scenes[2]), c.local);
  }
}

TEST_F(Pieces, EachPieceIsItsOwnTransactionAndCountsAddUp) {
  auto story = b.store.library().createStory("Counted");
  auto one = b.store.library().createChapter(story.id, std::nullopt, "One");
  for (int i = 0; i < 5; ++i) {
    auto s = b.store.library().createScene(one.id, story.id, "S");
    b.store.library().updateScene(s.id, Json{{"word_count", 10}});
  }
  b.store.manuscript().recalcChapterWordCount(one.id);
  b.signIn();

  // Every piece of a's cycle begins outside a transaction: nothing spans two trips.
  int trips = 0;
  bool spanned = false;
  a.ctx.pieceRows = 2;
  a.ctx.runOnStore = [&](const std::function<void()>& fn) {
    spanned = spanned || a.store.database().inTransaction();
    ++trips;
    fn();
  };
  a.store.library().createStory("Here");
  a.signIn();
  EXPECT_FALSE(spanned);
  EXPECT_GE(trips, 4);  // 7 pulled rows in pieces of 2
  EXPECT_EQ(a.scalar("SELECT word_count FROM chapters WHERE id = ?1", {one.id}), "50");
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM scenes WHERE chapter_id = ?1", {one.id}), "5");
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM stories WHERE sync_status = 'pending_push'"), "0");
}

TEST(SyncAdapterPieces, PendingRowsCollectedInPiecesAreEachReadOnce) {
  FakeSyncService service;
  Device d{service.transport};
  auto& lib = d.store.library();
  auto story = lib.createStory("S");
  auto ch = lib.createChapter(story.id, std::nullopt, "C");
  std::vector<std::string> scenes;
  for (int i = 0; i < 4; ++i) scenes.push_back(lib.createScene(ch.id, story.id, "S").id);
  sync::SyncAdapter adapter(d.store, d.ctx.log);
  auto whole = adapter.getPendingChanges();
  ASSERT_EQ(whole.size(), 6u);

  for (size_t size : {1u, 2u, 4u, 100u}) {
    SCOPED_TRACE(size);
    std::vector<sync::SyncChange> out;
    sync::PendingCursor cursor;
    int pieces = 0;
    while (!cursor.done()) {
      adapter.collectPending(cursor, out, size);
      ++pieces;
      // An edit of a row already read does not make it read again.
      if (pieces == 3) lib.updateScene(scenes[0], Json{{"title", "edited"}});
    }
    std::vector<std::string> ids, expected;
    for (const auto& c : out) ids.push_back(c.id);
    for (const auto& c : whole) expected.push_back(c.id);
    EXPECT_EQ(ids, expected);
    EXPECT_LE(out.size(), static_cast<size_t>(pieces) * size);
  }
}

}  // namespace
}  // namespace velnor::testing
