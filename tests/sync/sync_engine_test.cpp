// The sync engine and its adapter: two devices converging through one service, conflicts
// settled both ways, and edits made while a cycle is on the network kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/store/manuscript_repository.h"
#include "core/store/story_bible_repository.h"
#include "core/store/synced_schema.h"
#include "core/sync/sync_adapter.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// The two devices have separate stores and clocks and share only the service's transport, so
// whatever one sees of the other has passed through a sync cycle. The service is declared first
// because both devices take its transport when they are built.
struct Pair : ::testing::Test {
  FakeSyncService service;
  Device a{service.transport};
  Device b{service.transport};

  std::string sceneText(Device& d, const std::string& id) {
    return d.scalar("SELECT content FROM scenes WHERE id = ?1", {id});
  }
  std::string chapterWords(Device& d, const std::string& id) {
    return d.scalar("SELECT word_count FROM chapters WHERE id = ?1", {id});
  }
  // The column is pasted into the SQL because a name cannot be bound as a parameter. An expression
  // works as well: "deleted_at IS NOT NULL" gives "1" for a deleted scene. Pass only text written
  // in the tests.
  std::string sceneField(Device& d, const std::string& column, const std::string& id) {
    return d.scalar("SELECT " + column + " FROM scenes WHERE id = ?1", {id});
  }
  // The checkpoint is stored under a key made from the device id, so value() throws on a device
  // that has no id yet. An id without a stored checkpoint gives an empty string.
  std::string checkpoint(Device& d) {
    std::string device = d.store.keyValue().getSetting("sync_device_id").value();
    return d.state.get(sync::checkpointKey(device)).value_or("");
  }
};

TEST_F(Pair, TwoDevicesConvergeBothWaysWithMovesAndDeletes) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Harbour");
  auto one = lib.createChapter(story.id, std::nullopt, "One");
  auto two = lib.createChapter(story.id, std::nullopt, "Two");
  auto scene = lib.createScene(one.id, story.id, "Dock");
  lib.updateScene(scene.id, Json{{"content", "<p>a b c</p>"}, {"word_count", 3}});
  lib.updateSceneWordCount(scene.id, 3);
  a.signIn();
  // The rows were written before the sign-in, and its first cycle has to push them: none may be
  // left pending.
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM scenes WHERE sync_status = 'pending_push'"), "0");

  b.signIn();  // first cycle of a new database: a full pull
  EXPECT_EQ(b.store.library().stories().size(), 1u);
  EXPECT_EQ(sceneText(b, scene.id), "<p>a b c</p>");
  EXPECT_EQ(chapterWords(b, one.id), "3");

  // B moves the scene to chapter two; A receives it with both totals right.
  b.tick();
  b.store.library().updateScene(scene.id, Json{{"chapter_id", two.id}});
  // The move is followed by a recalculation of both chapters, the one that lost the scene and the
  // one that gained it. Nothing in the test does this on A, so its totals of 0 and 3 must come out
  // of the sync.
  b.store.manuscript().recalcChapterWordCount(one.id);
  b.store.manuscript().recalcChapterWordCount(two.id);
  EXPECT_EQ(b.cycle().status, "success");
  EXPECT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT chapter_id FROM scenes WHERE id = ?1", {scene.id}), two.id);
  EXPECT_EQ(chapterWords(a, one.id), "0");
  EXPECT_EQ(chapterWords(a, two.id), "3");

  // A deletes it; B's total drops and its library no longer lists it.
  a.tick();
  a.store.library().deleteScene(scene.id);
  a.cycle();
  b.cycle();
  // A delete leaves the row in place and sets deleted_at. The pulled delete must also end as
  // "synced", otherwise B would push it again as a change of its own.
  EXPECT_NE(b.scalar("SELECT deleted_at FROM scenes WHERE id = ?1", {scene.id}), "NULL");
  EXPECT_EQ(chapterWords(b, two.id), "0");
  EXPECT_EQ(b.scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene.id}), "synced");
  EXPECT_TRUE(b.logged("[sync-engine] pulled"));
}

