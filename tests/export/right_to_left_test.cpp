// Right-to-left paragraphs keep their direction in every formatted export, as other programs
// read them back: pandoc for the Word document and the book, pdftotext for the PDF's order.
#include <gtest/gtest.h>

#include <fstream>

#include "core/export/export.h"
#include "core/export/pdf_bidi.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::contains;
using export_testing::entry;
using export_testing::runTool;
using export_testing::StoryBuilder;
using export_testing::TempDir;

// "Shalom, world" in Hebrew, a Hebrew paragraph set right to left holding a Latin name, and an
// English one.
const char* const kHebrew = "שלום עולם";
StoryContent hebrewStory(const std::string& language = "") {
  StoryBuilder b("Letters");
  b.chapter("ch1", "One", 0)
      .scene("s1", "",
             std::string("<p>") + kHebrew + "</p><p dir=\"rtl\">אני גר ב-Paris.</p>" +
                 "<p>Plain English.</p><ul><li dir=\"rtl\"><p dir=\"rtl\">פריט</p></li></ul>");
  b.content().story.language = language;
  return b.build();
}

std::string write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(RightToLeft, TheWordDocumentMarksRightToLeftParagraphsAndRunsAndPandocReadsThem) {
  std::string docx = buildDocx(hebrewStory(), ExportSettings{}, "", export_testing::kExportTime);
  std::string body = entry(docx, "word/document.xml");
  // Three right-to-left paragraphs (the first by its first letter), not the English one.
  EXPECT_EQ(export_testing::occurrences(body, "<w:bidi/>"), 3u);
  EXPECT_TRUE(
      contains(body, "<w:rPr><w:rtl/></w:rPr><w:t xml:space=\"preserve\">" + std::string(kHebrew)));
  EXPECT_TRUE(contains(body, "<w:r><w:t xml:space=\"preserve\">Plain English.</w:t></w:r>"));

  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  TempDir dir;
  std::string html;
  ASSERT_EQ(runTool("pandoc -f docx -t html '" + write(dir, "he.docx", docx) + "'", html), 0)
      << html;
  EXPECT_TRUE(contains(html, "dir=\"rtl\"")) << html;
  EXPECT_TRUE(contains(html, kHebrew)) << html;
}

TEST(RightToLeft, TheBookGivesEachParagraphItsDirectionAndARightToLeftStoryItsPageProgression) {
  std::string hebrew = buildEpub(hebrewStory("he"), export_testing::options());
  std::string english = buildEpub(hebrewStory("en-GB"), export_testing::options());
  EXPECT_TRUE(contains(entry(hebrew, "OEBPS/content.opf"),
                       "<spine toc=\"ncx\" page-progression-direction=\"rtl\">"));
  EXPECT_TRUE(contains(entry(english, "OEBPS/content.opf"), "<spine toc=\"ncx\">"));
  std::string chapter = entry(english, "OEBPS/chapter1.xhtml");
  EXPECT_TRUE(contains(chapter, std::string("<p dir=\"rtl\">") + kHebrew + "</p>")) << chapter;
  EXPECT_TRUE(contains(chapter, "<p>Plain English.</p>"));
  EXPECT_TRUE(contains(chapter, "<li dir=\"rtl\">"));
  EXPECT_TRUE(contains(entry(hebrew, "OEBPS/chapter1.xhtml"), "lang=\"he\" dir=\"rtl\""));

  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  TempDir dir;
  std::string html;
  ASSERT_EQ(runTool("pandoc -f epub -t html '" + write(dir, "he.epub", english) + "'", html), 0)
      << html;
  // pandoc keeps no direction from a book: the text in its order is what it can show.
  EXPECT_TRUE(contains(html, std::string("<p>") + kHebrew + "</p>")) << html;
  EXPECT_TRUE(contains(html, "<p>אני גר ב-Paris.</p>")) << html;
}

TEST(RightToLeft, OpenDocumentParagraphsWriteRightToLeft) {
  std::string content = entry(buildOdt(hebrewStory(), export_testing::options()), "content.xml");
  // One right-to-left style over the body's and one over the list's paragraph style.
  EXPECT_EQ(export_testing::occurrences(content, "style:writing-mode=\"rl-tb\""), 2u) << content;
  EXPECT_TRUE(contains(content,
                       "<style:style style:name=\"P4\" style:family=\"paragraph\" "
                       "style:parent-style-name=\"Text_20_body\"><style:paragraph-"
                       "properties style:writing-mode=\"rl-tb\"/>"));
  EXPECT_TRUE(contains(content, std::string("<text:p text:style-name=\"P4\">") + kHebrew));
  EXPECT_TRUE(contains(content, "<text:p text:style-name=\"Text_20_body\">Plain English."));
}

TEST(RightToLeft, ThePdfPrintsHebrewInReadingOrderAtTheRight) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pdftotext"), "pdftotext");
  TempDir dir;
  std::string pdf = write(dir, "he.pdf", buildPdf(hebrewStory(), ExportSettings{}));
  std::string text, layout;
  ASSERT_EQ(runTool("pdftotext '" + pdf + "' -", text), 0) << text;
  ASSERT_EQ(runTool("pdftotext -layout '" + pdf + "' -", layout), 0) << layout;
  // pdftotext gives right-to-left text back in logical order when it was printed visually.
  EXPECT_TRUE(contains(text, kHebrew)) << text;
  EXPECT_TRUE(contains(text, "Paris")) << text;
  // Right-aligned: far more room before the Hebrew line than before the English one.
  auto indentOf = [&](const std::string& needle) {
    std::size_t at = layout.find(needle);
    if (at == std::string::npos) return std::size_t{0};
    std::size_t lineStart = layout.rfind('\n', at);
    return at - (lineStart == std::string::npos ? 0 : lineStart + 1);
  };
  EXPECT_GT(indentOf(kHebrew), indentOf("Plain English.") + 20) << layout;
}

TEST(RightToLeft, ALineIsCutIntoRunsInTheOrderTheyStandOnThePage) {
  std::string line = "אב Cd גד";
  auto runs = pdf::visualRuns(line, 0, line.size(), true);
  ASSERT_EQ(runs.size(), 3u);
  // From the left: the last Hebrew word, then the Latin one, then the first Hebrew word.
  EXPECT_EQ(line.substr(runs[0].begin, runs[0].end - runs[0].begin), " גד");
  EXPECT_EQ(line.substr(runs[1].begin, runs[1].end - runs[1].begin), "Cd");
  EXPECT_EQ(line.substr(runs[2].begin, runs[2].end - runs[2].begin), "אב ");
  EXPECT_TRUE(runs[0].rtl && !runs[1].rtl && runs[2].rtl);
  EXPECT_EQ(pdf::reversedForPrint("(אב)"), "(בא)");
  // A point under a letter stays with its letter.
  EXPECT_EQ(pdf::reversedForPrint("בּא"), "אבּ");
}

}  // namespace
}  // namespace velnor
