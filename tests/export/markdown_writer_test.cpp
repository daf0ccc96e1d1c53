// The Markdown export: its text for the fixture stories, inline edge cases that must read back
// as they were written, and pandoc's reading of the file.
#include <gtest/gtest.h>

#include <fstream>

#include "core/export/export.h"
#include "core/import/manuscript_import.h"
#include "core/text/formatted_text.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::blocksOf;
using export_testing::formattedStory;
using export_testing::options;
using export_testing::richStory;
using export_testing::StoryBuilder;

// Compares the whole output with stored files, so a deliberate change in the writer's format means
// updating both references.
TEST(MarkdownWriter, FixtureStoriesMatchTheirReferenceFiles) {
  export_testing::expectMatchesReference(buildMarkdown(formattedStory(), options("Ada Lake")),
                                         "md/formatted.md");
  export_testing::expectMatchesReference(buildMarkdown(richStory(), options("O'Hara")),
                                         "md/rich.md");
}

// The title is a single-quoted YAML string: the apostrophe is doubled and the double quotes stay
// as they are. With no author set, the author line is missing altogether rather than empty.
TEST(MarkdownWriter, FrontMatterHoldsTheTitleAndTheAuthorOnlyWhenSet) {
  StoryContent c = StoryBuilder("It's \"Here\"").chapter("c", "One", 0).build();
  EXPECT_EQ(buildMarkdown(c, options()), "---\ntitle: 'It''s \"Here\"'\n---\n\n# One\n");
  EXPECT_EQ(buildMarkdown(c, options("Ann")),
            "---\ntitle: 'It''s \"Here\"'\nauthor: 'Ann'\n---\n\n# One\n");
}

// Exports one scene and imports the result, so writer and reader are tested as a pair.
std::string roundTrip(const std::string& html) {
  StoryContent c = StoryBuilder("T").chapter("c", "C", 0).scene("s", "", html).build();
  ImportedManuscript m = readManuscript(buildMarkdown(c, options()), ManuscriptFormat::Markdown);
  // Guards the indexing below. A returned text is used because ASSERT macros need a void function,
  // and it then fails the caller's comparison.
  if (m.chapters.size() != 1 || m.chapters[0].scenes.size() != 1) return "wrong shape";
  return m.chapters[0].scenes[0].html;
}

TEST(MarkdownWriter, MarksAtAwkwardEdgesReadBackAsWritten) {
  // Each case holds something Markdown could misread. In the first, a closing * after a space does
  // not end emphasis, yet the space must come back inside the mark. Others begin a paragraph with
  // characters that would start a list, heading, rule or quote.
  const char* cases[] = {
      "<p><em>ship </em>sailed <strong> bold</strong>x</p>",
      "<p>word<em>\u2014dash</em>word and <strong>\"quoted\"</strong>s</p>",
      "<p><em>a</em><strong>b</strong><em>c</em> <s>~tilde~</s> <u>*star*</u></p>",
      "<p><em>across<br></em>after <strong>x<br>y</strong></p>",
      "<p>1. not a list, # not a heading, * * * not a break_, [no link](x) &lt;b&gt;</p>",
      "<p>* * *</p><p>#</p><p>***</p><p>- not a list</p><p>&gt; not a quote</p>",
      "<p><strong><em>both</em></strong><em> then</em> <s><u>two</u></s></p>",
      "<blockquote><ul><li><p>listed quote</p></li></ul></blockquote>"
      "<ul><li><p>item</p><blockquote><p>quoted in item</p></blockquote><p>more</p></li>"
      "<li><p>next</p></li></ul>",
      "<h1>Big</h1><h2>Middle</h2><h3>Small</h3><hr><blockquote><blockquote><p>deep</p>"
      "</blockquote></blockquote><ol start=\"7\"><li><p>seven</p><ol><li><p>one</p></li></ol></li>"
      "</ol>",
  };
  for (const char* html : cases) {
    SCOPED_TRACE(html);
    // Both sides pass through blocksOf, so the comparison is between parsed blocks and not between
    // HTML strings.
    EXPECT_EQ(blocksOf(roundTrip(html)), blocksOf(html));
  }
}

TEST(MarkdownWriter, AChapterOrPartWithoutATitleIsStillOne) {
  StoryContent c = StoryBuilder("T")
                       .part("p", "", 0)
                       .chapter("a", "", 0, "p")
                       .scene("s1", "", "<p>one</p>")
                       .chapter("b", "", 1, "p")
                       .scene("s2", "", "<p>two</p>")
                       .build();
  std::string md = buildMarkdown(c, options());
  // Part and chapter are both level-one headings here, so the hidden comments are what tells an
  // untitled part from an untitled chapter.
  EXPECT_NE(md.find("# <!-- part -->\n\n# <!-- untitled -->\n\none"), std::string::npos) << md;
  ImportedManuscript m = readManuscript(md, ManuscriptFormat::Markdown);
  ASSERT_EQ(m.chapters.size(), 2u);
  // One part with an empty title must survive, and the second chapter must still point to it by
  // index 0.
  EXPECT_EQ(m.parts, std::vector<std::string>{""});
  EXPECT_EQ(m.chapters[1].part, 0u);
  EXPECT_EQ(m.chapters[1].scenes.at(0).html, "<p>two</p>");
}

TEST(MarkdownWriter, PandocReadsTheMarksListsAndQuotes) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  export_testing::TempDir dir;
  std::string path = (dir / "story.md").string();
  // Goes through exportStory, unlike the tests above, because pandoc needs a file on disk to read.
  exportStory(ExportFormat::Markdown, formattedStory(), options("Ada Lake"), path);
  std::string out;
  ASSERT_EQ(export_testing::runTool("pandoc -f gfm -t markdown '" + path + "'", out), 0) << out;
  // The expected texts are in pandoc's own Markdown style, not the writer's: list markers, for
  // instance, are padded to four columns. They show how pandoc understood the file.
  for (const char* expected :
       {"The *ship* was **bold** and ~~gone~~.", "1.  first\n2.  second", "> quoted",
        "-   right after\n    -   nested", "3.  third\n4.  fourth", "*across\\\nthe break*",
        "# Setting Sail", "## Harbour"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

}  // namespace
}  // namespace velnor