TEST_F(Pair, AConflictWaitsForTheWriterAndSettlesEitherWay) {
  for (std::string winner : {"server", "local"}) {
    SCOPED_TRACE(winner);
    auto story = a.store.library().createStory("Tide " + winner);
    auto ch = a.store.library().createChapter(story.id, std::nullopt, "One");
    auto scene = a.store.library().createScene(ch.id, story.id, "S");
    a.signIn();
    b.signIn();
    a.cycle();
    b.cycle();
    a.tick(5000);
    a.store.library().updateScene(scene.id, Json{{"content", "<p>from a</p>"}});
    b.tick(7000);
    b.store.library().updateScene(scene.id, Json{{"content", "<p>from b</p>"}});
    EXPECT_EQ(a.cycle().status, "success");

    std::string checkpoint =
        *b.state.get(sync::checkpointKey(b.store.keyValue().getSetting("sync_device_id").value()));
    auto result = b.cycle();
    ASSERT_EQ(result.status, "conflict");
    ASSERT_EQ(result.conflicts.size(), 1u);
    EXPECT_EQ(b.store.sync().status(), "conflict");
    EXPECT_EQ(b.store.sync().conflicts().size(), 1u);
    EXPECT_EQ(result.conflicts[0].localVersion["content"], "<p>from b</p>");
    EXPECT_EQ(result.conflicts[0].serverVersion["content"], "<p>from a</p>");
    // Nothing applied, nothing acknowledged, the checkpoint stays.
    EXPECT_EQ(sceneText(b, scene.id), "<p>from b</p>");
    EXPECT_EQ(
        *b.state.get(sync::checkpointKey(b.store.keyValue().getSetting("sync_device_id").value())),
        checkpoint);

    b.controller->resolveConflict(scene.id, winner);
    EXPECT_TRUE(b.store.sync().conflicts().empty());
    EXPECT_EQ(b.store.sync().status(), "conflict");  // until the next cycle starts
    EXPECT_EQ(b.scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene.id}), "synced");
    std::string kept = winner == "server" ? "<p>from a</p>" : "<p>from b</p>";
    EXPECT_EQ(sceneText(b, scene.id), kept);
    EXPECT_EQ(b.cycle().status, "success");
    EXPECT_EQ(a.cycle().status, "success");
    EXPECT_EQ(sceneText(a, scene.id), kept);
  }
}

TEST_F(Pair, AnEditMadeDuringASlowPushIsKeptAndReachesTheOtherDevice) {
  auto story = a.store.library().createStory("Slow");
  auto ch = a.store.library().createChapter(story.id, std::nullopt, "One");
  auto scene = a.store.library().createScene(ch.id, story.id, "S");
  a.signIn();
  b.signIn();
  a.tick();
  a.store.library().updateScene(scene.id, Json{{"content", "<p>first</p>"}});
  // The hook runs while A's push is being served, which stands in for the writer typing during a
  // slow request. It clears itself so that the second cycle pushes without another edit.
  service.onPush = [&] {
    service.onPush = nullptr;
    // The first text was written at 12:00:01 and this one at 12:00:03. A push is confirmed only
    // for the time it was sent with, as the adapter test shows for markAsSynced, so the
    // confirmation of the first text must leave this row pending.
    a.tick();
    a.store.library().updateScene(scene.id, Json{{"content", "<p>typed meanwhile</p>"}});
  };
  EXPECT_EQ(a.cycle().status, "success");
  EXPECT_EQ(sceneText(a, scene.id), "<p>typed meanwhile</p>");
  EXPECT_EQ(a.scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene.id}), "pending_push");

  // The next push meets the service's copy of the first text: the writer decides.
  auto result = a.cycle();
  ASSERT_EQ(result.status, "conflict");
  a.controller->resolveConflict(scene.id, "local");
  b.cycle();
  EXPECT_EQ(sceneText(b, scene.id), "<p>typed meanwhile</p>");
}

