// The client, engine and adapter against the real velnor-sync-server on 127.0.0.1: two data
// folders converging both ways (moves, deletes, chapter totals), a conflict settled both ways,
// and an edit made during a push kept and, once settled, present on the other device.
#include "tests/sync/real_service.h"

#include <gtest/gtest.h>

#include "core/backup/backup.h"
#include "core/net/http_transport.h"
#include "core/store/manuscript_repository.h"
#include "core/store/migrations.h"
#include "core/sync/sync_client.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// Two devices with separate stores share one account on a server process started for the test. A
// test edits through a device's store, runs cycle() on that device to push, then on the other to
// pull, and reads the result with SQL; that order matters, because a device that cycles too early
// finds nothing new. Some tests also push through a bare SyncClient to stand in for a device that
// does not know newer columns. The hooked transports let a test act in the middle of a push.
struct RealService : ::testing::Test {
  // Lets a derived fixture start the server with other options; the default keeps the class
  // constructible without arguments, as TEST_F needs.
  explicit RealService(const std::vector<std::string>& serviceArgs = {})
      : service("", serviceArgs) {}
  // Has to stay above the devices: members are built in order and both devices take service.url(),
  // and in reverse order of destruction the server outlives them.
  Service service;
  std::shared_ptr<HookedTransport> ta = std::make_shared<HookedTransport>();
  std::shared_ptr<HookedTransport> tb = std::make_shared<HookedTransport>();
  Device a{ta, service.url()};
  Device b{tb, service.url()};
  std::string email = "writer@example.com";

  // The account must be verified on A before B logs in: the same email and password give "verify"
  // the first time and "signedIn" once the code from the server's log is accepted. authChanged()
  // runs on both devices before a test has made a row, so their first sync meets empty libraries.
  void SetUp() override {
    a.account->registerAccount(email, "correct horse battery", "");
    ASSERT_EQ(a.account->login(email, "correct horse battery")["view"], "verify");
    a.account->verifyEmailCode(service.codeFor(email));
    ASSERT_TRUE(a.store.sync().user().is_object());
    a.controller->authChanged();
    ASSERT_EQ(b.account->login(email, "correct horse battery")["view"], "signedIn");
    b.controller->authChanged();
  }
  std::string text(Device& d, const std::string& id) {
    return d.scalar("SELECT content FROM scenes WHERE id = ?1", {id});
  }
  // Reads the stored total and does not add up the scenes, so a test sees whether the total itself
  // was kept right on that device.
  std::string words(Device& d, const std::string& id) {
    return d.scalar("SELECT word_count FROM chapters WHERE id = ?1", {id});
  }
};

TEST_F(RealService, TwoDataFoldersConvergeBothWays) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Harbour");
  auto one = lib.createChapter(story.id, std::nullopt, "One");
  auto two = lib.createChapter(story.id, std::nullopt, "Two");
  auto scene = lib.createScene(one.id, story.id, "Dock");
  lib.updateScene(scene.id, Json{{"content", "<p>a b c</p>"}, {"word_count", 3}});
  lib.updateSceneWordCount(scene.id, 3);
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  EXPECT_EQ(text(b, scene.id), "<p>a b c</p>");
  EXPECT_EQ(words(b, one.id), "3");

  b.tick();
  b.store.library().updateScene(scene.id, Json{{"chapter_id", two.id}});
  // Moving a scene changes two totals: One falls from 3 to 0 and Two rises from 0 to 3. Both are
  // recalculated before the push.
  b.store.manuscript().recalcChapterWordCount(one.id);
  b.store.manuscript().recalcChapterWordCount(two.id);
  // B pushes the move first; with the two cycles swapped, A would pull before the service had it.
  ASSERT_EQ(b.cycle().status, "success");
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT chapter_id FROM scenes WHERE id = ?1", {scene.id}), two.id);
  EXPECT_EQ(words(a, one.id), "0");
  EXPECT_EQ(words(a, two.id), "3");

  a.tick();
  a.store.library().deleteScene(scene.id);
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  // The deletion travels as a mark on the row. scalar() gives SQL NULL as the text NULL, so the
  // comparison is with that string.
  EXPECT_NE(b.scalar("SELECT deleted_at FROM scenes WHERE id = ?1", {scene.id}), "NULL");
  // The total drops from 3 to 0, so a scene marked deleted must no longer count.
  EXPECT_EQ(words(b, two.id), "0");
}

// Pulls of two rows a page: one cycle takes every page, and a conflict on a row of a later page
// is still paired with the local edit.
struct PagedService : RealService {
  PagedService() : RealService({"--pull-rows", "2"}) {}
};

