/*
 * Checks a store that keeps stories, parts, chapters and scenes in memory above the database and
 * publishes changes as JSON events for a page to mirror. Calls on the store change disk and memory
 * and record an event in the shared sink, while calls on the manuscript repository or raw SQL
 * change the disk alone and stay unnoticed until a load reads them. Events combine four optional
 * keys: "reset" empties lists, "upsert" adds or replaces records, "remove" drops ids and "set"
 * assigns fields. Most tests build a small library, make one change, then compare memory, disk and
 * the last event. The final test replays the recorded events into an empty copy and compares it
 * with the store's snapshot.
 */
#include "core/store/library_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/base/error.h"
#include "core/store/manuscript_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

class LibraryStoreTest : public testing::StoreTest {
 protected:
  // The context's own store, which reports to the fixture's sink; a test that needs empty memory
  // constructs another store over the same database.
  LibraryStore& lib = ctx.library();

  // A story with one part, two chapters (one in the part) and three scenes.
  struct Built {
    // These are copies taken at creation and do not follow later changes, so tests use their ids
    // and look up current values in the store.
    Story story;
    Part part;
    Chapter c1, c2;
    Scene a, b, c;
  };
  Built build(const std::string& title = "Novel") {
    Built x;
    x.story = lib.createStory(title);
    x.part = lib.createPart(x.story.id, "Part One");
    x.c1 = lib.createChapter(x.story.id, x.part.id, "One");
    // This chapter belongs to no part, which lets tests tell the effects on a part's chapters from
    // those on the others.
    x.c2 = lib.createChapter(x.story.id, std::nullopt, "Two");
    x.a = lib.createScene(x.c1.id, x.story.id, "a");
    x.b = lib.createScene(x.c1.id, x.story.id, "b");
    x.c = lib.createScene(x.c2.id, x.story.id, "c");
    return x;
  }
  // Accepts a list of any record type with an id and keeps its order, so comparisons check
  // sequence as well as membership.
  std::vector<std::string> ids(const auto& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.id);
    return out;
  }
};

TEST_F(LibraryStoreTest, LoadingStoriesBringsEveryStorysStructureAndResetsTheMirror) {
  Built one = build("One");
  // Moves the clock so the second story is strictly newer, which makes the newest-first order
  // below certain.
  tick();
  Built two = build("Two");
  ctx.manuscript().deleteScene(one.b.id);
  // Starts with nothing in memory but shares the sink, so the events from building are cleared
  // before the load that is being measured.
  LibraryStore fresh(ctx.manuscript(), ctx.database(), sink);
  sink.events.clear();
  fresh.loadStories();
  EXPECT_EQ(ids(fresh.stories()), (std::vector<std::string>{two.story.id, one.story.id}));
  EXPECT_EQ(ids(fresh.parts()), (std::vector<std::string>{two.part.id, one.part.id}));
  // Rows are grouped in the order of their stories, and within a story they keep their own order.
  EXPECT_EQ(ids(fresh.chapters()),
            (std::vector<std::string>{two.c1.id, two.c2.id, one.c1.id, one.c2.id}));
  EXPECT_EQ(ids(fresh.scenes()),
            (std::vector<std::string>{two.a.id, two.b.id, two.c.id, one.a.id, one.c.id}));
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].first, "library");
  const Json& e = sink.last();
  // Two stories of three scenes make six; the one deleted on disk is absent, leaving five.
  EXPECT_EQ(e["upsert"]["scenes"].size(), 5u);
  EXPECT_EQ(e["upsert"]["stories"][0]["title"], "Two");
  // Loading rows does not touch the active ids, so the event carries no fields.
  EXPECT_FALSE(e.contains("set"));
  // Loading again what memory already holds publishes nothing.
  fresh.loadStories();
  EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(LibraryStoreTest, LoadsPublishOnlyWhatChangedBehindMemory) {
  Built x = build("One");
  tick();
  Built y = build("Two");  // newer: listed first
  lib.loadStories();
  sink.events.clear();
  // Both changes go straight to the repository, so memory is out of date until the structure is
  // loaded again.
  ctx.manuscript().updateScene(x.b.id, Json{{"title", "b2"}});
  ctx.manuscript().deleteScene(x.c.id);
  lib.loadStructure(x.story.id);
  ASSERT_EQ(sink.events.size(), 1u);
  const Json& e = sink.last();
  EXPECT_FALSE(e.contains("reset"));
  // The expected record goes through sceneForPage because the page's form of a scene can lack its
  // text. The whole upsert is compared, so an unchanged scene or chapter sent along would fail
  // here.
  EXPECT_EQ(e["upsert"],
            Json({{"scenes", Json::array({lib.sceneForPage(*lib.findScene(x.b.id))})}}));
  // Only the deleted scene leaves memory; the other story's rows stay.
  EXPECT_EQ(e["remove"], Json({{"scenes", Json::array({x.c.id})}}));

  // A story brought forward by an update changes the order: the lists are sent whole (the
  // rows follow their stories' order).
  tick();
  // The second story was listed first; this later update time moves the first one ahead of it.
  // Upserts by id cannot express a new order, which is why the lists are reset.
  ctx.manuscript().updateStory(x.story.id, Json{{"title", "One again"}});
  lib.loadStories();
  EXPECT_EQ(sink.last()["reset"], Json::array({"stories", "parts", "chapters", "scenes"}));
  EXPECT_EQ(sink.last()["upsert"]["stories"].size(), 2u);
  // Five scenes because one of the six was deleted above.
  EXPECT_EQ(sink.last()["upsert"]["scenes"].size(), 5u);
}

