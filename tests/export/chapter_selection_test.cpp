/*
 * Checks the two steps behind exporting only part of a story: cutting a StoryContent down to
 * chosen chapter ids, and turning typed text such as "1-3,5" into chapter indexes. The selection
 * tests start from one fixture story, run selectChapters on it and compare the ids that survive,
 * or the finished plain text. Refusals are checked by catching Error and comparing the whole
 * message, so rewording a message fails here. The tests share no state, as the fixture is built
 * anew on each call.
 */
#include "core/export/chapter_selection.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

// Export order: "loose" (no part), then part One's "a" and "b", then part Two's "c".
StoryContent fourChapters() {
  // Rows are added out of export order, so the expected orders come from sorting and not from
  // insertion. A scene belongs to the chapter added just before it, and the final true marks
  // "gone" as deleted.
  return StoryBuilder()
      .part("p2", "Two", 1)
      .part("p1", "One", 0)
      .chapter("c", "C", 0, "p2")
      .scene("c1", "", "<p>c</p>")
      .chapter("b", "B", 1, "p1")
      .scene("b1", "", "<p>b</p>")
      .scene("b2", "", "<p>b two</p>")
      .chapter("a", "A", 0, "p1")
      .scene("a1", "", "<p>a</p>")
      .chapter("loose", "Loose", 5)
      .scene("l1", "", "<p>l</p>")
      .chapter("gone", "Gone", 6, std::nullopt, true)
      .build();
}

// Keeps the order the rows are held in, which is why the tests expect part "p2" before "p1".
template <typename Row>
std::vector<std::string> idsOf(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.id);
  return out;
}

std::vector<std::string> orderedIds(const StoryContent& c) {
  std::vector<std::string> out;
  for (const Chapter* ch : orderedChapters(c.story, c.chapters, c.parts)) out.push_back(ch->id);
  return out;
}

struct SelectionCase {
  const char* name;
  std::vector<std::string> chosen;
  std::vector<std::string> chapters;  // in export order
  std::vector<std::string> parts;
  std::vector<std::string> scenes;
};

TEST(ChapterSelection, ChaptersLeftOutTakeTheirScenesAndEmptiedPartsWithThem) {
  // Choosing "b" and "loose" keeps "p1", since "b" is in it, and drops "p2", whose only chapter
  // "c" was left out.
  const std::vector<SelectionCase> cases = {
      {"every chapter",
       {"a", "b", "c", "loose"},
       {"loose", "a", "b", "c"},
       {"p2", "p1"},
       {"c1", "b1", "b2", "a1", "l1"}},
      {"one chapter of the last part", {"c"}, {"c"}, {"p2"}, {"c1"}},
      {"any order, export order kept", {"b", "loose"}, {"loose", "b"}, {"p1"}, {"b1", "b2", "l1"}},
      {"no part left", {"loose"}, {"loose"}, {}, {"l1"}},
      {"a chapter named twice counts once", {"a", "a"}, {"a"}, {"p1"}, {"a1"}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    StoryContent picked = selectChapters(fourChapters(), c.chosen);
    EXPECT_EQ(orderedIds(picked), c.chapters);
    EXPECT_EQ(idsOf(picked.parts), c.parts);
    EXPECT_EQ(idsOf(picked.scenes), c.scenes);
    EXPECT_EQ(picked.story.id, "story-1");
  }
}

TEST(ChapterSelection, ThePlainTextOfAChoiceHoldsOnlyTheChosenChapters) {
  StoryContent picked = selectChapters(fourChapters(), {"c", "loose"});
  // Each underline is as long as its title: 14 signs for "The Lighthouse", 5 for "Loose", 1 for
  // "C".
  EXPECT_EQ(
      buildTxt(picked),
      "The Lighthouse\n==============\n\n\nLoose\n-----\n\nl\n\n* * *\n\n\nC\n-\n\nc\n\n* * *\n\n");
}

TEST(ChapterSelection, AnEmptyChoiceOrAChapterNotInTheStoryIsRefused) {
  // One unknown id refuses the whole choice, even beside a good one, and a deleted chapter counts
  // as unknown.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "No chapters chosen to export"},
      {{"a", "nowhere"}, "Chapter not found in this story: nowhere"},
      {{"gone"}, "Chapter not found in this story: gone"},
  };
  for (const auto& [chosen, message] : cases) {
    try {
      selectChapters(fourChapters(), chosen);
      ADD_FAILURE() << "accepted " << message;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(ChapterNumbers, ListsAndRangesGiveEachChapterOnceInOrder) {
  // Typed numbers start at 1 and results at 0. "6,2-3,1-2" gives 5, then 1 and 2, then 0 and 1;
  // sorted and without the repeat that is 0, 1, 2, 5.
  const std::vector<std::pair<const char*, std::vector<std::size_t>>> cases = {
      {"1-3,5", {0, 1, 2, 4}},     {"5", {4}},
      {" 2 , 4 - 4 ", {1, 3}},     {"3,1,3", {0, 2}},
      {"1-6", {0, 1, 2, 3, 4, 5}}, {"6,2-3,1-2", {0, 1, 2, 5}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parseChapterNumbers(text, 6), expected) << text;
}

TEST(ChapterNumbers, AMalformedListOrANumberOutOfRangeIsRefusedWithAClearMessage) {
  const std::string malformed =
      "Chapters must be numbers or ranges joined by commas, such as 1-3,5; not ";
  // A number too big for 64 bits counts as malformed, not as out of range. "4-9" is blamed on its
  // end, 9, and "4-2" is refused rather than swapped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", malformed + "\"\""},
      {"1,,2", malformed + "\"1,,2\""},
      {"1-", malformed + "\"1-\""},
      {"-2", malformed + "\"-2\""},
      {"one", malformed + "\"one\""},
      {"+1", malformed + "\"+1\""},
      {"1.5", malformed + "\"1.5\""},
      {"1-2-3", malformed + "\"1-2-3\""},
      {"99999999999999999999999", malformed + "\"99999999999999999999999\""},
      {"0", "There is no chapter 0: the story has 6 chapters"},
      {"2,7", "There is no chapter 7: the story has 6 chapters"},
      {"4-9", "There is no chapter 9: the story has 6 chapters"},
      {"4-2", "The range 4-2 runs backwards; write 2-4"},
  };
  for (const auto& [text, message] : cases) {
    try {
      parseChapterNumbers(text, 6);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
  // A story of one chapter needs the singular "1 chapter" in the message.
  try {
    parseChapterNumbers("2", 1);
    ADD_FAILURE() << "accepted 2 of 1";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "There is no chapter 2: the story has 1 chapter");
  }
}

}  // namespace
}  // namespace velnor