TEST_F(PagedService, OneCyclePullsEveryPageAndPairsConflictsAcrossThem) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Pages");
  auto ch = lib.createChapter(story.id, std::nullopt, "One");
  std::vector<std::string> scenes;
  for (int i = 0; i < 5; ++i) scenes.push_back(lib.createScene(ch.id, story.id, "S").id);
  ASSERT_EQ(a.cycle().status, "success");
  auto first = b.cycle();
  ASSERT_EQ(first.status, "success");
  // One story, one chapter and five scenes make seven rows, which at two a page need at least four
  // pages within this single cycle.
  EXPECT_GE(first.pulled, 7);
  for (const auto& id : scenes)
    EXPECT_EQ(b.scalar("SELECT count(*) FROM scenes WHERE id = ?1", {id}), "1");

  a.tick(5000);
  // Five changed scenes need at least three pages of two. B edits just the last of them, so
  // exactly one conflict is expected while the other four are taken as they come.
  for (const auto& id : scenes) lib.updateScene(id, Json{{"content", "<p>from a</p>"}});
  b.tick(7000);
  b.store.library().updateScene(scenes.back(), Json{{"content", "<p>from b</p>"}});
  // A pushes first, which makes its text the service's version and leaves B as the device that
  // meets the conflict.
  ASSERT_EQ(a.cycle().status, "success");
  auto result = b.cycle();
  ASSERT_EQ(result.status, "conflict");
  ASSERT_EQ(result.conflicts.size(), 1u);
  EXPECT_EQ(result.conflicts.at(0).serverVersion["content"], "<p>from a</p>");
  b.controller->resolveConflict(scenes.back(), "server");
  ASSERT_EQ(b.cycle().status, "success");
  // Covers both paths: four scenes pulled without dispute and the last one settled in favour of
  // the service.
  for (const auto& id : scenes) EXPECT_EQ(text(b, id), "<p>from a</p>");
}

TEST_F(RealService, AConflictIsSettledEitherWay) {
  // Each round makes its own story, chapter and scene, so the way the first conflict was settled
  // cannot affect the second.
  for (std::string winner : {"server", "local"}) {
    SCOPED_TRACE(winner);
    auto story = a.store.library().createStory("Tide " + winner);
    auto ch = a.store.library().createChapter(story.id, std::nullopt, "One");
    auto scene = a.store.library().createScene(ch.id, story.id, "S");
    ASSERT_EQ(a.cycle().status, "success");
    ASSERT_EQ(b.cycle().status, "success");
    // Both devices edit before either one cycles, so neither text is built on the other and the
    // service cannot simply take them in turn.
    a.tick(5000);
    a.store.library().updateScene(scene.id, Json{{"content", "<p>from a</p>"}});
    b.tick(7000);
    b.store.library().updateScene(scene.id, Json{{"content", "<p>from b</p>"}});
    ASSERT_EQ(a.cycle().status, "success");
    auto result = b.cycle();
    ASSERT_EQ(result.status, "conflict");
    EXPECT_EQ(result.conflicts.at(0).serverVersion["content"], "<p>from a</p>");
    b.controller->resolveConflict(scene.id, winner);
    std::string kept = winner == "server" ? "<p>from a</p>" : "<p>from b</p>";
    // The choice must show on B at once, before another cycle runs.
    EXPECT_EQ(text(b, scene.id), kept);
    // B goes before A because, when "local" wins, A can pull B's text only after B has sent it.
    ASSERT_EQ(b.cycle().status, "success");
    ASSERT_EQ(a.cycle().status, "success");
    EXPECT_EQ(text(a, scene.id), kept);
  }
}