TEST_F(LibraryStoreTest, SceneTextGoesToThePageOnlyForTheActiveStoryAndScene) {
  Built x = build("One");
  Built y = build("Two");
  lib.updateScene(x.a.id, Json{{"content", "<p>One a</p>"}});
  // No story or scene is active yet, so even the scene whose text was just written goes out
  // without it.
  EXPECT_FALSE(sink.last()["upsert"]["scenes"][0].contains("content"));
  // Maps each scene sent to whether it carried its text, so one comparison shows both which scenes
  // went out and in which form. The payload is const, so it must already contain scene upserts.
  auto sentText = [&](const Json& payload) {
    std::map<std::string, bool> out;
    for (const auto& s : payload["upsert"]["scenes"]) out[s["id"]] = s.contains("content");
    return out;
  };
  lib.setActiveStory(x.story.id);
  EXPECT_EQ(sink.last()["set"]["activeStoryId"], x.story.id);
  // The page has held these scenes without text so far, so activating their story sends them all
  // again.
  EXPECT_EQ(sentText(sink.last()),
            (std::map<std::string, bool>{{x.a.id, true}, {x.b.id, true}, {x.c.id, true}}));
  EXPECT_EQ(sink.last()["upsert"]["scenes"][0]["content"], "<p>One a</p>");
  lib.updateScene(x.a.id, Json{{"content", "<p>One a, longer</p>"}});
  EXPECT_EQ(sink.last()["upsert"]["scenes"][0]["content"], "<p>One a, longer</p>");

  // A scene opened outside the active story carries its text, and loses it when left.
  lib.setActiveScene(y.a.id);
  EXPECT_EQ(sentText(sink.last()), (std::map<std::string, bool>{{y.a.id, true}}));
  lib.setActiveScene(x.b.id);
  // The newly opened scene is in the active story and its text is already on the page, so just the
  // scene being left is sent, now without text.
  EXPECT_EQ(sentText(sink.last()), (std::map<std::string, bool>{{y.a.id, false}}));

  lib.setActiveStory(y.story.id);
  // Six scenes change or confirm their form at once: the old story's lose their text except the
  // open one, and the new story's gain it.
  EXPECT_EQ(sentText(sink.last()), (std::map<std::string, bool>{{x.a.id, false},
                                                                {x.b.id, true},  // still open
                                                                {x.c.id, false},
                                                                {y.a.id, true},
                                                                {y.b.id, true},
                                                                {y.c.id, true}}));
  // A snapshot follows the same rule as events, so a page that starts from one holds the same
  // texts as a page that followed along.
  std::map<std::string, bool> inSnapshot = sentText(lib.snapshot());
  EXPECT_EQ(inSnapshot[x.a.id], false);
  EXPECT_EQ(inSnapshot[x.b.id], true);
  EXPECT_EQ(inSnapshot[y.c.id], true);
  size_t events = sink.events.size();
  lib.setActiveStory(y.story.id);  // unchanged: the field only
  EXPECT_EQ(sink.events.size(), events + 1);
  EXPECT_FALSE(sink.last().contains("upsert"));
}

