/*
 * Generates sample stories in the fixture's store and checks them from two sides: the totals the
 * generator returns against SQL over the stored rows, and those rows against countWords. Further
 * tests call sampleSceneHtml directly and ask for libraries of nothing. The last one checks the
 * error loadStoryContent gives for a story it cannot find.
 */
#include "core/sample/sample_library.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/export/export_service.h"
#include "core/store/manuscript_repository.h"
#include "core/store/story_bible_repository.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

class SampleLibraryTest : public testing::StoreTest {};

TEST_F(SampleLibraryTest, GeneratesAboutTheWordsAskedForWithConsistentCounts) {
  SampleLibraryResult r = generateSampleLibrary(ctx, {20000, 2, 7});
  EXPECT_EQ(r.stories, 2);
  EXPECT_EQ(r.scenes, 100);
  // Prose comes in whole scenes, so the total may miss the request by 5%: 20000 words allow 19000
  // to 21000.
  EXPECT_NEAR(static_cast<double>(r.words), 20000, 20000 * 0.05);
  EXPECT_GT(r.parts, 0);
  // Every stored count is the counting rule's, and every chapter total the sum of its scenes.
  EXPECT_EQ(count("SELECT COUNT(*) FROM chapters c WHERE word_count != "
                  "(SELECT COALESCE(SUM(word_count), 0) FROM scenes s WHERE s.chapter_id = c.id)"),
            0);
  auto q = ctx.database().query("SELECT content, word_count FROM scenes");
  // Counted because a query without rows would skip the loop and let the test pass unchecked.
  int checked = 0;
  while (q.step()) {
    EXPECT_EQ(static_cast<int64_t>(countWords(q.getText(0))), q.getInt(1));
    ++checked;
  }
  EXPECT_EQ(checked, 100);
  EXPECT_EQ(count("SELECT SUM(word_count) FROM scenes"), r.words);
  // Each story has the structure an export needs: unassigned and part chapters, a bible.
  for (const Story& s : ctx.manuscript().getStories()) {
    StoryContent content = loadStoryContent(ctx, s.id);
    EXPECT_EQ(content.characters.size(), 6u);
    EXPECT_EQ(content.locations.size(), 4u);
    EXPECT_FALSE(content.chapters.front().part_id.has_value());
  }
}

TEST_F(SampleLibraryTest, SameSeedGivesTheSameProse) {
  EXPECT_EQ(sampleSceneHtml(3, 250), sampleSceneHtml(3, 250));
  EXPECT_NE(sampleSceneHtml(3, 250), sampleSceneHtml(4, 250));
  EXPECT_NEAR(static_cast<double>(countWords(sampleSceneHtml(3, 250))), 250, 10);
}

TEST_F(SampleLibraryTest, RefusesEmptyRequests) {
  EXPECT_THROW(generateSampleLibrary(ctx, {0, 1, 1}), Error);
  EXPECT_THROW(generateSampleLibrary(ctx, {10, 0, 1}), Error);
  // Both refusals must come before a story row is written.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 0);
}

TEST_F(SampleLibraryTest, ExportServiceRefusesDeletedOrUnknownStories) {
  Story s = ctx.manuscript().createStory("Gone");
  ctx.manuscript().deleteStory(s.id);
  try {
    loadStoryContent(ctx, s.id);
    // Reached if nothing was thrown; it records a failure without throwing, so the handler below
    // does not hide it.
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Story not found: " + s.id);
  }
  EXPECT_THROW(loadStoryContent(ctx, "nope"), Error);
}

}  // namespace
}  // namespace velnor