TEST_F(Pair, APulledChangeNeverReplacesAnOpenSceneWithUnconfirmedText) {
  auto story = a.store.library().createStory("Held");
  auto ch = a.store.library().createChapter(story.id, std::nullopt, "One");
  auto scene = a.store.library().createScene(ch.id, story.id, "S");
  a.signIn();
  b.signIn();
  a.tick();
  a.store.library().updateScene(scene.id, Json{{"content", "<p>from a</p>"}});
  a.cycle();
  // Scene ids in held are reported to the sync as open with text not yet saved. The pull in the
  // next cycle must pass over this scene even though its database row has no local change.
  b.held = {scene.id};
  b.cycle();
  // The row still has the empty content it was created with. A missing row would read "<no row>"
  // instead.
  EXPECT_EQ(sceneText(b, scene.id), "");
  // The editor's text is saved later; it goes out and meets the conflict dialog.
  b.held.clear();
  b.tick();
  b.store.library().updateScene(scene.id, Json{{"content", "<p>from b</p>"}});
  EXPECT_EQ(b.cycle().status, "conflict");
}

TEST_F(Pair, CheckpointStartsAtTheEpochAndTheRepullHappensOnce) {
  a.signIn();
  auto reqs = service.transport->requests();
  ASSERT_FALSE(reqs.empty());
  // The last request of the sign-in is the pull, and with no checkpoint stored it asks for
  // everything since the epoch.
  EXPECT_NE(reqs.back().url.find("since=1970-01-01T00%3A00%3A00.000Z"), std::string::npos);
  EXPECT_TRUE(a.logged("[sync-engine] schema-alignment re-pull"));
  std::string device = a.store.keyValue().getSetting("sync_device_id").value();
  EXPECT_EQ(device.size(), 21u);
  // Presence is checked first, because the comparison below would also hold if both values were
  // missing. The checkpoint lives in two places, the state file and the database's meta table, and
  // they must agree.
  EXPECT_TRUE(a.state.get(sync::checkpointKey(device)).has_value());
  EXPECT_EQ(a.store.keyValue().getMeta("last_pulled_at"), a.state.get(sync::checkpointKey(device)));

  // Signing in again (another token) keeps the device id and the checkpoint.
  a.lines.clear();
  a.store.sync().setTokens("access-2", "refresh-2");
  a.controller->authChanged();
  EXPECT_FALSE(a.logged("[sync-engine] schema-alignment re-pull"));
  EXPECT_EQ(a.store.keyValue().getSetting("sync_device_id").value(), device);
  // The epoch checkpoint would begin with since=1, so since=0 shows that the one handed out by the
  // service was used.
  EXPECT_NE(service.transport->requests().back().url.find("since=0"), std::string::npos);
}

TEST_F(Pair, FailuresBecomeOfflineOrErrorAndLeaveRowsPending) {
  a.store.library().createStory("Pending");
  a.signIn();
  struct Case {
    std::function<void()> arrange;
    std::string status;
  };
  std::vector<Case> cases = {
      {[&] {
         service.transport->setResponder(
             [](const net::HttpRequest&) { return net::ScriptedTransport::unreachable(); });
       },
       "offline"},
      {[&] {
         service.transport->setResponder([](const net::HttpRequest&) {
           return net::ScriptedTransport::reply(502, "<html>down</html>");
         });
       },
       "error"},
      {[&] {
         service.transport->setResponder([](const net::HttpRequest&) {
           return net::ScriptedTransport::reply(200, R"({"success":false})");
         });
       },
       "error"},
  };
  for (const auto& c : cases) {
    a.tick();
    a.store.library().createStory("More");
    c.arrange();
    auto r = a.cycle();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(a.store.sync().status(), c.status);
    EXPECT_NE(a.scalar("SELECT COUNT(*) FROM stories WHERE sync_status = 'pending_push'"), "0");
    EXPECT_TRUE(a.logged("[sync-engine] sync failed:"));
  }
}

TEST_F(Pair, ACycleDuringACycleIsSkipped) {
  a.signIn();
  sync::CycleResult inner;
  // The hook starts a second cycle from inside the first one's push. It must return at once with
  // "syncing" and nothing pushed; if it ran, its own push would enter this hook again. The story
  // created below gives the outer cycle something to push.
  service.onPush = [&] { inner = a.controller->syncNow(); };
  a.store.library().createStory("Busy");
  a.cycle();
  EXPECT_EQ(inner.status, "syncing");
  EXPECT_EQ(inner.pushed, 0);
}