TEST_F(LibraryStoreTest, LoadingAStructureReadsThatStoryAgainAndKeepsTheOthers) {
  Built one = build("One");
  Built two = build("Two");
  // A scene of each story is deleted on disk, but one story alone is read again, so the two
  // deletions must have different effects in memory.
  ctx.manuscript().deleteScene(one.b.id);
  ctx.manuscript().deleteScene(two.b.id);
  lib.loadStructure(one.story.id);
  EXPECT_EQ(lib.stories().size(), 2u);
  EXPECT_EQ(ids(lib.chapters()),
            (std::vector<std::string>{one.c1.id, one.c2.id, two.c1.id, two.c2.id}));
  // The other story's rows are as memory held them, its deleted scene too, until it is read.
  EXPECT_EQ(ids(lib.scenes()),
            (std::vector<std::string>{one.a.id, one.c.id, two.a.id, two.b.id, two.c.id}));
  EXPECT_EQ(sink.last()["remove"], Json({{"scenes", Json::array({one.b.id})}}));
}

TEST_F(LibraryStoreTest, CreatingPublishesTheNewRecordAndPutsANewStoryFirst) {
  Story a = lib.createStory("A");
  Story b = lib.createStory("B", std::string("Noir"), std::string("A synopsis"));
  EXPECT_EQ(ids(lib.stories()), (std::vector<std::string>{b.id, a.id}));
  // The whole event is compared: a new story is one upsert of its full record, with no reset
  // although it goes to the front of the list.
  EXPECT_EQ(sink.last(), Json({{"upsert", {{"stories", Json::array({Json(b)})}}}}));
  Part p = lib.createPart(a.id, "P");
  EXPECT_EQ(sink.last()["upsert"]["parts"][0]["id"], p.id);
}

TEST_F(LibraryStoreTest, AFailedOperationLeavesMemoryUnchangedAndPublishesNothing) {
  Built x = build();
  size_t events = sink.events.size();
  auto before = lib.chapters().size();
  try {
    // No story has this id, so the insert breaks a foreign key and the database's own message
    // reaches the caller.
    lib.createChapter("missing", std::nullopt, "C");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "FOREIGN KEY constraint failed");
  }
  // A part that does not exist and a null title are both refused. The checks below hold only if
  // memory changes after the write has succeeded, so keep that order when altering an update.
  EXPECT_THROW(lib.updateChapter(x.c1.id, Json{{"part_id", "missing"}}), Error);
  EXPECT_THROW(lib.updateScene(x.a.id, Json{{"title", nullptr}}), Error);
  EXPECT_EQ(lib.chapters().size(), before);
  EXPECT_EQ(lib.findChapter(x.c1.id)->part_id, x.part.id);
  EXPECT_EQ(lib.findScene(x.a.id)->title, "a");
  EXPECT_EQ(sink.events.size(), events);
}

TEST_F(LibraryStoreTest, UpdatesMergeTheWrittenFieldsAndBookkeepingIntoMemory) {
  Built x = build();
  tick(10);
  // A single call mixes writable fields with one that is not. The unwritable field is dropped
  // without an error while the others are stored.
  lib.updateStory(x.story.id, Json{{"title", "Renamed"}, {"tags", {"noir"}}, {"archived", true}});
  const Story* s = lib.findStory(x.story.id);
  EXPECT_EQ(s->title, "Renamed");
  EXPECT_EQ(s->tags, std::vector<std::string>{"noir"});
  EXPECT_FALSE(s->archived);  // not a field updateStory writes
  // The clock was moved by 10 milliseconds, so the new update time in memory shows that
  // bookkeeping columns are merged along with the given fields.
  EXPECT_EQ(s->updated_at, "2024-03-10T12:00:00.010Z");
  EXPECT_EQ(sink.last()["upsert"]["stories"][0]["title"], "Renamed");

  size_t events = sink.events.size();
  // This update holds nothing but a field that cannot be written, which makes the call do nothing
  // at all.
  lib.updateChapter(x.c1.id, Json{{"story_id", "x"}});
  EXPECT_EQ(sink.events.size(), events);  // nothing written, nothing published
  EXPECT_EQ(lib.findChapter(x.c1.id)->story_id, x.story.id);

  ctx.database().execute("UPDATE parts SET sync_status = 'synced'");
  // Raw SQL bypasses the store, so the structure is loaded again to bring the new status into
  // memory.
  lib.loadStructure(x.story.id);
  lib.updatePart(x.part.id, Json{{"title", "Book One"}});
  EXPECT_EQ(lib.parts()[0].title, "Book One");
  EXPECT_EQ(lib.parts()[0].sync_status, "synced");
}

