#include "core/store/library_page_view.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/story_figures.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// The page's copy, applied as the page's mirror applies an event: resets, upserts by id,
// removals, fields.
struct PageCopy {
  std::map<std::string, std::map<std::string, Json>> lists;
  Json fields = Json::object();

  void apply(const Json& e) {
    const Json resets = e.value("reset", Json::array());
    const Json upserts = e.value("upsert", Json::object());
    const Json removals = e.value("remove", Json::object());
    const Json sets = e.value("set", Json::object());
    for (const auto& c : resets) lists[c.get<std::string>()].clear();
    for (const auto& [c, records] : upserts.items())
      for (const auto& r : records) lists[c][r["id"].get<std::string>()] = r;
    for (const auto& [c, ids] : removals.items())
      for (const auto& id : ids) lists[c].erase(id.get<std::string>());
    for (const auto& [k, v] : sets.items()) fields[k] = v;
  }
  std::set<std::string> ids(const std::string& c) {
    std::set<std::string> out;
    for (const auto& [id, r] : lists[c]) out.insert(id);
    return out;
  }
  int64_t words(const std::string& storyId) { return lists["figures"].at(storyId)["words"]; }
};

class LibraryPageViewTest : public testing::StoreTest {
 protected:
  testing::RecordingSink pageSink;
  LibraryPageView view{pageSink};
  LibraryStore lib{ctx.manuscript(), ctx.database(), view};
  PageCopy page;

  LibraryPageViewTest() { view.attach(lib); }

  struct Built {
    Story story;
    Chapter chapter;
    Scene a, b;
  };
  Built build(const std::string& title, int64_t wordsA, int64_t wordsB) {
    Built x;
    x.story = lib.createStory(title);
    lib.createPart(x.story.id, "Part One");
    x.chapter = lib.createChapter(x.story.id, std::nullopt, "One");
    x.a = lib.createScene(x.chapter.id, x.story.id, "a");
    x.b = lib.createScene(x.chapter.id, x.story.id, "b");
    lib.updateSceneWordCount(x.a.id, wordsA);
    lib.updateSceneWordCount(x.b.id, wordsB);
    return x;
  }
  // Applies what reached the page since the last call.
  void follow() {
    for (const auto& [topic, payload] : pageSink.events) {
      ASSERT_EQ(topic, "library");
      page.apply(payload);
    }
    pageSink.events.clear();
  }
  std::set<std::string> rowsOf(const std::string& storyId) {
    std::set<std::string> out;
    for (const auto& s : lib.scenes())
      if (s.story_id == storyId) out.insert(s.id);
    return out;
  }
  // The page's copy matches a fresh snapshot of the view: nothing went missing on the way.
  void expectSameAsSnapshot() {
    PageCopy fresh;
    testing::RecordingSink otherSink;
    LibraryPageView other(otherSink);
    other.attach(lib);
    fresh.apply(other.snapshot());
    for (const char* c : {"stories", "figures", "parts", "chapters", "scenes"})
      EXPECT_EQ(page.lists[c], fresh.lists[c]) << c;
  }
};

TEST_F(LibraryPageViewTest, TheLibraryViewGetsEveryStorysFiguresAndNoScenes) {
  Built one = build("One", 100, 20);
  Built two = build("Two", 7, 0);
  lib.deleteScene(two.b.id);
  lib.loadStories();
  page.apply(view.snapshot());
  pageSink.events.clear();

  EXPECT_EQ(page.ids("stories"), (std::set<std::string>{one.story.id, two.story.id}));
  EXPECT_TRUE(page.ids("scenes").empty());
  EXPECT_TRUE(page.ids("chapters").empty());
  EXPECT_TRUE(page.ids("parts").empty());
  EXPECT_EQ(page.lists["figures"][one.story.id],
            (Json{{"id", one.story.id},
                  {"words", 120},
                  {"scenes", 2},
                  {"chapters", 1},
                  {"parts", 1},
                  {"last_update", lib.findScene(one.b.id)->updated_at}}));
  EXPECT_EQ(page.lists["figures"][two.story.id]["scenes"], 1);
  EXPECT_EQ(page.words(two.story.id), 7);

  // A count changed, saved, deleted behind the library view: the figure follows, no row comes.
  lib.updateSceneWordCount(one.a.id, 300);
  follow();
  EXPECT_EQ(page.words(one.story.id), 320);
  lib.deleteScene(one.b.id);
  follow();
  EXPECT_EQ(page.words(one.story.id), 300);
  EXPECT_TRUE(page.ids("scenes").empty());
  lib.deleteStory(two.story.id);
  follow();
  EXPECT_EQ(page.ids("figures"), std::set<std::string>{one.story.id});
  expectSameAsSnapshot();
}

