// "Export story bible": the bible's entries, in the views' order, with the story's own fields and
// the relationships, read back from the Word document and the PDF with pandoc and pdftotext.
#include "core/export/bible_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "core/base/error.h"
#include "core/store/bible_fields.h"
#include "export/export_fixtures.h"

namespace velnor {
namespace {

using namespace export_testing;

// Builds the bible that these tests share: two characters, one location, two world notes and one
// relationship, all with fixed ids. The field definitions sit on the story as JSON and each entry
// holds only its values, keyed by field id, so an id changed here must change in the values too.
BibleContent sampleBible() {
  BibleContent b;
  b.story.id = "st1";
  b.story.title = "Harbour";
  b.story.character_fields = R"([{"id":"f1","name":"Age","kind":"number","options":[]},)"
                             R"({"id":"f2","name":"Secret","kind":"long_text","options":[]}])";
  b.story.location_fields = R"([{"id":"g1","name":"Climate","kind":"short_text","options":[]}])";
  auto character = [&](const char* id, const char* name, const char* values) {
    Character c;
    c.id = id;
    c.story_id = "st1";
    c.name = name;
    c.field_values = values;
    b.characters.push_back(c);
  };
  // Ada's secret holds an ampersand and angle brackets on purpose, to show that field values are
  // escaped on their way into the markup. Bo's empty object covers a character with no values for
  // the story's fields.
  character("c1", "Ada Quill", R"({"f1":31,"f2":"She & the <sea>"})");
  character("c2", "Bo Marsh", "{}");
  b.characters[0].role = "protagonist";
  Location l;
  l.id = "l1";
  l.story_id = "st1";
  l.name = "Saltmarsh";
  l.field_values = R"({"g1":"Foggy"})";
  b.locations.push_back(l);
  // Two notes in two categories, since each category becomes a chapter of its own.
  for (auto [id, category, title] :
       {std::tuple{"n1", "History", "The Flood"}, std::tuple{"n2", "Magic", "Tides"}}) {
    WorldNote n;
    n.id = id;
    n.story_id = "st1";
    n.category = category;
    n.title = title;
    n.content = std::string("About ") + title;
    b.worldNotes.push_back(n);
  }
  Relationship r;
  r.id = "r1";
  r.story_id = "st1";
  r.from_character_id = "c1";
  r.to_character_id = "c2";
  r.kind = "rival";
  r.note = "since school";
  b.relationships.push_back(r);
  return b;
}

// Where each of `words` first appears in `text`, which must be increasing.
void expectInOrder(const std::string& text, const std::vector<std::string>& words) {
  // End of the last match, where the next search starts. A word listed twice therefore has to
  // appear twice, and one that occurs only before its predecessor counts as missing.
  size_t at = 0;
  for (const auto& w : words) {
    size_t found = text.find(w, at);
    // A fatal assertion leaves only this helper; the test that called it carries on.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << w << "\n" << text;
    at = found + w.size();
  }
}

TEST(BibleExport, SectionsComeInTheViewsOrderWithOwnFieldsAndBothEndsOfARelationship) {
  StoryContent s = bibleAsStory(sampleBible());
  EXPECT_EQ(s.story.title, "Harbour - Story bible");
  std::vector<std::string> chapters;
  for (const auto& c : s.chapters) chapters.push_back(c.title);
  EXPECT_EQ(chapters, (std::vector<std::string>{"Characters", "Locations", "World Notes: History",
                                                "World Notes: Magic"}));
  // Each entry becomes one scene: two characters, one location and two notes make five. The
  // indices below follow that order, so 0 is Ada, 1 is Bo and 2 is Saltmarsh.
  ASSERT_EQ(s.scenes.size(), 5u);
  const std::string& ada = *s.scenes[0].content;
  expectInOrder(ada, {"Role:", "protagonist", "Age:", "31", "Secret", "She &amp; the &lt;sea&gt;",
                      "Relationships", "Bo Marsh", "(rival)", "since school"});
  // The relationship is stored once, from Ada to Bo, yet Bo's scene has to name Ada as well.
  EXPECT_NE(s.scenes[1].content->find("Ada Quill</strong> (rival)"), std::string::npos);
  EXPECT_NE(s.scenes[2].content->find("Climate:</strong> Foggy"), std::string::npos);
}

TEST(BibleExport, APortraitGoesUnderItsCharactersNameInTheWordDocument) {
  BibleContent b = sampleBible();
  // Only the second character gets a portrait, so exactly one picture reference is expected in the
  // document, numbered 1 although its owner comes second.
  b.characters[1].image = pngDataUrl(8, 12);
  std::string zip = buildBible(ExportFormat::Docx, b, options());
  std::string document = entry(zip, "word/document.xml");
  size_t name = document.find("Bo Marsh");
  size_t picture = document.find("r:embed=\"rIdPicture1\"");
  ASSERT_NE(picture, std::string::npos);
  EXPECT_LT(name, picture);
  EXPECT_EQ(occurrences(document, "rIdPicture"), 1u);
  // A picture in a Word package takes more than the reference in the text: the relationship that
  // resolves its id, a declared content type and the image part itself. Each is checked
  // separately.
  EXPECT_TRUE(contains(entry(zip, "word/_rels/document.xml.rels"), "media/picture1.png"));
  EXPECT_TRUE(contains(entry(zip, "[Content_Types].xml"), "/word/media/picture1.png"));
  EXPECT_FALSE(entry(zip, "word/media/picture1.png").empty());
  // A story's own export carries no pictures of its characters.
  EXPECT_FALSE(contains(entry(buildDocx(richStory(), {}, "", kExportTime), "word/document.xml"),
                        "rIdPicture"));
}

TEST(BibleExport, OnlyWordAndPdfAreOffered) {
  // The format is refused with an exception, so no empty or partial file comes back.
  EXPECT_THROW(buildBible(ExportFormat::Epub, sampleBible(), options()), Error);
}

TEST(BibleExport, TheWordDocumentAndThePdfReadBackWithRealTools) {
  VELNOR_REQUIRE_TOOL(haveTool("pandoc") && haveTool("pdftotext"), "pandoc and pdftotext");
  TempDir dir;
  const std::vector<std::string> order = {
      "Characters", "Ada Quill", "Age",     "31",        "Bo Marsh", "rival", "Locations",
      "Saltmarsh",  "Foggy",     "History", "The Flood", "Magic",    "Tides"};
  BibleContent bible = sampleBible();
  bible.characters[0].image = pngDataUrl(8, 12);
  for (auto [format, name] :
       {std::pair{ExportFormat::Docx, "bible.docx"}, std::pair{ExportFormat::Pdf, "bible.pdf"}}) {
    std::string path = (dir / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool below opens the file.
    std::ofstream(path, std::ios::binary) << buildBible(format, bible, options("Ann"));
    std::string text;
    // Both commands have to print to standard output: pandoc does so by itself, while pdftotext
    // needs the closing dash or it writes a file beside the PDF.
    std::string command = format == ExportFormat::Docx ? "pandoc -t plain " + path
                                                       : "pdftotext -layout " + path + " -";
    ASSERT_EQ(runTool(command, text), 0) << text;
    expectInOrder(text, order);
  }
  // Reads the PDF that the loop above left in the directory. The tool is optional here, so without
  // it the test still checks the text.
  if (haveTool("pdfimages")) {
    std::string images;
    ASSERT_EQ(runTool("pdfimages -list " + (dir / "bible.pdf").string(), images), 0) << images;
    EXPECT_NE(images.find(" 8    12 "), std::string::npos) << images;  // the portrait, whole
  }
}

}  // namespace
}  // namespace velnor