TEST_F(LibraryStoreTest, ArchivingSetsTheFlagWithoutMarkingPending) {
  Story s = lib.createStory("S");
  ctx.database().execute("UPDATE stories SET sync_status = 'synced'");
  // Without this load, memory would still hold the status from creation and the check after
  // archiving would say nothing.
  lib.loadStories();
  lib.archiveStory(s.id, true);
  EXPECT_TRUE(lib.stories()[0].archived);
  // Archiving leaves the sync status alone, unlike the part deletion in the next test, which marks
  // the chapters it changes for pushing.
  EXPECT_EQ(lib.stories()[0].sync_status, "synced");
  EXPECT_EQ(sink.last()["upsert"]["stories"][0]["archived"], true);
}

TEST_F(LibraryStoreTest, DeletingAPartUnassignsItsChaptersInMemoryToo) {
  Built x = build();
  tick();
  lib.deletePart(x.part.id);
  EXPECT_TRUE(lib.parts().empty());
  const Chapter* c = lib.findChapter(x.c1.id);
  EXPECT_EQ(c->part_id, std::nullopt);
  // The chapter itself changed when it lost its part, so it has to be pushed as well.
  EXPECT_EQ(c->sync_status, "pending_push");
  const Json& e = sink.last();
  EXPECT_EQ(e["remove"]["parts"], Json::array({x.part.id}));
  // Only the chapter that was in the part is sent; the other had no part and did not change.
  ASSERT_EQ(e["upsert"]["chapters"].size(), 1u);
  EXPECT_EQ(e["upsert"]["chapters"][0]["part_id"], nullptr);
}

TEST_F(LibraryStoreTest, DeletingAChapterRemovesItAndItsScenes) {
  Built x = build();
  lib.deleteChapter(x.c1.id);
  EXPECT_EQ(ids(lib.chapters()), std::vector<std::string>{x.c2.id});
  EXPECT_EQ(ids(lib.scenes()), std::vector<std::string>{x.c.id});
  // The scenes are named one by one in the removal, because a mirror that works by id cannot work
  // out which scenes belonged to the chapter.
  EXPECT_EQ(sink.last()["remove"]["scenes"], Json::array({x.a.id, x.b.id}));
  lib.deleteScene(x.c.id);
  EXPECT_TRUE(lib.scenes().empty());
  lib.deleteStory(x.story.id);
  EXPECT_TRUE(lib.stories().empty());
  // Compared as a whole event: it names just the story, with no entry for its part or its
  // remaining chapter.
  EXPECT_EQ(sink.last(), Json({{"remove", {{"stories", Json::array({x.story.id})}}}}));
}

