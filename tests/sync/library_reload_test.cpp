// The library after a pull: memory as a full reload would leave it, while the page receives only
// what differs, the scenes in slices.
#include <gtest/gtest.h>

#include <set>

#include "core/store/library_store.h"
#include "tests/store/store_fixture.h"

namespace velnor::testing {
namespace {

struct LibraryReload : StoreTest {
  // Every scene id upserted and removed by the events recorded since `from`.
  std::pair<std::set<std::string>, std::set<std::string>> scenesSent(size_t from) {
    std::set<std::string> upserted, removed;
    for (size_t i = from; i < sink.events.size(); ++i) {
      const Json& p = sink.events[i].second;
      if (p.contains("upsert") && p["upsert"].contains("scenes"))
        for (const auto& s : p["upsert"]["scenes"]) upserted.insert(s["id"].get<std::string>());
      if (p.contains("remove") && p["remove"].contains("scenes"))
        for (const auto& id : p["remove"]["scenes"]) removed.insert(id.get<std::string>());
    }
    return {upserted, removed};
  }
};

TEST_F(LibraryReload, SendsOnlyWhatDiffersAndEndsAsAFullReload) {
  auto& lib = ctx.library();
  auto story = lib.createStory("Harbour");
  auto one = lib.createChapter(story.id, std::nullopt, "One");
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(lib.createScene(one.id, story.id, "S").id);
  lib.loadStories();
  lib.setActiveStory(story.id);  // so the scenes' text goes to the page and fills the slices

  // Nothing written behind the store's back: nothing sent.
  size_t mark = sink.events.size();
  lib.reloadChanged();
  EXPECT_EQ(sink.events.size(), mark);

  // As a pull writes: one scene changed, one deleted, four new ones, a chapter renamed.
  auto& db = ctx.database();
  db.execute("UPDATE scenes SET content = ?2 WHERE id = ?1", {ids[0], std::string(300, 'x')});
  db.execute("UPDATE scenes SET deleted_at = '2024' WHERE id = ?1", {ids[1]});
  db.execute("UPDATE chapters SET title = 'First' WHERE id = ?1", {one.id});
  for (int i = 0; i < 4; ++i)
    db.execute("INSERT INTO scenes (id, chapter_id, story_id, content, position, created_at, updated_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, '2024', '2024')",
               {"pulled-" + std::to_string(i), one.id, story.id, std::string(300, 'p'), int64_t(10 + i)});

  mark = sink.events.size();
  lib.reloadChanged(600);  // about two scenes of this size per event
  auto [upserted, removed] = scenesSent(mark);
  EXPECT_EQ(upserted, (std::set<std::string>{ids[0], "pulled-0", "pulled-1", "pulled-2", "pulled-3"}));
  EXPECT_EQ(removed, std::set<std::string>{ids[1]});
  EXPECT_GE(sink.events.size() - mark, 3u) << "scenes go in slices";
  const Json& first = sink.events[mark].second;
  EXPECT_FALSE(first.contains("reset")) << "rows kept their order";
  EXPECT_EQ(first["upsert"]["chapters"], Json::array({first["upsert"]["chapters"][0]}));
  EXPECT_EQ(first["upsert"]["chapters"][0]["title"], "First");
  EXPECT_FALSE(first["upsert"].contains("stories"));

  Json reloaded = lib.snapshot();
  lib.loadStories();
  EXPECT_EQ(reloaded, lib.snapshot());
}

}  // namespace
}  // namespace velnor::testing
