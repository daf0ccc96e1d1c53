// The library after a pull: memory and the page's copy as a full reload would leave them, while
// only the pulled rows are read and only what differs is sent, the scenes in slices.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/store/library_store.h"
#include "tests/store/store_fixture.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// Every collection by id, as the page's mirror holds it (its order aside).
using Copy = std::map<std::string, std::map<std::string, Json>>;

void applyEvent(Copy& copy, const Json& p) {
  const Json reset = p.value("reset", Json::array());
  const Json upsert = p.value("upsert", Json::object());
  const Json remove = p.value("remove", Json::object());
  for (const auto& name : reset) copy[name.get<std::string>()].clear();
  for (const auto& [name, rows] : upsert.items())
    for (const auto& r : rows) copy[name][r["id"].get<std::string>()] = r;
  for (const auto& [name, ids] : remove.items())
    for (const auto& id : ids) copy[name].erase(id.get<std::string>());
}

// An empty collection and a missing one read the same.
Copy withoutEmpty(Copy copy) {
  std::erase_if(copy, [](const auto& c) { return c.second.empty(); });
  return copy;
}

Copy byId(const Json& snapshot) {
  Copy copy;
  applyEvent(copy, snapshot);
  return withoutEmpty(copy);
}

// The page's copy from `page` on, after the events `sink` recorded since `from`.
Copy pageAfter(Copy page, const RecordingSink& sink, size_t from) {
  for (size_t i = from; i < sink.events.size(); ++i) applyEvent(page, sink.events[i].second);
  return page;
}

// Memory and the page's copy against a full reload; the stories also in their order.
void expectAsFullReload(LibraryStore& lib, const Copy& page) {
  Json memory = lib.snapshot();
  lib.loadStories();
  Json full = lib.snapshot();
  EXPECT_EQ(byId(memory), byId(full));
  EXPECT_EQ(withoutEmpty(page), byId(full));
  EXPECT_EQ(memory["upsert"]["stories"], full["upsert"]["stories"]);
}

// Statements separated by ";" (none of these holds one in a value).
void runScript(Database& db, const std::string& script) {
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find(';', at);
    if (end == std::string::npos) end = script.size();
    if (end > at) db.execute(script.substr(at, end - at));
    at = end + 1;
  }
}

struct LibraryReload : StoreTest {
  LibraryStore& lib = ctx.library();
  std::string storyId, chapterId;

  // Story "Harbour" with chapter "One" of `count` scenes, loaded; returns the scenes' ids.
  std::vector<std::string> harbour(int count) {
    storyId = lib.createStory("Harbour").id;
    chapterId = lib.createChapter(storyId, std::nullopt, "One").id;
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back(lib.createScene(chapterId, storyId, "S").id);
    lib.loadStories();
    return ids;
  }
};