TEST_F(LibraryStoreTest, ReorderingScenesKeepsEveryOtherChaptersScenes) {
  Built x = build();
  Built y = build("Other");
  lib.loadStories();
  Scene extra = lib.createScene(x.c1.id, x.story.id, "extra");
  // The list mixes valid ids with an unknown one and a scene from another chapter. Of its four
  // entries, the first two belong to this chapter and take positions 0 and 1.
  lib.reorderScenes(x.c1.id, {extra.id, x.a.id, "not-loaded", x.c.id});
  std::vector<std::string> c1;
  for (const auto& s : lib.scenes()) {
    if (s.chapter_id == x.c1.id) c1.push_back(s.id + "@" + std::to_string(s.position));
  }
  // Listed scenes get their index in the list; b was not listed and leaves memory.
  EXPECT_EQ(c1, (std::vector<std::string>{extra.id + "@0", x.a.id + "@1"}));
  EXPECT_NE(lib.findScene(x.c.id), nullptr);
  // The foreign scene stood at index 3 in the list, so its unchanged position shows that the
  // chapter is checked before a position is assigned.
  EXPECT_EQ(lib.findScene(x.c.id)->position, 0);
  EXPECT_NE(lib.findScene(y.a.id), nullptr);
  // Six scenes from the two builds, plus the extra one, minus the unlisted one.
  EXPECT_EQ(lib.scenes().size(), 6u + 1u - 1u);
  EXPECT_EQ(sink.last()["remove"]["scenes"], Json::array({x.b.id}));
  EXPECT_EQ(sink.last()["upsert"]["scenes"].size(), 2u);
}

TEST_F(LibraryStoreTest, ReorderingChaptersKeepsTheOtherStorysChapters) {
  Built x = build();
  Built y = build("Other");
  lib.loadStories();
  // Positions are indexes into the list as given, and skipped entries still use up a number: c2
  // gets 0, the other story's chapter at index 1 is ignored, and c1 gets 2.
  lib.reorderChapters(x.story.id, {x.c2.id, y.c1.id, x.c1.id});
  // The other story's chapters come first in their old order, followed by the reordered ones.
  EXPECT_EQ(ids(lib.chapters()), (std::vector<std::string>{y.c1.id, y.c2.id, x.c2.id, x.c1.id}));
  EXPECT_EQ(lib.findChapter(x.c1.id)->position, 2);
  EXPECT_EQ(lib.findChapter(y.c1.id)->position, 0);
  // The order of the list changed, so it is reset and sent again; records replaced by id would
  // stay in their old places.
  EXPECT_EQ(sink.last()["reset"], Json::array({"chapters"}));
  // The disk is checked too, because a foreign id that is filtered in memory alone could still
  // move the other story's chapter there.
  EXPECT_EQ(ctx.manuscript().getChapters(y.story.id)[0].position, 0);
  lib.reorderParts(x.story.id, {x.part.id});
  EXPECT_EQ(ids(lib.parts()), (std::vector<std::string>{y.part.id, x.part.id}));
}

TEST_F(LibraryStoreTest, ActiveIdsAreFields) {
  // No story with this id exists. The store keeps it anyway, and with no rows to send the event is
  // just the field.
  lib.setActiveStory(std::string("s1"));
  EXPECT_EQ(lib.activeStoryId(), "s1");
  EXPECT_EQ(sink.last(), Json({{"set", {{"activeStoryId", "s1"}}}}));
  lib.setActiveChapter(std::string("c1"));
  lib.setActiveScene(std::nullopt);
  // Clearing an id sends an explicit null; leaving the key out would tell the page that nothing
  // changed.
  EXPECT_EQ(sink.last(), Json({{"set", {{"activeSceneId", nullptr}}}}));
  Json snap = lib.snapshot();
  EXPECT_EQ(snap["set"]["activeChapterId"], "c1");
  // A snapshot resets all four lists even when they are empty, so whatever the page held before is
  // dropped.
  EXPECT_EQ(snap["reset"].size(), 4u);
}

TEST_F(LibraryStoreTest, ASceneWordCountRollsUpIntoItsChapterInMemoryAndOnDisk) {
  Built x = build();
  lib.updateSceneWordCount(x.b.id, 40);
  // Marks the chapters as synced on disk so that the next count shows whether the roll-up alters
  // their status.
  ctx.database().execute("UPDATE chapters SET sync_status = 'synced'");
  tick();
  int64_t sum = lib.updateSceneWordCount(x.a.id, 125);
  // The call returns the chapter's new total: 125 for this scene plus the 40 already counted for
  // its sibling.
  EXPECT_EQ(sum, 165);
  EXPECT_EQ(lib.findScene(x.a.id)->word_count, 125);
  EXPECT_EQ(lib.findScene(x.a.id)->sync_status, "pending_push");
  EXPECT_EQ(lib.findChapter(x.c1.id)->word_count, 165);
  EXPECT_EQ(lib.findChapter(x.c2.id)->word_count, 0);
  EXPECT_EQ(ctx.manuscript().getChapter(x.c1.id)->word_count, 165);
  // The total is derived from the scenes, so storing it does not mark the chapter for pushing; the
  // scene whose count was set is marked.
  EXPECT_EQ(ctx.manuscript().getChapter(x.c1.id)->sync_status, "synced");
  EXPECT_EQ(ctx.manuscript().getScene(x.a.id)->word_count, 125);
  // Scene and chapter travel in the same event, so the page does not see a new count beside an old
  // total.
  const Json& e = sink.last();
  EXPECT_EQ(e["upsert"]["scenes"][0]["word_count"], 125);
  EXPECT_EQ(e["upsert"]["chapters"][0]["word_count"], 165);
}

