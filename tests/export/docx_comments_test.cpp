// The writer's comments in the Word document: only when asked for, on their words, as Word
// comments (comments.xml and the comment ranges), and read back so by pandoc.
#include <gtest/gtest.h>

#include <fstream>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::entry;
using export_testing::kExportTime;

// One scene that holds the awkward cases. The data-comment ids in the text tie words to the
// comment list: c1 runs into bold text, c2 is resolved, c3 covers an escaped ampersand, c4 is
// split over two paragraphs, and c9 has no words in the text.
StoryContent commentedStory() {
  StoryContent c =
      export_testing::StoryBuilder("T")
          .chapter("a", "A", 0)
          .scene("s1", "",
                 "<p>She <span data-comment=\"c1\">left the <strong>door</strong></span> open.</p>"
                 "<p><span data-comment=\"c2\">Resolved words</span> and <span "
                 "data-comment=\"c3\">one &amp; two</span></p><p><span "
                 "data-comment=\"c4\">across</span></p><p><span "
                 "data-comment=\"c4\">paragraphs</span></p>")
          .build();
  // The comments are JSON text. In a raw string the \n stays two characters, so it becomes a line
  // break only when the JSON is parsed.
  c.scenes[0].comments = R"([
    {"id":"c1","text":"Why <now>?\nSay more.","created_at":"2027-01-02T10:00:00.000Z","resolved":false},
    {"id":"c2","text":"done","created_at":"2027-01-02T10:01:00.000Z","resolved":true},
    {"id":"c3","text":"Check & fix","created_at":"2027-01-02T10:02:00.000Z","resolved":false},
    {"id":"c4","text":"Long one","created_at":"2027-01-02T10:03:00.000Z","resolved":false},
    {"id":"c9","text":"Its words are gone","created_at":"2027-01-02T10:04:00.000Z","resolved":false}])";
  return c;
}

// Moves on by one character after each match, so overlapping matches would count too.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DocxComments, AreLeftOutUnlessTheWriterAsksForThem) {
  std::string docx = buildDocx(commentedStory(), ExportSettings{}, "Ada", kExportTime);
  EXPECT_FALSE(ZipReader(docx).read("word/comments.xml"));
  std::string document = entry(docx, "word/document.xml");
  // The bare word is searched for, so a leftover range, reference or attribute of a comment would
  // each fail the check. The next line makes sure that the commented words themselves are still
  // there.
  EXPECT_EQ(document.find("comment"), std::string::npos);
  EXPECT_NE(document.find(">left the </w:t>"), std::string::npos);
  EXPECT_EQ(entry(docx, "[Content_Types].xml").find("comments"), std::string::npos);
}

TEST(DocxComments, OpenCommentsBecomeWordCommentsOnTheirWords) {
  ExportSettings s;
  s.includeComments = true;
  std::string docx = buildDocx(commentedStory(), s, "Ada", kExportTime);
  std::string comments = entry(docx, "word/comments.xml");
  // Numbered in reading order; the resolved one and the one without words left out.
  EXPECT_EQ(countOf(comments, "<w:comment "), 3u);
  // The line break in the comment splits it into two paragraphs, the angle brackets are escaped,
  // and the milliseconds are dropped from the date.
  EXPECT_NE(comments.find("<w:comment w:id=\"0\" w:author=\"Ada\" w:date=\"2027-01-02T10:00:00Z\">"
                          "<w:p><w:r><w:t xml:space=\"preserve\">Why &lt;now&gt;?</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t xml:space=\"preserve\">Say more.</w:t></w:r></w:p>"
                          "</w:comment>"),
            std::string::npos)
      << comments;
  // c3 gets number 1, not 2, because the resolved c2 uses up no number; c4 then gets 2.
  EXPECT_NE(comments.find("w:id=\"1\" w:author=\"Ada\" w:date=\"2027-01-02T10:02:00Z\""),
            std::string::npos);
  EXPECT_NE(comments.find("Check &amp; fix"), std::string::npos);
  EXPECT_EQ(comments.find("done"), std::string::npos);
  EXPECT_EQ(comments.find("gone"), std::string::npos);

  std::string document = entry(docx, "word/document.xml");
  // One range encloses both runs, the plain and the bold, and the run with the reference follows
  // the end of the range.
  EXPECT_NE(document.find("<w:commentRangeStart w:id=\"0\"/><w:r><w:t xml:space=\"preserve\">left "
                          "the </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
                          "door</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference "
                          "w:id=\"0\"/></w:r>"),
            std::string::npos)
      << document;
  // c4 comes from two spans, yet it must give one start, one end and one reference like the
  // others.
  for (const char* id : {"0", "1", "2"}) {
    std::string n = std::string("w:id=\"") + id + "\"/>";
    EXPECT_EQ(countOf(document, "<w:commentRangeStart " + n), 1u) << id;
    EXPECT_EQ(countOf(document, "<w:commentRangeEnd " + n), 1u) << id;
    EXPECT_EQ(countOf(document, "<w:commentReference " + n), 1u) << id;
  }
  // The range of the comment across two paragraphs opens in the first and closes in the second.
  std::size_t start = document.find("<w:commentRangeStart w:id=\"2\"/>");
  std::size_t end = document.find("<w:commentRangeEnd w:id=\"2\"/>");
  EXPECT_NE(document.substr(start, end - start).find("</w:p><w:p>"), std::string::npos);
  EXPECT_NE(entry(docx, "[Content_Types].xml")
                .find("<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>"),
            std::string::npos);
  // Word finds the comments through this relationship, so the part needs it as well as its content
  // type.
  EXPECT_NE(entry(docx, "word/_rels/document.xml.rels").find("Target=\"comments.xml\""),
            std::string::npos);
}

TEST(DocxComments, PandocReadsTheCommentsOnTheirWords) {
  // Needs pandoc on the machine, as a second reader that does not share the exporter's own idea of
  // the format.
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  ExportSettings s;
  s.includeComments = true;
  export_testing::TempDir dir;
  std::string file = (dir / "commented.docx").string();
  // Binary mode keeps the bytes of the archive unchanged, and the temporary stream closes at the
  // end of the statement, before pandoc opens the file.
  std::ofstream(file, std::ios::binary) << buildDocx(commentedStory(), s, "Ada", kExportTime);
  std::string markdown;
  // By default pandoc drops comments when it reads a Word file; --track-changes=all keeps them in
  // the Markdown.
  ASSERT_EQ(export_testing::runTool("pandoc --track-changes=all -f docx -t markdown '" + file + "'",
                                    markdown),
            0)
      << markdown;
  EXPECT_NE(markdown.find("author=\"Ada\""), std::string::npos) << markdown;
  // The backslashes are pandoc's Markdown escapes for the angle brackets, not part of the comment.
  EXPECT_NE(markdown.find("Why \\<now\\>?"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("Check & fix"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("left the **door**"), std::string::npos) << markdown;
  EXPECT_EQ(markdown.find("done"), std::string::npos) << markdown;
}

}  // namespace
}  // namespace velnor
