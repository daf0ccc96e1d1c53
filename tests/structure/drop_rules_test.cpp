// The drop rules of the structure navigator: which library operations a drop runs, in which
// order, with which new order.
#include "core/structure/drop_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using Op = DropStep::Op;
using Ids = std::vector<std::string>;

// A small story, written in the order the rows are loaded:
//   unassigned  U1 (scene f), U2
//   part P1     C1 (scenes a, b, c), C2 (scenes d, e), E (no scenes)
//   part P2     (no chapters)
// Positions deliberately interleave groups: the tree shows unassigned chapters first.
struct Fixture {
  // The order within each vector stands for the load order, which decides between rows of equal
  // position. Tests may change the rows before they call drop().
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  std::vector<Scene> scenes;

  // Chapter positions run through the whole story: U1 0, C1 1, C2 2, U2 3, E 4. Grouped as the
  // tree shows them, the order is U1, U2, C1, C2, E, and that is where the expected chapter orders
  // start from.
  Fixture() {
    part("P1", 0);
    part("P2", 1);
    chapter("U1", std::nullopt, 0);
    chapter("C1", "P1", 1);
    chapter("C2", "P1", 2);
    chapter("U2", std::nullopt, 3);
    chapter("E", "P1", 4);
    scene("a", "C1", 0);
    scene("b", "C1", 1);
    scene("c", "C1", 2);
    scene("d", "C2", 0);
    scene("e", "C2", 1);
    scene("f", "U1", 0);
    // Another story's rows and deleted rows are never part of a drop.
    chapter("X", std::nullopt, 0, "other");
    scene("x", "X", 0, "other");
    // The reference returned by the helper is used at once, because the next row added to the same
    // vector may move its elements.
    chapter("gone", "P1", 5).deleted_at = "2024-01-01T00:00:00.000Z";
    scene("zombie", "C1", 3).deleted_at = "2024-01-01T00:00:00.000Z";
  }

  // Adds a row to story S with its id as title, so that expected orders can be read by name. The
  // returned reference lets the caller set further fields.
  Part& part(const char* id, int64_t position) {
    Part p;
    p.id = id;
    p.story_id = "S";
    p.title = id;
    p.position = position;
    return parts.emplace_back(p);
  }
  Chapter& chapter(const char* id, OptText partId, int64_t position, const char* story = "S") {
    Chapter c;
    c.id = id;
    c.story_id = story;
    c.part_id = partId;
    c.title = id;
    c.position = position;
    return chapters.emplace_back(c);
  }
  Scene& scene(const char* id, const char* chapterId, int64_t position, const char* story = "S") {
    Scene s;
    s.id = id;
    s.chapter_id = chapterId;
    s.story_id = story;
    s.title = id;
    s.position = position;
    return scenes.emplace_back(s);
  }

  // Plans against the rows in memory and returns the steps without running them; being const, it
  // leaves the fixture as it was, so many drops can share one.
  std::vector<DropStep> drop(DraggedItem dragged, DropTarget target) const {
    return planDrop({parts, chapters, scenes}, "S", dragged, target);
  }
};

// This and the next three helpers build the expected steps. Fields that a step does not use stay
// empty, since the comparison covers them too.
DropStep setScene(const char* scene, const char* chapter) {
  return {Op::SetSceneChapter, scene, std::string(chapter), {}};
}
// A null part means the chapter becomes unassigned, which is a real change and not a missing
// value.
DropStep setPart(const char* chapter, OptText part) {
  return {Op::SetChapterPart, chapter, part, {}};
}
// The order lists the chapter's live scenes in full, including those that did not move.
DropStep scenes(const char* chapter, Ids order) {
  return {Op::ReorderScenes, chapter, std::nullopt, order};
}
DropStep chapters(Ids order) {
  // Chapters are renumbered across the whole story, so the step carries the story id and the order
  // includes unassigned chapters and those of every part.
  return {Op::ReorderChapters, "S", std::nullopt, order};
}