// Every chapter total stays the sum of its live scenes' counts, in memory and on disk, after
// each kind of scene change.
TEST_F(LibraryStoreTest, ChapterTotalsFollowMovesAndDeletesOfScenes) {
  Built x = build();
  // The totals start at 120 for One and 3 for Two.
  lib.updateSceneWordCount(x.a.id, 100);
  lib.updateSceneWordCount(x.b.id, 20);
  lib.updateSceneWordCount(x.c.id, 3);
  struct Step {
    const char* what;
    std::function<void()> run;
    // The expected totals after the step has run. Steps build on each other, so inserting or
    // reordering one changes the figures of those that follow.
    int64_t c1, c2;
  };
  // Moving a takes its 100 words from One to Two: 120 becomes 20 and 3 becomes 103. A new title
  // changes nothing. Cutting a to 50 leaves Two at 53, deleting c takes off 3 more, and moving a
  // back gives One 70 and Two 0.
  std::vector<Step> steps = {
      {"move a to Two",
       [&] {
         lib.updateScene(x.a.id, Json{{"chapter_id", x.c2.id}});
       },
       20, 103},
      {"retitle a",
       [&] {
         lib.updateScene(x.a.id, Json{{"title", "A"}});
       },
       20, 103},
      {"count on a",
       [&] {
         lib.updateScene(x.a.id, Json{{"word_count", 50}});
       },
       20, 53},
      {"delete c", [&] { lib.deleteScene(x.c.id); }, 20, 50},
      {"move a back",
       [&] {
         lib.updateScene(x.a.id, Json{{"chapter_id", x.c1.id}});
       },
       70, 0},
  };
  for (const auto& step : steps) {
    // Adds the step's name to a failure message, since all steps share the same checks.
    SCOPED_TRACE(step.what);
    step.run();
    EXPECT_EQ(lib.findChapter(x.c1.id)->word_count, step.c1);
    EXPECT_EQ(lib.findChapter(x.c2.id)->word_count, step.c2);
    EXPECT_EQ(ctx.manuscript().getChapter(x.c1.id)->word_count, step.c1);
    EXPECT_EQ(ctx.manuscript().getChapter(x.c2.id)->word_count, step.c2);
  }
  // The move's event carries both chapters, so the page's mirror sees the new totals.
  lib.updateScene(x.b.id, Json{{"chapter_id", x.c2.id}});
  const Json& e = sink.last();
  ASSERT_EQ(e["upsert"]["chapters"].size(), 2u);
  // One held 70 and loses the 20 words of b, leaving 50; Two was empty and now holds those 20.
  EXPECT_EQ(e["upsert"]["chapters"][0]["word_count"], 50);
  EXPECT_EQ(e["upsert"]["chapters"][1]["word_count"], 20);
  lib.deleteScene(x.b.id);
  // Deleting the last scene of a chapter must still send its total, which drops to zero.
  EXPECT_EQ(sink.last()["upsert"]["chapters"][0]["word_count"], 0);
  EXPECT_EQ(sink.last()["remove"]["scenes"], Json::array({x.b.id}));
}