TEST_F(RealService, AnEditDuringAPushIsKeptAndReachesTheOtherDevice) {
  auto story = a.store.library().createStory("Slow");
  auto ch = a.store.library().createChapter(story.id, std::nullopt, "One");
  auto scene = a.store.library().createScene(ch.id, story.id, "S");
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  a.tick();
  a.store.library().updateScene(scene.id, Json{{"content", "<p>first</p>"}});
  // The hook runs once, inside send(): the request already carries "first" while the store
  // receives the newer text. HookedTransport clears it before calling it, so later pushes go
  // through undisturbed.
  ta->onPush = [&] {
    a.tick();
    a.store.library().updateScene(scene.id, Json{{"content", "<p>typed meanwhile</p>"}});
  };
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(text(a, scene.id), "<p>typed meanwhile</p>");
  // The push was accepted, but for the older text. Marking the row synced on that answer would
  // leave the newer text on this device for good, so it must still be pending.
  EXPECT_EQ(a.scalar("SELECT sync_status FROM scenes WHERE id = ?1", {scene.id}), "pending_push");

  // However the service judges the second push, the text reaches the other device.
  auto next = a.cycle();
  // A does not cycle again before B pulls, so on the conflict path settling it as "local" must
  // itself bring the text to the service.
  if (next.status == "conflict")
    a.controller->resolveConflict(scene.id, "local");
  else
    ASSERT_EQ(next.status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  EXPECT_EQ(text(b, scene.id), "<p>typed meanwhile</p>");
}

// The stories of a backup made before stories had a language (tests/data/backup/): given a
// language on one device, edited by a device of the version before the language, and pulled by a
// data folder from before the change that had pulled them already.
TEST_F(RealService, ALanguageSurvivesAnOlderDeviceAndReachesADataFolderFromBeforeIt) {
  restoreBackup(a.store.database(), a.clock.now(),
                readFile(std::string(VELNOR_TEST_DATA_DIR) + "/backup/before-language.zip"));
  // The restore works on the database directly, so the library is loaded again before stories are
  // edited through it.
  a.store.library().loadStories();
  std::string harbour, letters;
  // The ids are looked up by title: "The Harbour" goes to one variable and any other title to the
  // second, which relies on the backup holding two stories.
  for (const Story& s : a.store.manuscript().getStories())
    (s.title == "The Harbour" ? harbour : letters) = s.id;
  ASSERT_FALSE(harbour.empty());
  ASSERT_FALSE(letters.empty());
  // Empty text, not NULL, which scalar() would give as "NULL".
  EXPECT_EQ(a.scalar("SELECT language FROM stories WHERE id = ?1", {harbour}), "");
  a.tick();
  a.store.library().updateStory(harbour, Json{{"language", "en-GB"}});
  a.store.library().updateStory(letters, Json{{"title", "Letters Home, Revised"}});
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  auto language = [](Device& d, const std::string& id) {
    return d.scalar("SELECT language FROM stories WHERE id = ?1", {id});
  };
  EXPECT_EQ(language(b, harbour), "en-GB");
  EXPECT_EQ(language(b, letters), "");

  // A device of the version before the language renames the story; its row has no language.
  Json row = toJson(*b.store.manuscript().getStory(harbour));
  // The key is removed, not emptied: an empty language would be a value to store, while a missing
  // key says nothing about the column.
  row.erase("language");
  row["title"] = "The Harbour at Night";
  row["updated_at"] = "2024-03-10T13:00:00.000Z";
  row["sync_status"] = "pending_push";
  // Pushes past B's store and engine, with B's access token but a device id of its own. Neither A
  // nor B holds the rename until it pulls.
  sync::SyncClient older(net::makeCurlTransport(), service.url(),
                         [&] { return b.store.sync().accessToken(); });
  auto result =
      older.push("older-device", {{"stories", "update", harbour, row, row["updated_at"]}}, "0.2.3");
  ASSERT_TRUE(result.conflicts.empty());
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT title FROM stories WHERE id = ?1", {harbour}), "The Harbour at Night");
  // The new title arrived with the language intact, so the service must keep a column that a push
  // does not mention.
  EXPECT_EQ(language(a, harbour), "en-GB");

  // A data folder from before the change, which had pulled both stories and is up to date with
  // the service: only the full re-pull its migration arranges brings the language.
  std::string latest =
      a.state.get(sync::checkpointKey(a.store.keyValue().getSetting("sync_device_id").value()))
          .value();
  auto tc = std::make_shared<HookedTransport>();
  Device c{tc, service.url()};
  {
    // Opened with just the first two migrations, so the file has the older schema. The block ends
    // this handle before c goes on to use the same file.
    const auto& all = standardMigrations();
    Database old(c.dir.path() / "data" / "velnor.db", c.clock, {all[0], all[1]});
    // The title is a placeholder that neither story has on the service, so finding the real titles
    // later proves these rows were written again.
    for (const std::string& id : {harbour, letters})
      old.execute(
          "INSERT INTO stories (id, title, created_at, updated_at, sync_status, server_updated_at)"
          " VALUES (?1, 'as pulled before', 'a', 'a', 'synced', 'a')",
          {id});
    old.execute("INSERT INTO settings (key, value) VALUES ('sync_device_id', 'older-folder')");
    old.execute("INSERT INTO settings (key, value) VALUES ('resync_schema_v3', '1')");
  }
  // Stored under the device id written to the settings above. Under another id the checkpoint
  // would not be found, and c would pull everything for that reason instead of because of its
  // migration.
  c.state.set(sync::checkpointKey("older-folder"), latest);
  ASSERT_EQ(c.account->login(email, "correct horse battery")["view"], "signedIn");
  c.controller->authChanged();
  // Shows that the rows came by the re-pull and not by an ordinary pull.
  EXPECT_TRUE(c.logged("[sync-engine] schema-alignment re-pull"));
  EXPECT_EQ(language(c, harbour), "en-GB");
  EXPECT_EQ(c.scalar("SELECT title FROM stories WHERE id = ?1", {harbour}), "The Harbour at Night");
  // This title was last changed before the checkpoint that c was given, so a pull from there would
  // have left the placeholder.
  EXPECT_EQ(c.scalar("SELECT title FROM stories WHERE id = ?1", {letters}),
            "Letters Home, Revised");
  EXPECT_EQ(c.store.sync().status(), "synced");
}

// A story's deadline and writing days and a chapter's target reach the other device, and a push
// from a device of the version before them, which leaves them out, keeps them.
TEST_F(RealService, TargetsTravelAndSurviveAnOlderDevicesPush) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Due");
  auto chapter = lib.createChapter(story.id, std::nullopt, "One");
  lib.updateStory(story.id, Json{{"deadline", "2027-03-01"}, {"writing_days", 31}});
  lib.updateChapter(chapter.id, Json{{"target_words", 4000}});
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  // Joins the three values into one string, so a single comparison covers them on either device.
  auto targets = [&](Device& d) {
    return d.scalar("SELECT deadline FROM stories WHERE id = ?1", {story.id}) + " " +
           d.scalar("SELECT writing_days FROM stories WHERE id = ?1", {story.id}) + " " +
           d.scalar("SELECT target_words FROM chapters WHERE id = ?1", {chapter.id});
  };
  EXPECT_EQ(targets(b), "2027-03-01 31 4000");

  Json row = toJson(*b.store.manuscript().getStory(story.id));
  // Only the story is pushed below. The chapter's row is not sent, so what the older push puts to
  // the test is the deadline and the writing days.
  row.erase("deadline");
  row.erase("writing_days");
  row["title"] = "Due Soon";
  row["updated_at"] = "2030-01-01T00:00:00.000Z";
  sync::SyncClient older(net::makeCurlTransport(), service.url(),
                         [&] { return b.store.sync().accessToken(); });
  auto result = older.push("older-device",
                           {{"stories", "update", story.id, row, row["updated_at"]}}, "0.2.3");
  ASSERT_TRUE(result.conflicts.empty());
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT title FROM stories WHERE id = ?1", {story.id}), "Due Soon");
  // A pulls the renamed story after the push, so a service that had blanked the missing columns
  // would show it here.
  EXPECT_EQ(targets(a), "2027-03-01 31 4000");
}

