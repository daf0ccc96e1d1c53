/*
 * Checks the order in which a story's rows reach an export, and the names given to exported files.
 * Most tests build a small StoryContent in memory, pass its rows to the ordering functions and
 * compare ids. The functions return pointers to the rows, so the content has to stay alive while
 * the result is read. Nothing is written to disk.
 */
#include <gtest/gtest.h>

#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

// Reads through the pointers, so the content they came from must still exist; copying the ids
// gives plain values to compare.
std::vector<std::string> ids(const std::vector<const Chapter*>& chapters) {
  std::vector<std::string> out;
  for (const Chapter* c : chapters) out.push_back(c->id);
  return out;
}

TEST(ContentOrder, ChaptersWithoutAPartComeFirstWhateverTheirPositions) {
  // "a" has the lowest position, 0, yet comes last because it is in a part; the two loose chapters
  // sort between themselves, 3 before 9.
  StoryContent c = StoryBuilder()
                       .part("p1", "One", 0)
                       .chapter("a", "In part", 0, "p1")
                       .chapter("b", "Loose late", 9)
                       .chapter("c", "Loose early", 3)
                       .build();
  EXPECT_EQ(ids(orderedChapters(c.story, c.chapters, c.parts)),
            (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ContentOrder, PartsFollowTheirPositionsAndChaptersTheirsWithinEachPart) {
  // Positions are compared only within a part: "z" at 1 follows "y" at 2, because part One comes
  // before part Two.
  StoryContent c = StoryBuilder()
                       .part("p2", "Two", 1)
                       .part("p1", "One", 0)
                       .chapter("x", "Two/b", 7, "p2")
                       .chapter("y", "One/b", 2, "p1")
                       .chapter("z", "Two/a", 1, "p2")
                       .chapter("w", "One/a", 0, "p1")
                       .build();
  EXPECT_EQ(ids(orderedChapters(c.story, c.chapters, c.parts)),
            (std::vector<std::string>{"w", "y", "z", "x"}));
}

TEST(ContentOrder, EqualPositionsKeepTheOrderTheRowsAreHeldIn) {
  // "b" and "a" share position 1 and stay as added; breaking the tie by id or title would put "a"
  // first.
  StoryContent c =
      StoryBuilder().chapter("b", "B", 1).chapter("a", "A", 1).chapter("c", "C", 0).build();
  EXPECT_EQ(ids(orderedChapters(c.story, c.chapters, c.parts)),
            (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ContentOrder, DeletedRowsAndOtherStoriesNeverReachAnExport) {
  StoryBuilder b;
  // A chapter whose part is deleted or missing is dropped and does not become a loose one, though
  // its own row is not deleted.
  b.part("gone", "Deleted part", 0, true)
      .part("p", "Live part", 1)
      .chapter("ofDeletedPart", "x", 0, "gone")
      .chapter("deleted", "x", 1, std::nullopt, true)
      .chapter("ofMissingPart", "x", 2, "nowhere")
      .chapter("live", "x", 3, "p")
      .scene("s1", "", "<p>a</p>")
      .scene("s2", "", "<p>b</p>")
      .deleteLastScene();
  // Added by hand because it must carry another story's id; it has no part, so nothing but that id
  // keeps it out.
  Chapter other;
  other.id = "other";
  other.story_id = "story-2";
  other.title = "Elsewhere";
  b.content().chapters.push_back(other);
  const StoryContent& c = b.build();
  EXPECT_EQ(ids(orderedChapters(c.story, c.chapters, c.parts)), (std::vector<std::string>{"live"}));
  // Index 3 is "live", the fourth chapter added. Both scenes belong to it, and s2 was deleted
  // after being added.
  auto scenes = scenesOfChapter(c.chapters[3], c.scenes);
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]->id, "s1");
}

TEST(ContentOrder, ScenesFollowTheirPositionsStably) {
  StoryContent c = StoryBuilder()
                       .chapter("ch", "C", 0)
                       .scene("late", "", "", 4)
                       .scene("tieFirst", "", "", 1)
                       .scene("tieSecond", "", "", 1)
                       .build();
  // The scene at 4 is held first but comes last, and the two at 1 keep their order.
  std::vector<std::string> got;
  for (const Scene* s : scenesOfChapter(c.chapters[0], c.scenes)) got.push_back(s->id);
  EXPECT_EQ(got, (std::vector<std::string>{"tieFirst", "tieSecond", "late"}));
}

TEST(ContentOrder, PartTitleOfNamesTheHeldPartOnly) {
  StoryContent c = StoryBuilder()
                       .part("p", "The Part", 0)
                       .chapter("in", "x", 0, "p")
                       .chapter("loose", "x", 1)
                       .chapter("orphan", "x", 2, "missing")
                       .build();
  // A chapter with no part and one whose part id matches no row both give no title, rather than an
  // empty one or an error.
  EXPECT_EQ(partTitleOf(c.chapters[0], c.parts), "The Part");
  EXPECT_EQ(partTitleOf(c.chapters[1], c.parts), std::nullopt);
  EXPECT_EQ(partTitleOf(c.chapters[2], c.parts), std::nullopt);
}

TEST(ExportFormats, SuggestedNamesKeepTheTitleAsStored) {
  Story story;
  // The slash, colon and quotes come back unchanged in the names below. Manuscript and Book add a
  // suffix, since their extensions are those of the plain Word and PDF exports.
  story.title = "A/B: \"C\"";
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Txt), "A/B: \"C\".txt");
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Manuscript), "A/B: \"C\" - Manuscript.docx");
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Markdown), "A/B: \"C\".md");
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Odt), "A/B: \"C\".odt");
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Book), "A/B: \"C\" - Print.pdf");
  story.title = "";
  EXPECT_EQ(suggestedFileName(story, ExportFormat::Epub), ".epub");
  // Turns each id into a format and back, so the two lookups must agree; an unknown id gives no
  // value instead of throwing.
  for (const char* id : {"txt", "docx", "pdf", "book", "epub", "manuscript", "md", "odt"})
    EXPECT_EQ(exportFormatId(*exportFormatFromId(id)), std::string(id));
  EXPECT_EQ(exportFormatFromId("backup"), std::nullopt);
}

}  // namespace
}  // namespace velnor