TEST_F(LibraryReload, SendsOnlyWhatDiffersInSlices) {
  std::vector<std::string> ids = harbour(6);
  lib.setActiveStory(storyId);  // so the scenes' text goes to the page and fills the slices
  Copy page = byId(lib.snapshot());

  // Rows read again but unchanged: nothing sent.
  size_t mark = sink.events.size();
  lib.reloadRows({{storyId}, {}, {chapterId}, ids});
  EXPECT_EQ(sink.events.size(), mark);

  // As a pull writes: one scene changed, one deleted, four new ones, the chapter renamed.
  auto& db = ctx.database();
  db.execute("UPDATE scenes SET content = ?2 WHERE id = ?1", {ids[0], std::string(300, 'x')});
  db.execute("UPDATE scenes SET deleted_at = '2024' WHERE id = ?1", {ids[1]});
  db.execute("UPDATE chapters SET title = 'First' WHERE id = ?1", {chapterId});
  LibraryStore::RowIds pulled{{}, {}, {chapterId}, {ids[0], ids[1]}};
  for (int i = 0; i < 4; ++i) {
    pulled.scenes.push_back("pulled-" + std::to_string(i));
    db.execute(
        "INSERT INTO scenes (id, chapter_id, story_id, content, position, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, '2024', '2024')",
        {pulled.scenes.back(), chapterId, storyId, std::string(300, 'p'), int64_t(10 + i)});
  }

  mark = sink.events.size();
  lib.reloadRows(pulled, 600);  // about two scenes of this size per event
  std::set<std::string> upserted, removed;
  for (size_t i = mark; i < sink.events.size(); ++i) {
    const Json& p = sink.events[i].second;
    EXPECT_FALSE(p.contains("reset"));
    const Json sent = p.value("upsert", Json::object()).value("scenes", Json::array());
    const Json gone = p.value("remove", Json::object()).value("scenes", Json::array());
    for (const auto& s : sent) upserted.insert(s["id"].get<std::string>());
    for (const auto& id : gone) removed.insert(id.get<std::string>());
  }
  EXPECT_EQ(upserted,
            (std::set<std::string>{ids[0], "pulled-0", "pulled-1", "pulled-2", "pulled-3"}));
  EXPECT_EQ(removed, std::set<std::string>{ids[1]});
  EXPECT_GE(sink.events.size() - mark, 3u) << "scenes go in slices";
  const Json& first = sink.events[mark].second;
  ASSERT_EQ(first["upsert"]["chapters"].size(), 1u);
  EXPECT_EQ(first["upsert"]["chapters"][0]["title"], "First");
  EXPECT_FALSE(first["upsert"].contains("stories"));

  expectAsFullReload(lib, pageAfter(page, sink, mark));
}

// Held rows go out as memory holds them when published: a writer's edit made after a held
// batch is what the page ends with, and so is a scene the writer deleted in between.
TEST_F(LibraryReload, HeldRowsGoOutAsMemoryThenHoldsThem) {
  std::vector<std::string> ids = harbour(3);
  Copy page = byId(lib.snapshot());
  auto& db = ctx.database();
  for (const auto& id : ids) db.execute("UPDATE scenes SET title = 'Pulled' WHERE id = ?1", {id});

  size_t mark = sink.events.size();
  lib.holdReloadedRows(true);
  lib.reloadRows({{}, {}, {}, ids});
  EXPECT_EQ(sink.events.size(), mark);
  EXPECT_EQ(lib.findScene(ids[0])->title, "Pulled");  // memory follows at once
  lib.updateScene(ids[0], Json{{"title", "Typed after"}});
  lib.deleteScene(ids[1]);
  lib.holdReloadedRows(false);
  EXPECT_EQ(lib.publishHeldRows(1), 2u);
  EXPECT_EQ(lib.publishHeldRows(10), 0u);
  EXPECT_EQ(lib.publishHeldRows(10), 0u);

  Copy after = pageAfter(page, sink, mark);
  EXPECT_EQ(after["scenes"][ids[0]]["title"], "Typed after");
  EXPECT_EQ(after["scenes"].count(ids[1]), 0u);
  EXPECT_EQ(after["scenes"][ids[2]]["title"], "Pulled");
  expectAsFullReload(lib, after);
}

// Pulls that move, delete, revive and bring rows, and those whose parent comes or goes with them.
// Library: story A (open) with part P, chapters one (a0, a1, a2) and two (b0); story B with chapter
// three (c0, c1). Each case writes as a pull does, then reloads the rows it names, call by call.
struct PullCase {
  const char* name;
  const char* before;  // written and loaded before the pull
  const char* pull;
  std::vector<LibraryStore::RowIds> calls;
};

