// Push, pull and resolve: the conflict rule, checkpoints, isolation and large rows, on both
// engines.
#include <atomic>
#include <set>
#include <thread>

#include "harness.h"

namespace velnor::server::testing {
namespace {

using SyncTest = EngineTest;

// The four stamps are an hour apart and serve both as the time of an edit and as the version a
// device claims to have last seen, so a test can tell which write is stored from its version
// alone.
const char* T0 = "2026-03-01T10:00:00.000Z";
const char* T1 = "2026-03-01T11:00:00.000Z";
const char* T2 = "2026-03-01T12:00:00.000Z";
const char* T3 = "2026-03-01T13:00:00.000Z";

// Keeps the order of the reply, so comparing the result with a list checks the order and the
// absence of duplicates as well as the ids.
std::vector<std::string> ids(const Json& pulled) {
  std::vector<std::string> out;
  for (const auto& c : pulled["changes"]) out.push_back(c["id"]);
  return out;
}

// The pointer refers into `pulled`, so it must not be kept longer than that reply. A null result
// means the row was not sent, so check for it before dereferencing where that is possible.
const Json* find(const Json& pulled, const std::string& id) {
  for (const auto& c : pulled["changes"])
    if (c["id"] == id) return &c;
  return nullptr;
}

TEST_P(SyncTest, pulledRowsComeMarkedSyncedAtTheStoredVersion) {
  auto s = makeService();
  User u = s->signUp("rows@example.org");
  Json pushed = s->push(u, "A",
                        {change("stories", "s1", T0, {{"title", "One"}, {"archived", 0}}),
                         change("scenes", "c1", T1, {{"content", "<p>Hi</p>"}})});
  EXPECT_EQ(pushed, Json({{"conflicts", Json::array()}}));

  Json pulled = s->pull(u, "B");
  ASSERT_EQ(ids(pulled), (std::vector<std::string>{"s1", "c1"}));
  const Json& story = pulled["changes"][0];
  EXPECT_EQ(story["table"], "stories");
  EXPECT_EQ(story["operation"], "insert");
  EXPECT_EQ(story["updated_at"], T0);
  EXPECT_EQ(story["data"]["title"], "One");
  EXPECT_EQ(story["data"]["archived"], 0);
  EXPECT_EQ(story["data"]["sync_status"], "synced");
  EXPECT_EQ(story["data"]["server_updated_at"], T0);
  EXPECT_TRUE(pulled["checkpoint"].is_string());

  // Never the asking device's own writes.
  EXPECT_TRUE(s->pull(u, "A")["changes"].empty());
  // Nothing new since the checkpoint.
  EXPECT_TRUE(s->pull(u, "B", pulled["checkpoint"])["changes"].empty());
}

// After the first push, s1 and s2 are stored in that order; the later pushes touch s3, s1 and s2.
// A pull from the beginning and one from `cp` must both give s3, s1, s2: a row moves to the place
// of its last change instead of showing up once per change. The final loop also tries a checkpoint
// with this account's own id and a far too high position, which must not hide any rows.
TEST_P(SyncTest, aPullListsEachChangedRowOnceInTheOrderOfItsLastChange) {
  auto s = makeService();
  User u = s->signUp("order@example.org");
  s->push(u, "A", {change("stories", "s1", T0), change("stories", "s2", T0)});
  std::string cp = s->pull(u, "B")["checkpoint"];
  s->push(u, "A", {change("stories", "s3", T1)});
  s->push(u, "A", {change("stories", "s1", T2, {{"title", "again"}}, T0)});
  // The last argument is the deletion time. The deleted row still travels, as a "delete" with
  // `deleted_at` set, because the other devices could not learn of the deletion otherwise.
  s->push(u, "A", {change("stories", "s2", T3, {}, T0, T3)});

  Json all = s->pull(u, "B");
  EXPECT_EQ(ids(all), (std::vector<std::string>{"s3", "s1", "s2"}));
  EXPECT_EQ((*find(all, "s1"))["data"]["title"], "again");
  EXPECT_EQ((*find(all, "s2"))["operation"], "delete");
  EXPECT_EQ((*find(all, "s2"))["data"]["deleted_at"], T3);
  EXPECT_EQ(ids(s->pull(u, "B", cp)), (std::vector<std::string>{"s3", "s1", "s2"}));

  // A checkpoint the service cannot read means the beginning.
  for (std::string since : std::vector<std::string>{"1970-01-01T00:00:00.000Z", "garbage", "",
                                                    "c1.x.5", "c1." + u.id + ".999999"})
    EXPECT_EQ(ids(s->pull(u, "B", since)).size(), 3u) << since;
}

// Pages of three rows: a device that follows each page's checkpoint while "more" is true gets
// every row once, in order, and the last page says no more follow.
TEST_P(SyncTest, aPullComesInBoundedPagesThatEndWithTheirCheckpoint) {
  struct Case {
    int rows;
    std::vector<size_t> pages;  // rows in each page
  };
  const Case cases[] = {{0, {0}}, {3, {3}}, {4, {3, 1}}, {7, {3, 3, 1}}};
  ServiceOptions options = testOptions();
  options.pullRows = 3;
  auto s = makeService(options);
  for (const Case& c : cases) {
    User u = s->signUp("pages" + std::to_string(c.rows) + "@example.org");
    Json list = Json::array();
    std::vector<std::string> pushed;
    for (int i = 0; i < c.rows; ++i) {
      pushed.push_back("s" + std::to_string(i));
      list.push_back(change("stories", pushed.back(), T0));
    }
    if (c.rows) s->push(u, "A", list);
    std::vector<std::string> got;
    std::vector<size_t> pages;
    std::string since = "1970-01-01T00:00:00.000Z";
    for (bool more = true; more && pages.size() < 10;) {
      Json page = s->pull(u, "B", since);
      pages.push_back(page["changes"].size());
      for (const std::string& id : ids(page)) got.push_back(id);
      more = page["more"] == true;
      since = page["checkpoint"];
    }
    EXPECT_EQ(pages, c.pages) << c.rows;
    EXPECT_EQ(got, pushed) << c.rows;
    EXPECT_TRUE(s->pull(u, "B", since)["changes"].empty()) << c.rows;
  }
  // The byte bound ends a page too, though never before its first row.
  options.pullRows = 5000;
  options.pullBytes = 1;
  auto small = makeService(options);
  User u = small->signUp("bytes@example.org");
  small->push(u, "A", {change("stories", "b1", T0), change("stories", "b2", T0)});
  Json first = small->pull(u, "B");
  EXPECT_EQ(ids(first), (std::vector<std::string>{"b1"}));
  EXPECT_EQ(first["more"], true);
  Json second = small->pull(u, "B", first["checkpoint"]);
  EXPECT_EQ(ids(second), (std::vector<std::string>{"b2"}));
  EXPECT_EQ(second["more"], false);
}

struct ConflictCase {
  const char* name;
  // What device A stored first, then what device B pushes (B last saw `seen`).
  bool bInsertsToo;
  // Looked at only when `bInsertsToo` is false, since the insert is chosen first.
  bool bDeletes;
  // True means that A makes no second edit, so the T0 row B has pulled is still the latest one.
  bool bSawLatest;
  bool expectConflict;
};

// B's change is stamped T2, later than everything A stored, and yet it is refused in the first
// three cases: what counts is whether the version B built on equals the stored one, not which edit
// is newer. With A's edit at T1 stored and B building on T0, T1 differs from T0 and the push
// conflicts. In the last case T0 is still stored, so B's T2 goes in.
TEST_P(SyncTest, theConflictRuleComparesVersionsForEquality) {
  const ConflictCase cases[] = {
      {"update after a concurrent update from another device", false, false, false, true},
      {"delete against an update", false, true, false, true},
      {"insert of the same id on two devices", true, false, false, true},
      {"update on top of the version the device last saw", false, false, true, false},
  };
  auto s = makeService();
  User u = s->signUp("conflict@example.org");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one account, so each gets a row of its own (row1 to row4) and no earlier
    // case can affect its result.
    std::string id = "row" + std::to_string(++n);
    s->push(u, "A", {change("scenes", id, T0, {{"content", "base"}})});
    // Taken between A's two writes, so that A's T1 edit lies after this checkpoint.
    std::string cpB = s->pull(u, "B")["checkpoint"];
    // A edits again; B edits (or inserts, or deletes) without having seen it.
    if (!c.bSawLatest) s->push(u, "A", {change("scenes", id, T1, {{"content", "A's"}}, T0)});
    // The insert passes no last seen version, as a device that never saw the row would. The delete
    // and the update both claim T0, and the delete adds its deletion time T2.
    Json bChange = c.bInsertsToo ? change("scenes", id, T2, {{"content", "B's"}})
                   : c.bDeletes  ? change("scenes", id, T2, {{"content", "base"}}, T0, T2)
                                 : change("scenes", id, T2, {{"content", "B's"}}, T0);
    Json result = s->push(u, "B", Json::array({bChange}));
    // Read straight from storage, so the check on the stored version does not depend on what a
    // pull chooses to send.
    auto stored = s->storage->row(u.id, "scenes", id);
    ASSERT_TRUE(stored);
    if (c.expectConflict) {
      EXPECT_EQ(result["conflicts"], Json::array({id}));
      EXPECT_EQ(stored->version, T1);
      // The conflicting row reaches B's next pull whatever its checkpoint...
      std::string latest = s->pull(u, "B", cpB)["checkpoint"];
      // `latest` already lies past A's T1 edit, so an ordinary pull from there would leave the row
      // out. Pushing the refused change once more is what has to bring it back in the pull below.
      s->push(u, "B", Json::array({bChange}));
      Json next = s->pull(u, "B", latest);
      ASSERT_NE(find(next, id), nullptr);
      EXPECT_EQ((*find(next, id))["data"]["content"], "A's");
      EXPECT_EQ((*find(next, id))["updated_at"], T1);
      // ...once.
      EXPECT_EQ(find(s->pull(u, "B", next["checkpoint"]), id), nullptr);
    } else {
      EXPECT_EQ(result["conflicts"], Json::array());
      EXPECT_EQ(stored->version, T2);
    }
  }
}

// A device that sends its own row again is not in conflict with itself, even without a last seen
// version. This matters when the reply to a push is lost: the device cannot know that the row was
// stored and repeats it.
TEST_P(SyncTest, aDeviceMayPushItsOwnRowsAgain) {
  auto s = makeService();
  User u = s->signUp("repush@example.org");
  Json c = change("stories", "s1", T0, {{"title", "one"}});
  s->push(u, "A", {c});
  // Unacknowledged, so sent again as an insert; then edited with a stale server_updated_at.
  EXPECT_EQ(s->push(u, "A", {c})["conflicts"], Json::array());
  EXPECT_EQ(s->push(u, "A", {change("stories", "s1", T1, {{"title", "two"}})})["conflicts"],
            Json::array());
  // The second edit was really stored and not just accepted without complaint: the version went
  // from T0 to T1.
  EXPECT_EQ(s->storage->row(u.id, "stories", "s1")->version, T1);
  EXPECT_EQ(ids(s->pull(u, "B")), (std::vector<std::string>{"s1"}));
}

TEST_P(SyncTest, resolvingWithTheLocalRowStoresItForTheOtherDevices) {
  auto s = makeService();
  User u = s->signUp("local@example.org");
  s->push(u, "A", {change("scenes", "x", T0, {{"content", "base"}})});
  s->push(u, "A", {change("scenes", "x", T1, {{"content", "A's"}}, T0)});
  Json bRow = change("scenes", "x", T2, {{"content", "B's"}}, T0);
  ASSERT_EQ(s->push(u, "B", {bRow})["conflicts"], Json::array({"x"}));
  std::string cpA = s->pull(u, "A")["checkpoint"];
  std::string cpB = s->pull(u, "B")["checkpoint"];

  Reply r = s->post("/sync/resolve",
                    {{"device_id", "B"},
                     {"resolutions",
                      {{{"id", "x"},
                        {"table", "scenes"},
                        {"winner", "local"},
                        {"cloud_version", T1},
                        {"data", bRow["data"]}}}}},
                    u.access);
  ASSERT_TRUE(r.success()) << r.raw;
  auto stored = s->storage->row(u.id, "scenes", "x");
  EXPECT_EQ(stored->version, T2);
  Json toA = s->pull(u, "A", cpA);
  ASSERT_EQ(ids(toA), (std::vector<std::string>{"x"}));
  EXPECT_EQ(toA["changes"][0]["data"]["content"], "B's");
  EXPECT_EQ(toA["changes"][0]["data"]["sync_status"], "synced");
  EXPECT_EQ(toA["changes"][0]["data"]["server_updated_at"], T2);
  // The new version belongs to B: B does not get it back, and B's next edit on top of it is fine.
  EXPECT_TRUE(s->pull(u, "B", cpB)["changes"].empty());
  EXPECT_EQ(s->push(u, "B", {change("scenes", "x", T3, {{"content", "B2"}}, T2)})["conflicts"],
            Json::array());
}

TEST_P(SyncTest, resolvingWithTheServerRowKeepsIt) {
  auto s = makeService();
  User u = s->signUp("server@example.org");
  s->push(u, "A", {change("scenes", "x", T0, {{"content", "base"}})});
  s->push(u, "A", {change("scenes", "x", T1, {{"content", "A's"}}, T0)});
  ASSERT_EQ(s->push(u, "B", {change("scenes", "x", T2, {{"content", "B's"}}, T0)})["conflicts"],
            Json::array({"x"}));
  Reply r =
      s->post("/sync/resolve",
              {{"device_id", "B"},
               {"resolutions",
                {{{"id", "x"}, {"table", "scenes"}, {"winner", "server"}, {"cloud_version", T1}}}}},
              u.access);
  ASSERT_TRUE(r.success()) << r.raw;
  auto stored = s->storage->row(u.id, "scenes", "x");
  EXPECT_EQ(stored->version, T1);
  EXPECT_NE(stored->data.find("A's"), std::string::npos);
  // B applied the cloud row (server_updated_at T1) and edits on top of it without conflict.
  EXPECT_EQ(s->push(u, "B", {change("scenes", "x", T3, {{"content", "B2"}}, T1)})["conflicts"],
            Json::array());
}

TEST_P(SyncTest, accountsNeverSeeEachOthersRows) {
  auto s = makeService();
  User ann = s->signUp("ann@example.org");
  User bob = s->signUp("bob@example.org");
  s->push(ann, "A", {change("stories", "shared-id", T0, {{"title", "Ann's"}})});
  std::string annCp = s->pull(ann, "X")["checkpoint"];
  // Bob may use the same ids and device ids without touching Ann's rows.
  EXPECT_EQ(
      s->push(bob, "A", {change("stories", "shared-id", T1, {{"title", "Bob's"}})})["conflicts"],
      Json::array());
  Json bobs = s->pull(bob, "X", annCp);  // another account's checkpoint: from the beginning
  ASSERT_EQ(ids(bobs), (std::vector<std::string>{"shared-id"}));
  EXPECT_EQ(bobs["changes"][0]["data"]["title"], "Bob's");
  Json anns = s->pull(ann, "X");
  ASSERT_EQ(ids(anns), (std::vector<std::string>{"shared-id"}));
  EXPECT_EQ(anns["changes"][0]["data"]["title"], "Ann's");
  EXPECT_EQ(s->storage->row(ann.id, "stories", "shared-id")->version, T0);
  // A resolve by Bob cannot reach Ann's row.
  s->post("/sync/resolve",
          {{"device_id", "A"},
           {"resolutions",
            {{{"id", "shared-id"},
              {"table", "stories"},
              {"winner", "local"},
              {"cloud_version", T1},
              {"data", {{"title", "Bob hacks"}, {"updated_at", T2}}}}}}},
          bob.access);
  EXPECT_EQ(s->storage->row(ann.id, "stories", "shared-id")->version, T0);
}

TEST_P(SyncTest, aFiveMegabytePictureTravelsWhole) {
  auto s = makeService();
  User u = s->signUp("pic@example.org");
  std::string picture = "data:image/png;base64,";
  // Adds one character at a time, going round the 28 in the literal, until the string is exactly
  // 5,000,000 bytes long, prefix included.
  for (size_t i = 0; picture.size() < 5 * 1000 * 1000; ++i)
    picture += "ABCDEFGHabcdefgh0123456789+/"[i % 28];
  s->push(u, "A", {change("characters", "c1", T0, {{"name", "Ada"}, {"image", picture}})});
  Json pulled = s->pull(u, "B");
  ASSERT_EQ(ids(pulled), (std::vector<std::string>{"c1"}));
  EXPECT_EQ(pulled["changes"][0]["data"]["image"], picture);
}

// The refresh token was issued before the restart, so logins as well as rows must outlive the
// running service.
TEST_P(SyncTest, restartingTheServiceKeepsEverything) {
  auto s = makeService();
  User u = s->signUp("restart@example.org");
  s->push(u, "A", {change("stories", "s1", T0)});
  s->restart();
  EXPECT_EQ(ids(s->pull(u, "B")), (std::vector<std::string>{"s1"}));
  EXPECT_TRUE(s->post("/auth/refresh", {{"refresh_token", u.refresh}}).success());
}

TEST_P(SyncTest, concurrentPushesNeverSlipPastAPullersCheckpoint) {
  // Two instances on one database, several devices pushing at once, one device pulling all the
  // while: every row must arrive even though the pushes commit in any order.
  std::string db = freshDb();
  // Two instances share no memory, so the order of changes has to be kept right by the database
  // and not by a lock inside one service.
  Service one(db), two(db);
  User u = one.signUp("busy@example.org");
  const int writers = 4, pushes = 15, perPush = 5;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  // `w` is captured by value because the loop goes on changing it while the threads run;
  // everything else outlives the joins below and is captured by reference. Odd writers push
  // through `two`, even ones through `one`.
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      for (int p = 0; p < pushes; ++p) {
        Json batch = Json::array();
        // Ids such as w1p0r4 are unique across all writers, so the size of `seen` is the number of
        // different rows that arrived.
        for (int r = 0; r < perPush; ++r)
          batch.push_back(change(
              "scenes", "w" + std::to_string(w) + "p" + std::to_string(p) + "r" + std::to_string(r),
              T0));
        (w % 2 ? two : one).push(u, "writer" + std::to_string(w), batch);
      }
    });
  std::set<std::string> seen;
  std::string cp = "1970-01-01T00:00:00.000Z";
  std::thread reader([&] {
    while (true) {
      // Read before the pull, not after it. When it is true all writers have finished, so the pull
      // that follows sees every row; reading it afterwards could end the loop with rows committed
      // since that pull still missing.
      bool last = done.load();
      Json p = one.pull(u, "reader", cp);
      // Without this return, turning the missing checkpoint into a string would throw, and an
      // exception leaving a thread ends the whole test program.
      if (p.is_null()) return;
      for (const auto& c : p["changes"]) seen.insert(c["id"].get<std::string>());
      // Moving on each time is the point of the test: a row that became visible behind `cp` would
      // never be sent again, and the final count would fall short.
      cp = p["checkpoint"];
      if (last) return;
    }
  });
  // `done` may be set only after all writers are joined, and `seen` is read only after the reader
  // is joined, which is why the set needs no lock.
  for (auto& t : threads) t.join();
  done = true;
  reader.join();
  // 4 writers times 15 pushes times 5 rows makes 300.
  EXPECT_EQ(seen.size(), size_t(writers * pushes * perPush));
}