// Pushes that went out, in order, as the service received them.
std::vector<Json> pushes(FakeSyncService& service) {
  std::vector<Json> out;
  for (const auto& r : service.transport->requests())
    if (r.url.find("/sync/push") != std::string::npos && r.body)
      out.push_back(Json::parse(*r.body));
  return out;
}

const Json* pushedRow(const Json& push, const std::string& id) {
  for (const auto& c : push["changes"])
    if (c["id"] == id) return &c["data"];
  return nullptr;
}

TEST_F(Pair, ADeviceOlderThanTheServiceAsksForPushesNothingKeepsItsRowsAndStillPulls) {
  a.signIn();
  auto shared = a.store.library().createStory("Shared");
  ASSERT_EQ(a.cycle().status, "success");
  // Another device edits the shared story; this one edits it too, and makes a new one.
  Json theirs = service.rows.at(shared.id).data;
  theirs["title"] = "Theirs";
  theirs["updated_at"] = "2024-03-10T13:00:00.000Z";
  service.store("stories", shared.id, theirs);
  service.store("stories", "elsewhere",
                Json{{"id", "elsewhere"},
                     {"title", "From elsewhere"},
                     {"created_at", "x"},
                     {"updated_at", "y"}});
  a.tick();
  a.store.library().updateStory(shared.id, Json{{"title", "Mine"}});
  auto fresh = a.store.library().createStory("Fresh");
  size_t pushedBefore = pushes(service).size();

  // The service now asks for a newer version: it refuses the push, and says so in its reply.
  service.minimumVersion = "99.0.0";
  auto r = a.cycle();
  EXPECT_EQ(r.status, "update_required");
  ASSERT_EQ(pushes(service).size(), pushedBefore + 1);
  EXPECT_EQ(pushes(service).back()["client_version"], a.ctx.clientVersion);
  // From then on nothing is sent, and the pull goes on.
  r = a.cycle();
  EXPECT_EQ(r.status, "update_required");
  EXPECT_EQ(a.store.sync().status(), "update_required");
  EXPECT_EQ(pushes(service).size(), pushedBefore + 1);
  EXPECT_EQ(a.scalar("SELECT title FROM stories WHERE id = 'elsewhere'"), "From elsewhere");
  for (const auto& [id, title] : {std::pair{shared.id, "Mine"}, std::pair{fresh.id, "Fresh"}}) {
    EXPECT_EQ(a.scalar("SELECT title FROM stories WHERE id = ?1", {id}), title);
    EXPECT_EQ(a.scalar("SELECT sync_status FROM stories WHERE id = ?1", {id}), "pending_push");
  }
  EXPECT_TRUE(a.logged("[sync-engine] Update Velnor to keep syncing"));

  // Once the service asks for no more than this version (heard in the next reply), the rows go
  // out (the shared one meets the other device's edit as a conflict, as any late edit does).
  service.minimumVersion = "0.0.1";
  EXPECT_EQ(a.cycle().status, "success");
  r = a.cycle();
  EXPECT_EQ(r.status, "conflict");
  ASSERT_EQ(pushes(service).size(), pushedBefore + 2);
  EXPECT_NE(pushedRow(pushes(service).back(), fresh.id), nullptr);
}

TEST_F(Pair, AFullPullLeavesALaterColumnAtItsDefaultOutOfThePush) {
  auto plain = a.store.library().createStory("Plain");
  auto german = a.store.library().createStory("Deutsch");
  a.store.library().updateStory(german.id, Json{{"language", "de"}});
  a.signIn();  // no checkpoint yet: this cycle's pull is a full one
  ASSERT_EQ(pushes(service).size(), 1u);
  Json first = pushes(service).back();
  ASSERT_NE(pushedRow(first, plain.id), nullptr);
  EXPECT_FALSE(pushedRow(first, plain.id)->contains("language"));
  EXPECT_EQ((*pushedRow(first, german.id))["language"], "de");
  EXPECT_EQ((*pushedRow(first, plain.id))["title"], "Plain");

  // With a checkpoint the device knows the service's values, and an empty language is a value.
  a.tick();
  a.store.library().updateStory(plain.id, Json{{"title", "Still plain"}});
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ((*pushedRow(pushes(service).back(), plain.id))["language"], "");
}