TEST_F(LibraryReload, EndsAsAFullReloadWouldWhateverThePullChanged) {
  const std::vector<PullCase> cases = {
      {"a scene moved to another chapter, one deleted",
       "",
       "UPDATE scenes SET chapter_id = 'two', position = 5 WHERE id = 'a0';"
       "UPDATE scenes SET deleted_at = '2024' WHERE id = 'a1';",
       {{{}, {}, {}, {"a0", "a1"}}}},
      {"a scene moved to the other story",
       "",
       "UPDATE scenes SET chapter_id = 'three', story_id = 'B' WHERE id = 'a2';",
       {{{}, {}, {}, {"a2"}}}},
      {"a chapter deleted takes its scenes",
       "",
       "UPDATE chapters SET deleted_at = '2024' WHERE id = 'one';",
       {{{}, {}, {"one"}, {}}}},
      {"a chapter moved to the other story",
       "",
       "UPDATE chapters SET story_id = 'B' WHERE id = 'two';",
       {{{}, {}, {"two"}, {}}}},
      {"a story deleted takes its structure",
       "",
       "UPDATE stories SET deleted_at = '2024' WHERE id = 'A';",
       {{{"A"}, {}, {}, {}}}},
      {"a story renamed and touched last moves to the top",
       "",
       "UPDATE stories SET title = 'Later', updated_at = '2030-01-01T00:00:00.000Z' WHERE id = "
       "'B';",
       {{{"B"}, {}, {}, {}}}},
      {"a deleted chapter comes back with its scenes",
       "UPDATE chapters SET deleted_at = '2024' WHERE id = 'three';",
       "UPDATE chapters SET deleted_at = NULL WHERE id = 'three';",
       {{{}, {}, {"three"}, {}}}},
      {"a deleted story comes back with its structure",
       "UPDATE stories SET deleted_at = '2024' WHERE id = 'B';",
       "UPDATE stories SET deleted_at = NULL WHERE id = 'B';",
       {{{"B"}, {}, {}, {}}}},
      {"a part renamed, another deleted",
       "",
       "UPDATE parts SET title = 'Renamed' WHERE id = 'P';"
       "INSERT INTO parts (id, story_id, title, position, created_at, updated_at, deleted_at)"
       " VALUES ('Q', 'A', 'Gone', 1, '2024', '2024', '2024');",
       {{{}, {"P", "Q"}, {}, {}}}},
      {"a new story whose scenes come before their chapter",
       "",
       "INSERT INTO stories (id, title, tags, created_at, updated_at) VALUES ('N', 'New', '[]', "
       "'2024', '2024');"
       "INSERT INTO chapters (id, story_id, title, position, created_at, updated_at)"
       " VALUES ('n', 'N', 'Arrived', 0, '2024', '2024');"
       "INSERT INTO scenes (id, chapter_id, story_id, title, content, position, created_at, "
       "updated_at)"
       " VALUES ('n0', 'n', 'N', 'N0', '<p>x</p>', 0, '2024', '2024'),"
       " ('n1', 'n', 'N', 'N1', '<p>y</p>', 1, '2024', '2024');",
       {{{}, {}, {}, {"n0", "n1"}}, {{"N"}, {}, {"n"}, {}}}},
  };
  // Each case also with the reloaded rows held and then published a few at a time, as a cycle
  // does: nothing reaches the page until then, and the page ends the same.
  for (size_t run = 0; run < 2 * cases.size(); ++run) {
    const PullCase& c = cases[run % cases.size()];
    const bool hold = run >= cases.size();
    SCOPED_TRACE(std::string(c.name) + (hold ? ", held" : ""));
    TempDir caseDir;
    RecordingSink caseSink;
    StoreContext store{caseDir.path() / "data", clock, SecureRandom::instance(), caseSink};
    auto& db = store.database();
    runScript(db,
              "INSERT INTO stories (id, title, tags, created_at, updated_at) VALUES"
              " ('A', 'Harbour', '[]', '2024', '2024-02-01T00:00:00.000Z'),"
              " ('B', 'Lighthouse', '[]', '2024', '2024-01-01T00:00:00.000Z');"
              "INSERT INTO parts (id, story_id, title, position, created_at, updated_at)"
              " VALUES ('P', 'A', 'Part', 0, '2024', '2024');"
              "INSERT INTO chapters (id, story_id, part_id, title, position, created_at, "
              "updated_at) VALUES"
              " ('one', 'A', 'P', 'One', 0, '2024', '2024'), ('two', 'A', NULL, 'Two', 1, '2024', "
              "'2024'),"
              " ('three', 'B', NULL, 'Three', 0, '2024', '2024');"
              "INSERT INTO scenes (id, chapter_id, story_id, title, content, position, word_count, "
              "created_at,"
              " updated_at) VALUES ('a0', 'one', 'A', 'a0', '<p>a0</p>', 0, 1, '2024', '2024'),"
              " ('a1', 'one', 'A', 'a1', '<p>a1</p>', 1, 1, '2024', '2024'),"
              " ('a2', 'one', 'A', 'a2', '<p>a2</p>', 2, 1, '2024', '2024'),"
              " ('b0', 'two', 'A', 'b0', '<p>b0</p>', 0, 1, '2024', '2024'),"
              " ('c0', 'three', 'B', 'c0', '<p>c0</p>', 0, 1, '2024', '2024'),"
              " ('c1', 'three', 'B', 'c1', '<p>c1</p>', 1, 1, '2024', '2024');");
    runScript(db, c.before);
    LibraryStore& library = store.library();
    library.loadStories();
    library.setActiveStory("A");
    Copy page = byId(library.snapshot());
    size_t mark = caseSink.events.size();

    runScript(db, c.pull);
    library.holdReloadedRows(hold);
    for (const auto& call : c.calls) library.reloadRows(call);
    if (hold) {
      EXPECT_EQ(caseSink.events.size(), mark);
      library.holdReloadedRows(false);
      while (library.publishHeldRows(2) > 0) {
      }
    }

    expectAsFullReload(library, pageAfter(page, caseSink, mark));
  }
}