// One row of the table: a drop and the exact steps it must plan. An empty list means the drop is
// ignored, without an error.
struct Case {
  const char* behaviour;
  DraggedItem dragged;
  DropTarget target;
  std::vector<DropStep> expected;
};

const DraggedItem sceneA{DragKind::Scene, "a"}, sceneC{DragKind::Scene, "c"};

// A scene dropped on a scene of its own chapter goes after a target below it and before one above
// it; in another chapter it goes after the target, and dropped on the chapter itself it goes
// first. Chapters compare places in the tree order U1, U2, C1, C2, E, even across groups. U1
// dropped on C1 moves down, so it is taken out and put after C1: U2, C1, U1, C2, E. C2 dropped on
// U1 moves up, so it goes before: C2, U1, U2, C1, E. A change of group adds a step in front of the
// reordering.
const Case kCases[] = {
    // Scenes within their chapter.
    {"the first of three scenes dropped on the third goes last",
     sceneA,
     {DropKind::Scene, "c"},
     {scenes("C1", {"b", "c", "a"})}},
    {"the third of three scenes dropped on the first goes first",
     sceneC,
     {DropKind::Scene, "a"},
     {scenes("C1", {"c", "a", "b"})}},
    {"a scene dropped on its neighbour below swaps with it",
     sceneA,
     {DropKind::Scene, "b"},
     {scenes("C1", {"b", "a", "c"})}},
    {"a scene dropped on its own chapter does nothing", sceneA, {DropKind::Chapter, "C1"}, {}},
    {"a scene dropped on itself does nothing", sceneA, {DropKind::Scene, "a"}, {}},
    // Scenes into another chapter: the chapter is stored before the renumbering.
    {"a scene dropped on another chapter becomes its first scene",
     sceneA,
     {DropKind::Chapter, "C2"},
     {setScene("a", "C2"), scenes("C2", {"a", "d", "e"})}},
    {"a scene dropped on another chapter's second scene goes third there",
     sceneA,
     {DropKind::Scene, "e"},
     {setScene("a", "C2"), scenes("C2", {"d", "e", "a"})}},
    {"a scene dropped on another chapter's first scene goes right after it",
     sceneC,
     {DropKind::Scene, "d"},
     {setScene("c", "C2"), scenes("C2", {"d", "c", "e"})}},
    {"a scene dropped on an empty chapter's area gets position 0 there",
     sceneA,
     {DropKind::ChapterArea, "E"},
     {setScene("a", "E"), scenes("E", {"a"})}},
    {"a scene moves into an unassigned chapter like any other",
     sceneA,
     {DropKind::Chapter, "U1"},
     {setScene("a", "U1"), scenes("U1", {"a", "f"})}},
    {"a scene dropped on an empty part's area does nothing",
     sceneA,
     {DropKind::PartArea, "P2"},
     {}},
    // Chapters.
    {"an unassigned chapter dropped on a chapter in a part joins that part after it",
     {DragKind::Chapter, "U1"},
     {DropKind::Chapter, "C1"},
     {setPart("U1", "P1"), chapters({"U2", "C1", "U1", "C2", "E"})}},
    {"a chapter of a part dropped on an unassigned chapter becomes unassigned before it",
     {DragKind::Chapter, "C2"},
     {DropKind::Chapter, "U1"},
     {setPart("C2", std::nullopt), chapters({"C2", "U1", "U2", "C1", "E"})}},
    {"a chapter dropped on another of its part only reorders",
     {DragKind::Chapter, "C1"},
     {DropKind::Chapter, "C2"},
     {chapters({"U1", "U2", "C2", "C1", "E"})}},
    {"a chapter dropped on one above it in its group goes before it",
     {DragKind::Chapter, "U2"},
     {DropKind::Chapter, "U1"},
     {chapters({"U2", "U1", "C1", "C2", "E"})}},
    {"a chapter dropped on an empty part's area joins it without reordering",
     {DragKind::Chapter, "U2"},
     {DropKind::PartArea, "P2"},
     {setPart("U2", "P2")}},
    {"a chapter dropped on a scene does nothing",
     {DragKind::Chapter, "U2"},
     {DropKind::Scene, "a"},
     {}},
    {"a chapter dropped on an empty chapter's area does nothing",
     {DragKind::Chapter, "U2"},
     {DropKind::ChapterArea, "E"},
     {}},
    {"a chapter dropped on itself does nothing",
     {DragKind::Chapter, "C1"},
     {DropKind::Chapter, "C1"},
     {}},
    // Records the story does not show.
    {"another story's chapter is no target",
     {DragKind::Chapter, "U1"},
     {DropKind::Chapter, "X"},
     {}},
    {"another story's scene cannot be dragged in",
     {DragKind::Scene, "x"},
     {DropKind::Chapter, "C1"},
     {}},
    {"a deleted chapter is no target", sceneA, {DropKind::Chapter, "gone"}, {}},
    {"a deleted scene cannot be dragged", {DragKind::Scene, "zombie"}, {DropKind::Scene, "a"}, {}},
    {"an unknown target does nothing", sceneA, {DropKind::Scene, "nope"}, {}},
    {"an unknown part does nothing", {DragKind::Chapter, "U1"}, {DropKind::PartArea, "nope"}, {}},
};