TEST_F(Pair, AFullPullThatHadToKeepBackAStoryPullsInFullAgain) {
  auto here = a.store.library().createStory("Here");
  service.onPush = [&] {
    service.onPush = nullptr;
    a.tick();
    a.store.library().updateStory(here.id, Json{{"title", "Typed meanwhile"}});
  };
  a.signIn();  // a full pull, which meets the story changed during the push
  EXPECT_EQ(checkpoint(a), "");
  EXPECT_TRUE(a.logged("[sync-engine] rows changed here during the full pull"));
  EXPECT_EQ(a.scalar("SELECT title FROM stories WHERE id = ?1", {here.id}), "Typed meanwhile");

  // (This small service takes the re-push for a conflict; the real one knows its own device.)
  a.cycle();
  EXPECT_NE(service.transport->requests().back().url.find("since=1970-01-01T00%3A00%3A00.000Z"),
            std::string::npos);
}

TEST(SyncAdapter, PendingChangesAndAppliedRows) {
  FakeSyncService service;
  Device d{service.transport};
  auto& lib = d.store.library();
  auto story = lib.createStory("S");
  auto ch = lib.createChapter(story.id, std::nullopt, "C");
  d.store.database().execute("UPDATE chapters SET server_updated_at = updated_at WHERE id = ?1",
                             {ch.id});
  auto scene = lib.createScene(ch.id, story.id, "Gone");
  lib.deleteScene(scene.id);
  sync::SyncAdapter adapter(d.store, d.ctx.log);
  auto pending = adapter.getPendingChanges();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].table, "stories");
  EXPECT_EQ(pending[0].operation, "insert");
  EXPECT_EQ(pending[0].data["archived"], 0);
  EXPECT_EQ(pending[0].data["tags"], "[]");
  EXPECT_EQ(pending[1].operation, "update");
  EXPECT_EQ(pending[2].operation, "delete");
  // Collected in pieces, the same rows in the same order, each read once even when a row already
  // read changes before the next piece.
  for (size_t size : {1u, 2u, 100u}) {
    SCOPED_TRACE(size);
    std::vector<sync::SyncChange> out;
    sync::PendingCursor cursor;
    for (int piece = 1; !cursor.done(); ++piece) {
      adapter.collectPending(cursor, out, size);
      EXPECT_LE(out.size(), static_cast<size_t>(piece) * size);
      if (piece == 1) lib.updateStory(story.id, Json{{"title", "S" + std::to_string(size)}});
    }
    ASSERT_EQ(out.size(), pending.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].id, pending[i].id);
  }
  adapter.markAsSynced(
      {{story.id, {"stories", pending[0].updatedAt}}, {ch.id, {"chapters", "stale"}}});
  EXPECT_EQ(d.scalar("SELECT sync_status FROM stories WHERE id = ?1", {story.id}), "synced");
  EXPECT_EQ(d.scalar("SELECT sync_status FROM chapters WHERE id = ?1", {ch.id}), "pending_push");

  std::vector<sync::SyncChange> pulled = {
      {"stories", "insert", "st2",
       Json{{"id", "ignored"},
            {"title", "New"},
            {"archived", true},
            {"tags", nullptr},
            {"created_at", "2024"},
            {"updated_at", "2024"},
            {"owner_id", "x"}},
       "2024-05"},
      {"widgets", "insert", "w1", Json::object(), "2024"},
      {"scenes", "insert", "sc9",
       Json{{"chapter_id", "nowhere"},
            {"story_id", "st2"},
            {"title", "x"},
            {"created_at", "2024"},
            {"updated_at", "2024"}},
       "2024"},
      {"stories", "delete", "st2", Json::object(), "2024-06"},
      {"stories", "delete", "unknown", Json::object(), "2024"},
  };
  auto outcome = adapter.applyServerChanges(pulled, {});
  EXPECT_EQ(outcome.applied, 3);
  EXPECT_EQ(outcome.failed, 2);
  EXPECT_EQ(d.scalar("SELECT archived || tags || sync_status || server_updated_at FROM stories "
                     "WHERE id = 'st2'"),
            "1[]synced2024-05");
  EXPECT_EQ(d.scalar("SELECT deleted_at FROM stories WHERE id = 'st2'"),
            "2024-03-10T12:00:00.000Z");
  EXPECT_TRUE(d.logged("[sync-adapter] failed to apply widgets/insert w1"));
  EXPECT_TRUE(d.logged("[sync-adapter] applyServerChanges: 2 of 5 rows failed"));
}

