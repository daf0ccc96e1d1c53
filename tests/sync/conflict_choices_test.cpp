// What the conflict dialog is given and what its "Keep both" writes: each conflict named by its
// kind, title, chapter and story; the other device's scene added after this one's, on both
// devices, with the scenes after it moved by updates that sync.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/manuscript_repository.h"
#include "tests/sync/fake_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

struct KeepBoth : ::testing::Test {
  FakeSyncService service;
  Device a{service.transport};
  Device b{service.transport};

  // The chapter's live scenes in order, as "title|content|position|sync_status" lines.
  std::vector<std::string> chapterScenes(Device& d, const std::string& chapterId) {
    std::vector<std::string> out;
    auto q = d.store.database().query(
        "SELECT title, content, position, sync_status FROM scenes"
        " WHERE chapter_id = ?1 AND deleted_at IS NULL ORDER BY position");
    q.bind(1, chapterId);
    while (q.step())
      out.push_back(q.getText(0) + "|" + q.getText(1) + "|" + q.getText(2) + "|" + q.getText(3));
    return out;
  }
};

TEST(ConflictNames, EachTableHasTheWritersName) {
  const std::pair<const char*, const char*> cases[] = {
      {"stories", "story"},         {"parts", "part"},           {"chapters", "chapter"},
      {"scenes", "scene"},          {"characters", "character"}, {"locations", "location"},
      {"world_notes", "world note"}};
  for (const auto& [table, kind] : cases) EXPECT_EQ(recordKind(table), kind) << table;
}

TEST(ConflictNames, AConflictCarriesItsTitleChapterAndStory) {
  FakeSyncService service;
  Device d{service.transport};
  auto story = d.store.library().createStory("Harbour");
  auto chapter = d.store.library().createChapter(story.id, std::nullopt, "One");
  struct Case {
    const char* table;
    Json local, cloud;
    Json expected;  // kind, title, chapterTitle, storyTitle (null: left out)
  } cases[] = {
      {"scenes",
       {{"title", "Dock"}, {"chapter_id", chapter.id}, {"story_id", story.id}},
       {{"title", "Dock, renamed"}},
       {"scene", "Dock", "One", "Harbour"}},
      {"chapters",
       {{"title", "One"}, {"story_id", story.id}},
       {},
       {"chapter", "One", nullptr, "Harbour"}},
      {"characters",
       {{"name", "Mara"}, {"story_id", story.id}},
       {},
       {"character", "Mara", nullptr, "Harbour"}},
      // Named by the cloud's row when this device's has no title; a story has no parent.
      {"stories", {{"title", ""}}, {{"title", "Harbour"}}, {"story", "Harbour", nullptr, nullptr}},
      // A parent this device does not hold is left out rather than guessed.
      {"world_notes",
       {{"title", "Tides"}, {"story_id", "gone"}},
       {},
       {"world note", "Tides", nullptr, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    d.store.sync().setConflicts(Json::array({{{"table", c.table},
                                              {"id", "x"},
                                              {"localVersion", c.local},
                                              {"serverVersion", c.cloud}}}));
    const Json& got = d.store.sync().conflicts().at(0);
    EXPECT_EQ(got["kind"], c.expected[0]);
    EXPECT_EQ(got["title"], c.expected[1]);
    EXPECT_EQ(got.value("chapterTitle", Json()), c.expected[2]);
    EXPECT_EQ(got.value("storyTitle", Json()), c.expected[3]);
    EXPECT_EQ(got["localVersion"], c.local);  // the versions travel as found
  }
  // The page hears the named list.
  EXPECT_EQ(d.sink.last()["set"]["conflicts"][0]["kind"], "world note");
}

TEST_F(KeepBoth, TheOtherVersionFollowsThisOneOnBothDevicesAndOnlyCollidingScenesMove) {
  auto& lib = a.store.library();
  auto story = lib.createStory("Harbour");
  auto chapter = lib.createChapter(story.id, std::nullopt, "One");
  auto dock = lib.createScene(chapter.id, story.id, "Dock");
  auto pier = lib.createScene(chapter.id, story.id, "Pier");
  auto quay = lib.createScene(chapter.id, story.id, "Quay");
  lib.updateScene(quay.id, Json{{"position", 5}});  // a gap: the new scene fits before it
  a.signIn();
  b.signIn();
  a.tick(5000);
  a.store.library().updateScene(dock.id, Json{{"content", "<p>from a</p>"}, {"word_count", 2}});
  b.tick(7000);
  b.store.library().updateScene(dock.id,
                                Json{{"content", "<p>from b here</p>"}, {"word_count", 3}});
  ASSERT_EQ(a.cycle().status, "success");
  ASSERT_EQ(b.cycle().status, "conflict");
  const Json named = b.store.sync().conflicts().at(0);
  EXPECT_EQ(named["title"], "Dock");
  EXPECT_EQ(named["chapterTitle"], "One");
  EXPECT_EQ(named["storyTitle"], "Harbour");

  std::optional<std::string> added = b.controller->keepBoth(dock.id);
  ASSERT_TRUE(added);
  EXPECT_TRUE(b.store.sync().conflicts().empty());
  EXPECT_EQ(chapterScenes(b, chapter.id),
            (std::vector<std::string>{"Dock|<p>from b here</p>|0|synced",
                                      "Dock (other device)|<p>from a</p>|1|pending_push",
                                      "Pier||2|pending_push", "Quay||5|synced"}));
  EXPECT_EQ(b.scalar("SELECT word_count FROM chapters WHERE id = ?1", {chapter.id}), "5");
  ASSERT_NE(b.store.library().findScene(*added), nullptr);  // the page's library follows

  EXPECT_EQ(b.cycle().status, "success");
  EXPECT_EQ(a.cycle().status, "success");
  for (Device* d : {&a, &b}) {
    std::vector<std::string> titles;
    for (const auto& line : chapterScenes(*d, chapter.id))
      titles.push_back(line.substr(0, line.find('|', line.find('|') + 1)));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Dock|<p>from b here</p>",
                                        "Dock (other device)|<p>from a</p>", "Pier|", "Quay|"}));
  }
  EXPECT_EQ(a.scalar("SELECT word_count FROM chapters WHERE id = ?1", {chapter.id}), "5");
}

TEST_F(KeepBoth, OnlyASceneKeepsBothAndARefusalLeavesTheConflictOpen) {
  b.store.sync().setConflicts(Json::array({{{"table", "chapters"},
                                            {"id", "c1"},
                                            {"localVersion", {{"title", "One"}}},
                                            {"serverVersion", {{"title", "Uno"}}}}}));
  EXPECT_THROW(b.controller->keepBoth("c1"), Error);
  EXPECT_THROW(b.controller->keepBoth("not-open"), Error);
  EXPECT_EQ(b.store.sync().conflicts().size(), 1u);
}

}  // namespace
}  // namespace velnor::testing