TEST(DropRules, PlanEveryDropOfTheTable) {
  Fixture f;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.behaviour);
    auto steps = f.drop(c.dragged, c.target);
    // A wrong count ends the test here, which keeps the loop below from reading past the expected
    // steps; the remaining cases are then not run.
    ASSERT_EQ(steps.size(), c.expected.size());
    // Compared as JSON, a failure prints the whole step and not just the differing field.
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(toJson(steps[i]), toJson(c.expected[i]));
  }
}

TEST(DropRules, EqualPositionsKeepTheLoadOrder) {
  Fixture f;
  // With all positions at 0, only the load order a, b, c can place the scenes, so a dropped on c
  // still counts as moving down and ends last.
  for (auto& s : f.scenes)
    if (s.chapter_id == "C1") s.position = 0;
  auto steps = f.drop(sceneA, {DropKind::Scene, "c"});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].order, (Ids{"b", "c", "a"}));
}

TEST(DropRules, AChapterOfADeletedPartCountsAsUnassigned) {
  Fixture f;
  f.parts[0].deleted_at = "2024-01-01T00:00:00.000Z";  // P1: C1, C2 and E now show unassigned
  auto steps = f.drop({DragKind::Chapter, "C1"}, {DropKind::Chapter, "U1"});
  ASSERT_EQ(steps.size(), 1u);  // same group: no part change
  // With a single group the positions alone give U1, C1, C2, U2, E. C1 moves up onto U1, so it
  // goes before it and the rest keep their order.
  EXPECT_EQ(steps[0].order, (Ids{"C1", "U1", "C2", "U2", "E"}));
}

TEST(DropRules, ReadsItemsAndTargetsFromTheWire) {
  auto d = draggedItemFromJson(Json{{"kind", "scene"}, {"id", "a"}});
  EXPECT_EQ(d.kind, DragKind::Scene);
  EXPECT_EQ(dropTargetFromJson(Json{{"kind", "part-area"}, {"id", "P"}}).kind, DropKind::PartArea);
  EXPECT_EQ(dropTargetFromJson(Json{{"kind", "chapter-area"}, {"id", "C"}}).kind,
            DropKind::ChapterArea);
  // Parts can receive drops but cannot be dragged.
  EXPECT_THROW(draggedItemFromJson(Json{{"kind", "part"}, {"id", "P"}}), Error);
  // A target without an id and JSON that is not an object are refused with an Error, unlike a
  // well-formed but unknown id, which plans nothing.
  EXPECT_THROW(dropTargetFromJson(Json{{"kind", "scene"}}), Error);
  EXPECT_THROW(dropTargetFromJson(Json("scene")), Error);
}