// What the service stores is what a device pushes: every column of the row, named and ordered as
// the database has them, whichever table it is.
TEST(SyncAdapter, APushedRowCarriesEveryColumnOfItsTableInTheTablesOrder) {
  FakeSyncService service;
  Device d{service.transport};
  ManuscriptRepository& m = d.store.manuscript();
  StoryBibleRepository& bible = d.store.storyBible();
  Story story = m.createStory("S", std::nullopt, std::nullopt);
  Part part = m.createPart(story.id, "P");
  Chapter chapter = m.createChapter(story.id, part.id, "C");
  m.createScene(chapter.id, story.id, "Sc");
  std::string mara = bible.createCharacter(story.id, Json{{"name", "Mara"}}).id;
  std::string bo = bible.createCharacter(story.id, Json{{"name", "Bo"}}).id;
  bible.createLocation(story.id, Json{{"name", "Harbour"}});
  bible.createWorldNote(story.id, Json{{"title", "Tides"}});
  bible.createRelationship(
      story.id, Json{{"from_character_id", mara}, {"to_character_id", bo}, {"kind", "ally"}});
  std::vector<sync::SyncChange> pending = sync::SyncAdapter(d.store, d.ctx.log).getPendingChanges();
  std::vector<std::string> tables;
  for (const sync::SyncChange& c : pending) {
    SCOPED_TRACE(c.table);
    tables.push_back(c.table);
    std::vector<std::string> keys, columns;
    for (const auto& [key, value] : c.data.items()) keys.push_back(key);
    auto q = d.store.database().query("SELECT name FROM pragma_table_info(?1)");
    q.bind(1, c.table);
    while (q.step()) columns.push_back(q.getText(0));
    EXPECT_EQ(keys, columns);
  }
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  EXPECT_EQ(tables, syncedTableNames());
}

// A cycle's store work runs in pieces, one trip onto the store's thread each, and the writer's
// calls are served between them: an edit made there must survive the pieces that follow.
TEST_F(Pair, AnEditMadeBetweenTwoPiecesOfAPullIsKeptAndReachesTheOtherDevice) {
  struct Case {
    std::string name;
    std::function<void(Device&, const std::string& id)> edit;
    std::string column, local;  // what the edited row holds here afterwards
  };
  std::vector<Case> cases = {
      {"typed",
       [](Device& d, const std::string& id) {
         d.store.library().updateScene(id, Json{{"content", "<p>typed between pieces</p>"}});
       },
       "content", "<p>typed between pieces</p>"},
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
    for (int i = 0; i < 3; ++i)
      scenes.push_back(b.store.library().createScene(chapter.id, story.id, "S").id);
    b.cycle();
    a.cycle();
    ASSERT_EQ(sceneField(a, "sync_status", scenes[2]), "synced");

    b.tick();
    for (int i = 0; i < 3; ++i)
      b.store.library().updateScene(scenes[i],
                                    Json{{"content", "<p>from b " + std::to_string(i) + "</p>"}});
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

TEST_F(Pair, EachPieceIsItsOwnTransactionAndCountsAddUp) {
  auto story = b.store.library().createStory("Counted");
  auto one = b.store.library().createChapter(story.id, std::nullopt, "One");
  for (int i = 0; i < 5; ++i) {
    auto s = b.store.library().createScene(one.id, story.id, "S");
    // Ten words, as a pulled scene is counted by its text.
    b.store.library().updateScene(
        s.id, Json{{"content", "<p>one two three four five six seven eight nine ten</p>"},
                   {"word_count", 10}});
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

}  // namespace
}  // namespace velnor::testing