// Runs each TEST_P above once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, SyncTest, ::testing::Values("sqlite", "postgres"));

// A device of an older version knows fewer columns; what it leaves out must survive its push.
TEST_P(SyncTest, aStoredKeyThatAPushLeavesOutKeepsItsValueAndReachesThePusherToo) {
  auto s = makeService();
  User u = s->signUp("older@example.org");
  s->push(u, "new", {change("stories", "s1", T0, {{"title", "One"}, {"language", "de"}})});
  std::string oldSaw = s->pull(u, "old")["checkpoint"];
  std::string newSaw = s->pull(u, "new")["checkpoint"];

  // The older device edits the title; it has never heard of a language.
  EXPECT_EQ(s->push(u, "old", {change("stories", "s1", T1, {{"title", "Two"}}, T0)})["conflicts"],
            Json::array());
  Json data = Json::parse(s->storage->row(u.id, "stories", "s1")->data);
  EXPECT_EQ(data["title"], "Two");
  EXPECT_EQ(data["language"], "de");
  Json pulledNew = s->pull(u, "new", newSaw);
  const Json* atNew = find(pulledNew, "s1");
  ASSERT_NE(atNew, nullptr);
  EXPECT_EQ((*atNew)["data"]["language"], "de");
  // The completed row goes back to the older device, which sent only part of it, so a later
  // version of it (a full pull after its update) has the language...
  Json pulledOld = s->pull(u, "old", oldSaw);
  const Json* atOld = find(pulledOld, "s1");
  ASSERT_NE(atOld, nullptr);
  EXPECT_EQ((*atOld)["data"]["language"], "de");
  EXPECT_EQ((*atOld)["updated_at"], T1);
  Json fullOld = s->pull(u, "old");
  EXPECT_NE(find(fullOld, "s1"), nullptr);

  // ...while a row it sends whole is again its own and stays out of its pulls.
  s->push(u, "old", {change("stories", "s1", T2, {{"title", "Three"}, {"language", ""}}, T1)});
  EXPECT_EQ(Json::parse(s->storage->row(u.id, "stories", "s1")->data)["language"], "");
  Json laterOld = s->pull(u, "old");
  EXPECT_EQ(find(laterOld, "s1"), nullptr);

  // A null is a value, not a missing key.
  s->push(u, "new", {change("stories", "s1", T3, {{"title", "Four"}, {"language", nullptr}}, T2)});
  EXPECT_TRUE(Json::parse(s->storage->row(u.id, "stories", "s1")->data)["language"].is_null());
}