// Whole cycles: a pull larger than one batch of the library's reading, then a move, a delete and
// a chapter deleted with its scenes, leave the receiving library as a full reload would, with
// the chapters' totals the pull recounted.
TEST(LibraryAfterACycle, MatchesAFullReloadAcrossBatches) {
  FakeSyncService service;
  Device a{service.transport};
  Device b{service.transport};
  b.ctx.libraryBatchRows = 300;
  auto& lib = a.store.library();
  auto story = lib.createStory("Harbour");
  auto one = lib.createChapter(story.id, std::nullopt, "One");
  auto two = lib.createChapter(story.id, std::nullopt, "Two");
  std::vector<std::string> ids;
  for (int i = 0; i < 700; ++i) {
    ids.push_back(lib.createScene(i % 2 ? one.id : two.id, story.id, "S").id);
    // The text a pulled count is taken from, and its count.
    lib.updateScene(ids.back(), Json{{"content", "<p>two words</p>"}});
    lib.updateSceneWordCount(ids.back(), 2);
  }
  a.signIn();
  b.signIn();
  EXPECT_EQ(b.store.library().findChapter(one.id)->word_count, 700);
  expectAsFullReload(b.store.library(), pageAfter({}, b.sink, 0));

  a.tick();
  lib.updateScene(ids[0], Json{{"chapter_id", one.id}});
  lib.deleteScene(ids[1]);
  lib.deleteChapter(two.id);
  a.cycle();
  size_t mark = b.sink.events.size();
  Copy page = byId(b.store.library().snapshot());
  EXPECT_EQ(b.cycle().status, "success");
  EXPECT_EQ(b.store.library().findChapter(two.id), nullptr);
  EXPECT_EQ(b.store.library().findChapter(one.id)->word_count,
            700);  // 349 of its own and the moved one
  expectAsFullReload(b.store.library(), pageAfter(page, b.sink, mark));
}

}  // namespace
}  // namespace velnor::testing
