// Drops on the corkboard, run through the library against the database.
#include "core/structure/card_drop.h"

#include <gtest/gtest.h>

#include <map>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Chapter 1 holds a, b, c; Chapter 2 holds d, e; Chapter 3 is empty.
class CardDropTest : public testing::StoreTest {
 protected:
  LibraryStore& lib() { return ctx.library(); }

  // The table test calls build() again for each case, so the set-up lives there and not here.
  void SetUp() override { build(); }

  // A fresh story, made active; earlier ones stay in the database unseen.
  void build() {
    // Without clearing, new chapter ids would be added behind the old ones and chapters[0] would
    // still name a chapter of the earlier story.
    chapters.clear();
    ids.clear();
    story = lib().createStory("Dragon Song").id;
    for (const char* t : {"Chapter 1", "Chapter 2", "Chapter 3"})
      chapters.push_back(lib().createChapter(story, std::nullopt, t).id);
    for (const char* t : {"a", "b", "c"}) ids[t] = lib().createScene(chapters[0], story, t).id;
    for (const char* t : {"d", "e"}) ids[t] = lib().createScene(chapters[1], story, t).id;
    // The drop calls get the library but no story id, so the fresh story is made the active one,
    // once its rows exist.
    lib().setActiveStory(story);
  }

  // Takes an index into chapters, from 0, and returns the titles of its live scenes in position
  // order. The inner SELECT sorts before group_concat joins them.
  std::string titles(int chapter) {
    std::string out = scalar(
        "SELECT group_concat(title, ',') FROM (SELECT title FROM scenes WHERE chapter_id = ? "
        "AND deleted_at IS NULL ORDER BY position)",
        {chapters[chapter]});
    // group_concat over no rows gives null, which scalar() turns into "NULL"; an empty chapter is
    // written as "" in the table.
    return out == "NULL" ? "" : out;
  }

  std::string story;
  std::vector<std::string> chapters;
  std::map<std::string, std::string> ids;
};

TEST_F(CardDropTest, EachTargetMovesTheCardAsTheBoardShowsIt) {
  struct Case {
    const char* name;
    const char* scene;
    CardTargetKind kind;
    std::string target;                 // a scene title, or a chapter index as text
    std::vector<std::string> expected;  // titles of chapters 1, 2, 3 afterwards
  };
  // Within a chapter, a card moved down lands after its target and one moved up lands before it: a
  // onto c gives b,c,a, while c onto a gives c,a,b. A card from another chapter lands after the
  // target either way, so b onto d gives d,b,e.
  const std::vector<Case> cases = {
      {"first card onto the third of its chapter",
       "a",
       CardTargetKind::Card,
       "c",
       {"b,c,a", "d,e", ""}},
      {"last card onto the first of its chapter",
       "c",
       CardTargetKind::Card,
       "a",
       {"c,a,b", "d,e", ""}},
      {"a card of another chapter lands right after the target",
       "b",
       CardTargetKind::Card,
       "d",
       {"a,c", "d,b,e", ""}},
      {"onto the area of an empty chapter",
       "e",
       CardTargetKind::EmptyChapter,
       "2",
       {"a,b,c", "d", "e"}},
      {"onto itself", "b", CardTargetKind::Card, "b", {"a,b,c", "d,e", ""}},
      {"onto its own chapter's area", "b", CardTargetKind::EmptyChapter, "0", {"a,b,c", "d,e", ""}},
      {"onto an unknown card", "b", CardTargetKind::Card, "nowhere", {"a,b,c", "d,e", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from a,b,c and d,e and an empty chapter, so no case depends on the
    // moves before it.
    build();
    // Titles and indexes become real ids here, as ids differ for each build. A title not in the
    // map, such as "nowhere", is passed on as it stands to act as an unknown id; count() keeps the
    // lookup from adding an empty entry for it.
    std::string target = c.kind == CardTargetKind::Card
                             ? (ids.count(c.target) ? ids[c.target] : c.target)
                             : chapters[std::stoi(c.target)];
    applyCardDrop(lib(), ids[c.scene], {c.kind, target});
    EXPECT_EQ(titles(0), c.expected[0]);
    EXPECT_EQ(titles(1), c.expected[1]);
    EXPECT_EQ(titles(2), c.expected[2]);
  }
}

TEST_F(CardDropTest, ASceneChangingChapterIsStoredThereBeforeTheRenumbering) {
  // Scene a held position 0 in Chapter 1, so b and c are left with 1 and 2 after the move.
  auto steps = applyCardDrop(lib(), ids["a"], {CardTargetKind::EmptyChapter, chapters[2]});
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].op, DropStep::Op::SetSceneChapter);
  EXPECT_EQ(steps[1].op, DropStep::Op::ReorderScenes);
  // Chapter 3 was empty, so its new order holds the moved scene alone.
  EXPECT_EQ(steps[1].order, std::vector<std::string>{ids["a"]});
  EXPECT_EQ(lib().findScene(ids["a"])->chapter_id, chapters[2]);
  // The chapter it left keeps its numbers.
  EXPECT_EQ(scalar("SELECT group_concat(position, ',') FROM (SELECT position FROM scenes WHERE "
                   "chapter_id = ? AND deleted_at IS NULL ORDER BY position)",
                   {chapters[0]}),
            "1,2");
}

TEST(CardTargetWire, OnlyCardsAndChapterAreasAreTargets) {
  EXPECT_EQ(cardTargetFromJson(Json{{"kind", "card"}, {"id", "s"}}).kind, CardTargetKind::Card);
  EXPECT_EQ(cardTargetFromJson(Json{{"kind", "chapter-area"}, {"id", "c"}}).kind,
            CardTargetKind::EmptyChapter);
  // The board refuses part areas and plain chapters as targets, and also a card without an id and
  // JSON that is not an object. The dump names the failing value.
  for (const Json& bad :
       {Json{{"kind", "part-area"}, {"id", "p"}}, Json{{"kind", "chapter"}, {"id", "c"}},
        Json{{"kind", "card"}}, Json("card")})
    EXPECT_THROW(cardTargetFromJson(bad), Error) << bad.dump();
}

}  // namespace
}  // namespace velnor
