// Word documents back in: the in-scene heading styles, and Velnor's own formatted export of the
// fixture holding every mark and block.
#include <gtest/gtest.h>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "core/import/manuscript_import.h"
#include "core/text/text.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::kExportTime;

// Packs a body and style definitions into the few entries these tests need. There is no
// relationships entry and no numbering entry, so the reader has to find word/document.xml and cope
// with lists without them. Both arguments go in as they are and must be well-formed XML that uses
// the w prefix.
std::string docxWith(const std::string& body, const std::string& styles) {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  ZipWriter zip(kExportTime);
  zip.add("[Content_Types].xml", "<Types/>");
  zip.add("word/document.xml",
          "<w:document xmlns:w=\"" + w + "\"><w:body>" + body + "</w:body></w:document>");
  zip.add("word/styles.xml", "<w:styles xmlns:w=\"" + w + "\">" + styles + "</w:styles>");
  return zip.finish();
}

// One paragraph with a style id and a single run. The style need not be defined in
// word/styles.xml, and the text is not escaped.
std::string styledParagraph(const std::string& style, const std::string& text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text +
         "</w:t></w:r></w:p>";
}

TEST(DocxSceneHeadings, SceneHeadingStylesByIdOrNameComeBackAsHeadingsInsideTheScene) {
  // "Titre" is named as Word names the style in any language; "SceneHeading2" has no definition.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Titre\"><w:name w:val=\"Scene Heading 1\"/>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"SceneHeading3\"><w:name w:val=\"Scene Heading "
      "3\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>";
  // Heading1 opens the chapter. Titre is recognised by its style name alone and SceneHeading2 by
  // its id alone, and neither may start a new chapter or scene: the headings stay in the scene's
  // HTML among the paragraphs.
  ImportedManuscript m = readManuscript(
      docxWith(
          styledParagraph("Heading1", "Chapter") + styledParagraph("Titre", "One") +
              styledParagraph("SceneHeading2", "Two") + "<w:p><w:r><w:t>text</w:t></w:r></w:p>" +
              styledParagraph("SceneHeading3", "Three") + styledParagraph("SceneHeading4", "Four"),
          styles),
      ManuscriptFormat::Docx);
  // These two stop the test if the sizes differ, because the lines below index the first chapter
  // and scene.
  ASSERT_EQ(m.chapters.size(), 1u);
  ASSERT_EQ(m.chapters[0].scenes.size(), 1u);
  EXPECT_EQ(m.chapters[0].title, "Chapter");
  EXPECT_EQ(m.chapters[0].scenes[0].title, "");
  // A level the editor does not have is an ordinary paragraph.
  EXPECT_EQ(m.chapters[0].scenes[0].html,
            "<h1>One</h1><h2>Two</h2><p>text</p><h3>Three</h3><p>Four</p>");
}

TEST(DocxAlignment, EachJustificationIsStoredAsTheEditorWritesIt) {
  struct Case {
    const char* jc;
    const char* attribute;
  } cases[] = {
      {"center", " style=\"text-align: center\""},
      {"right", " style=\"text-align: right\""},
      {"end", " style=\"text-align: right\""},
      {"both", " style=\"text-align: justify\""},
      {"left", ""},
      {"start", ""},
      {"", ""},
  };
  // Seven justifications are tried on a paragraph, a heading and a list item, since all three must
  // carry the same attribute.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jc);
    // For the empty string the w:jc element is left out altogether, which must give the same
    // result as left and start: no style attribute.
    std::string jc = *c.jc ? std::string("<w:jc w:val=\"") + c.jc + "\"/>" : "";
    // The style or list properties go before w:jc, the order in which WordprocessingML lists
    // paragraph properties.
    auto para = [&](const std::string& props, const std::string& text) {
      return "<w:p><w:pPr>" + props + jc + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // The list item names numbering 1, which this package does not define; it is still expected to
    // become a bullet list.
    ImportedManuscript m = readManuscript(
        docxWith(para("", "body") + para("<w:pStyle w:val=\"SceneHeading2\"/>", "heading") +
                     para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", "item"),
                 ""),
        ManuscriptFormat::Docx);
    ASSERT_EQ(m.chapters.size(), 1u);
    ASSERT_EQ(m.chapters[0].scenes.size(), 1u);
    std::string a = c.attribute;
    EXPECT_EQ(
        m.chapters[0].scenes[0].html,
        "<p" + a + ">body</p><h2" + a + ">heading</h2><ul><li><p" + a + ">item</p></li></ul>");
  }
}

// What the Word document cannot carry back: the editor's empty marks are not written.
std::string withoutKnownLosses(std::string html) {
  const std::string lost = "<em></em>";
  // The search starts from the front after each removal, so a mark that becomes empty by it goes
  // too: "<em><em></em></em>" first turns into "<em></em>" and then into nothing.
  for (std::size_t at = html.find(lost); at != std::string::npos; at = html.find(lost))
    html.erase(at, lost.size());
  return html;
}

TEST(DocxRoundTrip, TheFormattedStoryComesBackWithItsPartsChaptersScenesAndFormatting) {
  StoryContent before = export_testing::formattedStory();
  ExportSettings none;
  none.sceneDetails.enabled = false;
  none.includeTableOfContents = false;
  // The story must survive both with the default settings and without scene details and a table of
  // contents, since headings and scene breaks then have to be told apart from different
  // surroundings.
  for (const ExportSettings& settings : {ExportSettings{}, none}) {
    SCOPED_TRACE(settings.sceneDetails.enabled ? "defaults" : "no details or contents");
    ImportedManuscript m =
        readManuscript(buildDocx(before, settings, "Ada", kExportTime), ManuscriptFormat::Docx);
    EXPECT_EQ(m.title, before.story.title);
    EXPECT_EQ(m.parts, (std::vector<std::string>{"Departure"}));
    std::vector<const Chapter*> chapters =
        orderedChapters(before.story, before.chapters, before.parts);
    ASSERT_EQ(m.chapters.size(), chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      SCOPED_TRACE(chapters[i]->title);
      EXPECT_EQ(m.chapters[i].title, chapters[i]->title);
      // The fixture's chapters all belong to its one part, so each index into m.parts is 0.
      EXPECT_EQ(m.chapters[i].part, std::optional<std::size_t>(0));
      std::vector<const Scene*> scenes = scenesOfChapter(*chapters[i], before.scenes);
      ASSERT_EQ(m.chapters[i].scenes.size(), scenes.size());
      for (std::size_t j = 0; j < scenes.size(); ++j) {
        const ImportedScene& got = m.chapters[i].scenes[j];
        // Without scene details the document holds no scene names, so the scenes come back
        // untitled.
        EXPECT_EQ(got.title, settings.sceneDetails.enabled ? scenes[j]->title : "");
        EXPECT_EQ(got.html, withoutKnownLosses(*scenes[j]->content));
        // Counted on the content before the export: the empty marks that get lost hold no words,
        // so the number must not change.
        EXPECT_EQ(got.words, static_cast<int64_t>(countWords(*scenes[j]->content)));
      }
    }
  }
}

}  // namespace
}  // namespace velnor