TEST_F(LibraryPageViewTest, OpeningAStoryBringsItsRowsAndOnlyThem) {
  Built one = build("One", 10, 20);
  Built two = build("Two", 5, 5);
  lib.loadStories();
  page.apply(view.snapshot());
  pageSink.events.clear();

  lib.setActiveStory(one.story.id);
  ASSERT_EQ(pageSink.events.size(), 1u);  // the rows come with the id, in one event
  follow();
  EXPECT_EQ(page.fields["activeStoryId"], one.story.id);
  EXPECT_EQ(page.ids("scenes"), rowsOf(one.story.id));
  EXPECT_EQ(page.ids("chapters"), std::set<std::string>{one.chapter.id});
  EXPECT_EQ(page.lists["scenes"][one.a.id].count("content"), 1u);

  // The other story changes while this one is open: its figure, never its rows.
  lib.updateSceneWordCount(two.a.id, 50);
  lib.createScene(two.chapter.id, two.story.id, "new");
  follow();
  EXPECT_EQ(page.ids("scenes"), rowsOf(one.story.id));
  EXPECT_EQ(page.words(two.story.id), 55);
  EXPECT_EQ(page.lists["figures"][two.story.id]["scenes"], 3);

  // Reading the open story's structure again leaves the other story's figures as they were.
  lib.loadStructure(one.story.id);
  follow();
  EXPECT_EQ(page.words(two.story.id), 55);
  EXPECT_EQ(page.words(one.story.id), 30);

  lib.setActiveStory(two.story.id);
  follow();
  EXPECT_EQ(page.ids("scenes"), rowsOf(two.story.id));
  lib.setActiveStory(std::nullopt);
  follow();
  EXPECT_TRUE(page.ids("scenes").empty());
  expectSameAsSnapshot();
}

TEST_F(LibraryPageViewTest, AFigureGoesOutOnlyWhenItChanged) {
  Built one = build("One", 10, 20);
  lib.loadStories();
  lib.setActiveStory(one.story.id);
  page.apply(view.snapshot());
  pageSink.events.clear();
  // Same clock, same counts: the scene goes out, its story's figure does not.
  lib.updateScene(one.a.id, Json{{"notes", "a note"}});
  ASSERT_EQ(pageSink.events.size(), 1u);
  EXPECT_EQ(pageSink.last()["upsert"]["scenes"].size(), 1u);
  EXPECT_FALSE(pageSink.last()["upsert"].contains("figures"));
  tick();
  lib.updateScene(one.a.id, Json{{"notes", "a later note"}});
  EXPECT_EQ(pageSink.last()["upsert"]["figures"][0]["last_update"],
            lib.findScene(one.a.id)->updated_at);
}

TEST_F(LibraryPageViewTest, AFirstStartShowsTheDatabasesFiguresBeforeTheRowsAreRead) {
  Built one = build("One", 100, 20);
  Built two = build("Two", 7, 3);
  ctx.manuscript().deleteScene(two.b.id);
  ctx.manuscript().deleteChapter(one.chapter.id);  // its scenes no longer count
  // A new start: a store with nothing in memory, over the same database.
  testing::RecordingSink startSink;
  LibraryPageView startView(startSink);
  LibraryStore start(ctx.manuscript(), ctx.database(), startView);
  startView.attach(start);
  PageCopy atStart;
  atStart.apply(startView.snapshot());
  ASSERT_TRUE(start.loadStoryList());
  for (const auto& [topic, payload] : startSink.events) atStart.apply(payload);
  atStart.apply(startView.snapshot());  // a snapshot between the two steps keeps them
  EXPECT_TRUE(atStart.ids("scenes").empty());
  EXPECT_EQ(atStart.words(one.story.id), 0);
  EXPECT_EQ(atStart.lists["figures"][one.story.id]["chapters"], 0);
  EXPECT_EQ(atStart.words(two.story.id), 7);
  EXPECT_EQ(atStart.lists["figures"][two.story.id]["parts"], 1);
  // Reading the rows changes no figure (the two counts agree), so nothing reaches the page.
  startSink.events.clear();
  start.loadStories();
  EXPECT_EQ(start.scenes().size(), 1u);  // two.a: the rest was deleted
  EXPECT_TRUE(startSink.events.empty());
  EXPECT_FALSE(start.loadStoryList());
}

TEST(StoryFigures, SkipDeletedRowsAndBoundEachCount) {
  Story s{.id = "S", .updated_at = "2024-01-01"};
  Scene live{
      .id = "a", .chapter_id = "c", .story_id = "S", .word_count = 5, .updated_at = "2024-02-01"};
  Scene huge{.id = "b", .chapter_id = "c", .story_id = "S", .word_count = int64_t{1} << 50};
  Scene gone{.id = "d", .story_id = "S", .word_count = 9, .updated_at = "2030", .deleted_at = "x"};
  Scene other{.id = "e", .story_id = "T", .word_count = 9};
  Chapter c{.id = "c", .story_id = "S"};
  auto f = storyFigures({s}, {}, {c}, {live, huge, gone, other});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f["S"].words, 5 + 1'000'000'000);
  EXPECT_EQ(f["S"].scenes, 2);
  EXPECT_EQ(f["S"].chapters, 1);
  EXPECT_EQ(f["S"].last_update, "2024-02-01");
}

}  // namespace
}  // namespace velnor
