/*
 * Checks the plain text export byte by byte. StoryBuilder makes the smallest story that shows one
 * layout rule, and buildTxt's result is compared with a literal, so each blank line counts. A
 * larger fixture is compared with a stored reference file, and the last test goes through
 * exportStory to the disk.
 */
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

TEST(TxtWriter, OneChapterWithOneUntitledSceneMatchesTheLayout) {
  StoryContent c =
      StoryBuilder("Story").chapter("ch", "One", 0).scene("s", "", "<p>Hi</p>").build();
  EXPECT_EQ(buildTxt(c), "Story\n=====\n\n\nOne\n---\n\nHi\n\n* * *\n\n");
}

TEST(TxtWriter, SceneWithTitleButNoContentGivesTitleAndBreak) {
  StoryContent c = StoryBuilder("S").chapter("ch", "C", 0).scene("s", "Dawn", "").build();
  EXPECT_EQ(buildTxt(c), "S\n=\n\n\nC\n-\n\n[Dawn]\n\n* * *\n\n");
}

TEST(TxtWriter, ContentThatConvertsToNothingStillGetsItsBlankLines) {
  StoryContent c = StoryBuilder("S").chapter("ch", "C", 0).scene("s", "", "<p></p>").build();
  // The empty text is followed by its own blank line, which gives four line feeds in a row between
  // the underline and the break.
  EXPECT_EQ(buildTxt(c), "S\n=\n\n\nC\n-\n\n\n\n* * *\n\n");
}

TEST(TxtWriter, ChapterWithoutScenesGivesItsHeadingOnly) {
  StoryContent c = StoryBuilder("S").synopsis("Short.").chapter("a", "Empty", 0).build();
  EXPECT_EQ(buildTxt(c), "S\n=\n\nShort.\n\n\nEmpty\n-----\n\n");
}

TEST(TxtWriter, UnderlinesCountUtf16UnitsOfTheTitle) {
  StoryContent c = StoryBuilder("\U0001F30A\U0001F319\u2728").chapter("ch", "Caf\u00e9", 0).build();
  std::string txt = buildTxt(c);
  EXPECT_NE(txt.find("\n=====\n"), std::string::npos);  // two waves of two units, one sparkle
  EXPECT_EQ(txt.find("\n======\n"), std::string::npos);
  // The accented letter is two bytes in UTF-8 but one UTF-16 unit, so the underline has four
  // dashes, not five.
  EXPECT_NE(txt.find("Caf\u00e9\n----\n"), std::string::npos);
}

TEST(TxtWriter, RichStoryMatchesReference) {
  export_testing::expectMatchesReference(buildTxt(export_testing::richStory()), "txt/rich.txt");
}

TEST(TxtWriter, ExportWritesTheFileAndAFailedWriteLeavesNothing) {
  export_testing::TempDir dir;
  std::string path = (dir / "Story.txt").string();
  StoryContent c =
      StoryBuilder("Story").chapter("ch", "One", 0).scene("s", "", "<p>Hi</p>").build();
  exportStory(ExportFormat::Txt, c, {}, path);
  EXPECT_EQ(export_testing::readFile(path), buildTxt(c));

  // The parent folder does not exist, so the write must fail with an Error and create no file.
  std::string unwritable = (dir / "missing-folder" / "Story.txt").string();
  EXPECT_THROW(exportStory(ExportFormat::Txt, c, {}, unwritable), Error);
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

}  // namespace
}  // namespace velnor