TEST_F(LibraryStoreTest, RowsWithoutATitleAreNumberedWhenInserted) {
  Built x = build();  // one part, two chapters
  // The number is one more than the live rows of that kind in the story, so with one part present
  // this becomes the second.
  Part p2 = lib.createPart(x.story.id, std::nullopt);
  // Counted across the story and not within the part: it is the new part's first chapter but the
  // story's third.
  Chapter c3 = lib.createChapter(x.story.id, p2.id, std::nullopt);
  Chapter c4 = lib.createChapter(x.story.id, std::nullopt, std::nullopt);
  EXPECT_EQ(p2.title, "Part 2");
  EXPECT_EQ(c3.title, "Chapter 3");
  EXPECT_EQ(c4.title, "Chapter 4");
  // Deleted rows and other stories do not count; a given title is kept.
  lib.deleteChapter(c4.id);
  build("Other");
  // Three live chapters remain after the deletion, so number 4 is given out again; the other
  // story's two chapters do not raise it.
  EXPECT_EQ(lib.createChapter(x.story.id, std::nullopt, std::nullopt).title, "Chapter 4");
  EXPECT_EQ(lib.createChapter(x.story.id, std::nullopt, "Prologue").title, "Prologue");
}

TEST_F(LibraryStoreTest, TheWholeLibraryCrossesToAFreshStoreThroughEvents) {
  // Each event applied in order to an empty copy gives the store's own state.
  Built x = build();
  Built y = build("Other");
  // Activating a story part-way changes which scenes carry text, so the replay has to follow text
  // appearing and disappearing as well as rows.
  lib.setActiveStory(x.story.id);
  lib.updateScene(x.a.id, Json{{"content", "<p>Hello there</p>"}, {"word_count", 2}});
  lib.deletePart(x.part.id);
  lib.reorderScenes(x.c1.id, {x.b.id, x.a.id});
  // Changes behind memory, then loads that publish only their difference.
  ctx.manuscript().updateScene(y.b.id, Json{{"title", "b, renamed"}});
  ctx.manuscript().deleteScene(x.c.id);
  lib.loadStories();
  lib.loadStructure(y.story.id);
  // By now the copy holds the first story's texts. This switch must withdraw them and deliver the
  // second story's, or the last comparison differs in the content fields.
  lib.setActiveStory(y.story.id);
  lib.loadStories();
  // All four lists exist from the start, so a list that received no event still compares as an
  // empty array.
  Json mirror = {{"stories", Json::array()},
                 {"parts", Json::array()},
                 {"chapters", Json::array()},
                 {"scenes", Json::array()}};
  // Within an event the order is resets, upserts, removals. Emptying a list after filling it would
  // lose the rows sent in the same event.
  for (const auto& [topic, p] : sink.events) {
    // Stands in for an absent key so both loops can run over nothing; it is declared in the loop
    // body so the references below stay valid for the whole event.
    const Json none = Json::object();
    const Json& upserts = p.contains("upsert") ? p["upsert"] : none;
    const Json& removals = p.contains("remove") ? p["remove"] : none;
    for (const auto& name : p.value("reset", Json::array())) {
      mirror[name.get<std::string>()] = Json::array();
    }
    for (auto it = upserts.begin(); it != upserts.end(); ++it) {
      auto& list = mirror[it.key()];
      for (const auto& r : it.value()) {
        auto found =
            std::find_if(list.begin(), list.end(), [&](auto& m) { return m["id"] == r["id"]; });
        // A record with a known id is replaced whole and not merged, which is how a scene sent
        // again without text loses the text held before.
        if (found == list.end()) {
          list.push_back(r);
        } else {
          *found = r;
        }
      }
    }
    for (auto it = removals.begin(); it != removals.end(); ++it) {
      auto& list = mirror[it.key()];
      for (const auto& id : it.value()) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& m) { return m["id"] == id; }),
                   list.end());
      }
    }
  }
  // Takes its argument by value and sorts the copy by id. The comparison is therefore about
  // contents; the order of the lists is covered by other tests.
  auto sorted = [](Json list) {
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a["id"] < b["id"]; });
    return list;
  };
  // The snapshot is the store's own account of what a page should hold, including which scenes
  // carry text, so it serves as the expected result.
  Json snap = lib.snapshot()["upsert"];
  for (const char* c : {"stories", "parts", "chapters", "scenes"}) {
    EXPECT_EQ(sorted(mirror[c]), sorted(snap[c])) << c;
  }
}

}  // namespace
}  // namespace velnor