TEST_P(SyncTest, keepingTheOlderDevicesVersionOfAConflictKeepsTheKeysItLacks) {
  auto s = makeService();
  User u = s->signUp("resolve@example.org");
  s->push(u, "new", {change("stories", "s1", T0, {{"title", "One"}, {"language", "fr-CA"}})});
  s->pull(u, "old");
  s->push(u, "new", {change("stories", "s1", T1, {{"title", "New's"}, {"language", "fr-CA"}}, T0)});
  Json mine = change("stories", "s1", T2, {{"title", "Old's"}}, T0);
  ASSERT_EQ(s->push(u, "old", mine)["conflicts"], Json::array({"s1"}));
  Reply r = s->post("/sync/resolve",
                    {{"device_id", "old"},
                     {"resolutions", Json::array({{{"id", "s1"},
                                                   {"table", "stories"},
                                                   {"winner", "local"},
                                                   {"cloud_version", T1},
                                                   {"data", mine["data"]}}})}},
                    u.access);
  ASSERT_TRUE(r.success()) << r.raw;
  Json data = Json::parse(s->storage->row(u.id, "stories", "s1")->data);
  EXPECT_EQ(data["title"], "Old's");
  EXPECT_EQ(data["language"], "fr-CA");
}

TEST_P(SyncTest, everyReplyAnnouncesTheOldestVersionThatMayPush) {
  ServiceOptions options = testOptions();
  options.minClientVersion = "0.3.0";
  auto s = makeService(options);
  User u = s->signUp("least@example.org");
  Reply login = s->post("/auth/login", {{"email", u.email}, {"password", "correct horse battery"}});
  Reply pull = s->get("/sync/pull?device_id=A&since=x", u.access);
  Reply refused = s->get("/auth/me");
  for (const Reply* r : {&login, &pull, &refused}) {
    ASSERT_TRUE(r->headers.count("x-velnor-min-client-version")) << r->raw.substr(0, 200);
    EXPECT_EQ(r->headers.at("x-velnor-min-client-version"), "0.3.0");
  }
  EXPECT_TRUE(pull.success());
  EXPECT_EQ(refused.status, 401);
  // A push from an older version, or from one that does not say, is refused and stores nothing.
  auto pushAs = [&](const Json& version) {
    Json body = {{"device_id", "A"}, {"changes", Json::array({change("stories", "s1", T0)})}};
    if (!version.is_null()) body["client_version"] = version;
    return s->post("/sync/push", body, u.access);
  };
  for (const Json& old : {Json("0.2.3"), Json(nullptr), Json("not a version")}) {
    Reply r = pushAs(old);
    EXPECT_EQ(r.status, 426) << old;
    EXPECT_EQ(r.error(), "Update Velnor to keep syncing");
    EXPECT_EQ(r.headers.count("x-velnor-min-client-version"), 1u);
  }
  EXPECT_FALSE(s->storage->row(u.id, "stories", "s1"));
  EXPECT_TRUE(pushAs("0.3.0").success());
  EXPECT_TRUE(pushAs("1.0.0").success());
  // So is a resolve from an older version, though it names its device and cloud version.
  auto resolveAs = [&](const std::string& version) {
    return s->post("/sync/resolve",
                   {{"device_id", "B"},
                    {"client_version", version},
                    {"resolutions", Json::array({{{"id", "s1"},
                                                  {"table", "stories"},
                                                  {"winner", "server"},
                                                  {"cloud_version", T0}}})}},
                   u.access);
  };
  Reply older = resolveAs("0.2.3");
  EXPECT_EQ(older.status, 426);
  EXPECT_EQ(older.error(), "Update Velnor to resolve this conflict");
  EXPECT_TRUE(resolveAs("0.3.0").success()) << resolveAs("0.3.0").raw;
  // Without the option nothing is announced.
  auto plain = makeService();
  EXPECT_EQ(plain->get("/auth/me").headers.count("x-velnor-min-client-version"), 0u);
}

}  // namespace
}  // namespace velnor::server::testing