// The same rules run through the library against the database.
class ApplyDropTest : public testing::StoreTest {
 protected:
  LibraryStore& lib() { return ctx.library(); }

  // Chapter 1 is unassigned and holds a, b, c; Chapter 2 is in Part 1 and holds d. The story is
  // made active last, as applyDrop takes no story id and does nothing without an active one.
  void SetUp() override {
    story = lib().createStory("Dragon Song").id;
    part = lib().createPart(story, "Part 1").id;
    one = lib().createChapter(story, std::nullopt, "Chapter 1").id;
    two = lib().createChapter(story, part, "Chapter 2").id;
    for (const char* t : {"a", "b", "c"}) ids[t] = lib().createScene(one, story, t).id;
    ids["d"] = lib().createScene(two, story, "d").id;
    lib().setActiveStory(story);
  }

  // Titles of a chapter's live scenes, as the database orders them.
  std::string sceneTitles(const std::string& chapter) {
    // For a chapter without live scenes this returns the text "NULL", as scalar() does for a null,
    // so the tests ask only about chapters that hold some.
    return scalar(
        "SELECT group_concat(title, ',') FROM (SELECT title FROM scenes WHERE chapter_id = ? "
        "AND deleted_at IS NULL ORDER BY position)",
        {chapter});
  }

  std::string story, part, one, two;
  std::map<std::string, std::string> ids;
};

TEST_F(ApplyDropTest, ASceneDroppedOnAnotherChapterIsStoredThereFirst) {
  auto steps = applyDrop(lib(), {DragKind::Scene, ids["c"]}, {DropKind::Chapter, two});
  EXPECT_EQ(steps.size(), 2u);
  // Dropped on the chapter and not on a scene, c becomes the first there, ahead of d.
  EXPECT_EQ(sceneTitles(two), "c,d");
  EXPECT_EQ(sceneTitles(one), "a,b");
  EXPECT_EQ(lib().findScene(ids["c"])->chapter_id, two);
}

TEST_F(ApplyDropTest, ASceneMovedWithinItsChapterIsRenumbered) {
  // Scene a moves down onto c, so it goes after it; the order is read back from the stored
  // positions and not from the returned steps.
  applyDrop(lib(), {DragKind::Scene, ids["a"]}, {DropKind::Scene, ids["c"]});
  EXPECT_EQ(sceneTitles(one), "b,c,a");
}

TEST_F(ApplyDropTest, AnUnassignedChapterDroppedOnAChapterInAPartJoinsIt) {
  applyDrop(lib(), {DragKind::Chapter, one}, {DropKind::Chapter, two});
  // The new part must show both in what the library returns and in the stored row, so the two are
  // checked separately.
  EXPECT_EQ(lib().findChapter(one)->part_id, part);
  EXPECT_EQ(scalar("SELECT part_id FROM chapters WHERE id = ?", {one}), part);
  // The unassigned Chapter 1 stood above Chapter 2 in the tree, so the drop moves it down and
  // places it after its target.
  EXPECT_EQ(scalar("SELECT group_concat(title, ',') FROM (SELECT title FROM chapters WHERE "
                   "story_id = ? ORDER BY position)",
                   {story}),
            "Chapter 2,Chapter 1");
}

TEST_F(ApplyDropTest, NothingHappensWithoutAnActiveStory) {
  lib().setActiveStory(std::nullopt);
  // The scene and chapter ids are valid and would give two steps in an active story, so the empty
  // result comes from the missing active story alone.
  EXPECT_TRUE(applyDrop(lib(), {DragKind::Scene, ids["a"]}, {DropKind::Chapter, two}).empty());
  EXPECT_EQ(sceneTitles(one), "a,b,c");
}

}  // namespace
}  // namespace velnor