// A scene's comments reach the other device with the marked text, and a push from a device of the
// version before them, which leaves the column out, keeps them.
TEST_F(RealService, CommentsTravelWithTheirSceneAndSurviveAnOlderDevicesPush) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Noted");
  auto chapter = lib.createChapter(story.id, std::nullopt, "One");
  auto scene = lib.createScene(chapter.id, story.id, "S");
  // Kept as JSON text and compared as text on both devices, so even a change of spacing or key
  // order on the way would fail. Its id c1 is the one the span in the content refers to.
  const std::string comments =
      R"([{"id":"c1","text":"Why?","created_at":"2027-01-02T10:00:00.000Z","resolved":false}])";
  lib.updateScene(scene.id, Json{{"content", "<p>a <span data-comment=\"c1\">b</span></p>"},
                                 {"comments", comments}});
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "success");
  EXPECT_EQ(b.scalar("SELECT comments FROM scenes WHERE id = ?1", {scene.id}), comments);

  Json row = toJson(*b.store.manuscript().getScene(scene.id));
  // The content with its marked span is still sent; just the column that holds the comment is
  // missing.
  row.erase("comments");
  row["title"] = "Renamed";
  row["updated_at"] = "2030-01-01T00:00:00.000Z";
  sync::SyncClient older(net::makeCurlTransport(), service.url(),
                         [&] { return b.store.sync().accessToken(); });
  auto result =
      older.push("older-device", {{"scenes", "update", scene.id, row, row["updated_at"]}}, "0.2.3");
  ASSERT_TRUE(result.conflicts.empty());
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(a.scalar("SELECT title FROM scenes WHERE id = ?1", {scene.id}), "Renamed");
  // Had the comments been lost, the span in the text would point to a comment that no longer
  // exists.
  EXPECT_EQ(a.scalar("SELECT comments FROM scenes WHERE id = ?1", {scene.id}), comments);
}

}  // namespace
}  // namespace velnor::testing
