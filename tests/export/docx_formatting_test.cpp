// The Word document and the manuscript keep the writer's formatting: reference files of the
// fixture that holds every mark and block, then the rules behind them case by case.
#include <gtest/gtest.h>

#include <regex>

#include "core/archive/zip_archive.h"
#include "core/export/docx_ooxml.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::contains;
using export_testing::entry;
using export_testing::occurrences;

using export_testing::formattedStory;
using export_testing::kExportTime;
using export_testing::StoryBuilder;

// The pen name and the legal name differ, so a test can tell which of the two was printed. The
// middle address line is empty on purpose: the contact block test expects it to yield no
// paragraph.
ExportOptions manuscriptOptions(const std::string& look = "classic") {
  ExportOptions o = export_testing::options("Ada O'Neil");
  o.legalName = "Ada Mary O'Neil";
  o.addressLines = {"12 Harbour Road", "", "Port Isaac PL29 3RH"};
  o.email = "ada@example.com";
  o.settings.manuscriptStyle = look;
  return o;
}

// With a single chapter and a single scene, what surrounds the text stays the same from case to
// case, and list numbering starts at 1.
StoryContent oneScene(const std::string& html) {
  return StoryBuilder("T").chapter("a", "A", 0).scene("s", "", html).build();
}

// Returns the body XML straight from the builder, with no archive to unpack; the manuscript
// counterpart has to read word/document.xml back out of the finished zip.
std::string wordDocument(const std::string& html) {
  return buildDocxBody(oneScene(html), ExportSettings{});
}

std::string manuscriptDocument(const std::string& html, const std::string& look = "classic") {
  return entry(buildManuscript(oneScene(html), manuscriptOptions(look)), "word/document.xml");
}

// ---- the fixture, whole ----

TEST(DocxFormatting, TheFormattedStoryMatchesItsReferences) {
  // The compared parts depend on each other: the document refers to styles and numbering by id,
  // the relationships resolve its links, and the content types declare every part. A change to one
  // reference file often needs a matching change in another.
  std::string zip = buildDocx(formattedStory(), ExportSettings{}, "Ada O'Neil", kExportTime);
  for (const char* name : {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                           "[Content_Types].xml", "word/_rels/document.xml.rels"})
    export_testing::expectMatchesReference(entry(zip, name), std::string("docx/formatted/") + name);
}

TEST(ManuscriptFormatting, TheFormattedStoryMatchesItsReferencesInBothLooks) {
  // Each look has its own reference folder, so the classic document is compared with
  // manuscript/formatted_classic/word/document.xml and the modern one with
  // manuscript/formatted_modern/word/document.xml.
  for (const char* look : {"classic", "modern"}) {
    SCOPED_TRACE(look);
    std::string zip = buildManuscript(formattedStory(), manuscriptOptions(look));
    for (const char* name :
         {"word/document.xml", "word/styles.xml", "word/numbering.xml", "word/header1.xml"})
      export_testing::expectMatchesReference(
          entry(zip, name), std::string("manuscript/formatted_") + look + "/" + name);
  }
}

// ---- marks and blocks ----

TEST(DocxFormatting, EachMarkBecomesItsRunPropertyInEachLook) {
  // The order of the properties is part of the expectation: bold, italic, strike, underline,
  // however the tags nest, which is the order the WordprocessingML schema asks for. In the classic
  // look an emphasis inside an underline still gives one w:u element, not two.
  struct Case {
    const char* html;
    const char* word;     // the formatted document and the modern manuscript
    const char* classic;  // italics underlined
  } cases[] = {
      {"<p><em>x</em></p>", "<w:i/>", "<w:u w:val=\"single\"/>"},
      {"<p><strong>x</strong></p>", "<w:b/>", "<w:b/>"},
      {"<p><u>x</u></p>", "<w:u w:val=\"single\"/>", "<w:u w:val=\"single\"/>"},
      {"<p><s>x</s></p>", "<w:strike/>", "<w:strike/>"},
      {"<p><strong><em>x</em></strong></p>", "<w:b/><w:i/>", "<w:b/><w:u w:val=\"single\"/>"},
      {"<p><em><u>x</u></em></p>", "<w:i/><w:u w:val=\"single\"/>", "<w:u w:val=\"single\"/>"},
      {"<p><strong><em><u><s>x</s></u></em></strong></p>",
       "<w:b/><w:i/><w:strike/><w:u w:val=\"single\"/>",
       "<w:b/><w:strike/><w:u w:val=\"single\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    // Builds the whole run rather than just the property, so a match also proves that no other
    // property was added and that the text was not split into several runs.
    auto runOf = [](const char* rPr) {
      return std::string("<w:r><w:rPr>") + rPr +
             "</w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r>";
    };
    EXPECT_TRUE(contains(wordDocument(c.html), runOf(c.word)));
    EXPECT_TRUE(contains(manuscriptDocument(c.html, "modern"), runOf(c.word)));
    EXPECT_TRUE(contains(manuscriptDocument(c.html, "classic"), runOf(c.classic)));
  }
}

TEST(DocxFormatting, EachBlockBecomesItsParagraph) {
  // The expected strings are fragments, cut to what sets the block apart. Indents are in twips and
  // add up at 720 a level: a quote in a quote sits at 2 x 720 = 1440, and so does a list in a
  // quote, whose marker then hangs back by 360. A second paragraph in a list item has the item's
  // indent but no number, and its firstLine of 0 cancels any inherited first-line indent.
  struct Case {
    const char* html;
    const char* word;
    // Differs from the Word column in two cases: justified text loses its alignment, and a rule
    // becomes a paragraph with # in the SceneBreak style instead of an empty paragraph with a
    // bottom border.
    const char* manuscript;
  } cases[] = {
      {"<h1>x</h1>", "<w:pPr><w:pStyle w:val=\"SceneHeading1\"/></w:pPr>",
       "<w:pPr><w:pStyle w:val=\"SceneHeading1\"/></w:pPr>"},
      {"<h3>x</h3>", "<w:pPr><w:pStyle w:val=\"SceneHeading3\"/></w:pPr>",
       "<w:pPr><w:pStyle w:val=\"SceneHeading3\"/></w:pPr>"},
      {"<blockquote><p>x</p></blockquote>", "<w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>",
       "<w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>"},
      {"<blockquote><blockquote><p>x</p></blockquote></blockquote>",
       "<w:pStyle w:val=\"Quote\"/><w:ind w:left=\"1440\" w:firstLine=\"0\"/>",
       "<w:pStyle w:val=\"Quote\"/><w:ind w:left=\"1440\" w:firstLine=\"0\"/>"},
      {"<ul><li><p>y</p><p>x</p></li></ul>",
       "<w:pStyle w:val=\"ListParagraph\"/><w:ind w:left=\"720\" w:firstLine=\"0\"/></w:pPr>",
       "<w:pStyle w:val=\"ListParagraph\"/><w:ind w:left=\"720\" w:firstLine=\"0\"/></w:pPr>"},
      {"<blockquote><ul><li><p>x</p></li></ul></blockquote>",
       "<w:numId w:val=\"1\"/></w:numPr><w:ind w:left=\"1440\" w:hanging=\"360\"/>",
       "<w:numId w:val=\"1\"/></w:numPr><w:ind w:left=\"1440\" w:hanging=\"360\"/>"},
      {"<p style=\"text-align: right\">x</p>",
       "<w:pPr><w:ind w:firstLine=\"0\"/><w:jc w:val=\"right\"/></w:pPr>",
       "<w:pPr><w:ind w:firstLine=\"0\"/><w:jc w:val=\"right\"/></w:pPr>"},
      // A manuscript is set ragged right.
      {"<p style=\"text-align: justify\">x</p>", "<w:pPr><w:jc w:val=\"both\"/></w:pPr>",
       "<w:p><w:r><w:t xml:space=\"preserve\">x</w:t>"},
      {"<p>x</p><hr>",
       "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
       "w:color=\"auto\"/></w:pBdr></w:pPr></w:p>",
       "<w:p><w:pPr><w:pStyle w:val=\"SceneBreak\"/></w:pPr><w:r><w:t>#</w:t></w:r></w:p>"},
      {"<p>x<br>y</p>", "<w:r><w:br/></w:r>", "<w:r><w:br/></w:r>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_TRUE(contains(wordDocument(c.html), c.word));
    // No look is passed, so the manuscript column is checked in the classic look alone.
    EXPECT_TRUE(contains(manuscriptDocument(c.html), c.manuscript));
  }
}

TEST(DocxFormatting, BlankParagraphsAreLeftOutAsThePlainReadingLeavesThem) {
  // Two kinds of blank stand between the words: a paragraph with nothing in it, and one with only
  // spaces and a non-breaking space, which must count as blank too.
  std::string doc = wordDocument("<p>x</p><p></p><p> &nbsp; </p><p>y</p>");
  // The match runs from the end of x across the paragraph boundary to y, so even an empty
  // paragraph left between them would break it.
  EXPECT_TRUE(contains(doc, ">x</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">y<"));
}

// Gives the list ids in document order and keeps repeats, since every numbered paragraph names its
// list. A list with two items therefore appears twice.
std::vector<std::string> numIdsOf(const std::string& document) {
  std::vector<std::string> out;
  // The regex needs a name of its own because the iterator keeps a pointer to it; a temporary
  // would be gone before the loop's first step.
  std::regex numId("<w:numId w:val=\"([0-9]+)\"/>");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), numId);
       it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(DocxFormatting, EachListOfEachSceneCountsAfreshAndListsAlikeShareADefinition) {
  // Covers the ways a count could leak: two numbered lists in one scene, another in the next
  // scene, and a numbered list nested in a bulleted one. The second list starts at 5, so a lost
  // start value would show.
  StoryContent c = StoryBuilder("T")
                       .chapter("a", "A", 0)
                       .scene("s1", "",
                              "<ol><li><p>a</p></li></ol><p>x</p>"
                              "<ol start=\"5\"><li><p>b</p></li></ol>")
                       .scene("s2", "",
                              "<ol><li><p>c</p></li></ol>"
                              "<ul><li><p>d</p><ol type=\"i\"><li><p>e</p></li></ol></li></ul>")
                       .build();
  DocxBody parts = buildDocxParts(c, ExportSettings{});
  // Five items give four lists. The last two share id 4 because a nested list is a deeper level of
  // the list around it, not a list of its own.
  EXPECT_EQ(numIdsOf(parts.document), (std::vector<std::string>{"1", "2", "3", "4", "4"}));
  EXPECT_TRUE(contains(parts.document, "<w:ilvl w:val=\"1\"/><w:numId w:val=\"4\"/>"));
  const std::string& n = parts.numbering;
  // One definition serves the three plain numbered lists; the other belongs to the bulleted list
  // with Roman numerals beneath it.
  EXPECT_EQ(occurrences(n, "<w:abstractNum "), 2u);
  // Lists 1 to 3 all point to definition 0, and Word would run one count through them if each did
  // not override its start: 1, 5 and 1. List 4 overrides level 1 only, because its level 0 is a
  // bullet and has nothing to count.
  EXPECT_TRUE(contains(n,
                       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride "
                       "w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
                       "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride "
                       "w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
                       "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride "
                       "w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
                       "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride "
                       "w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"));
  // The bulleted list's second level is numbered in small Roman numerals, with a hanging indent.
  EXPECT_TRUE(contains(n,
                       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
                       "<w:lvlText w:val=\"\u2022\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind "
                       "w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl><w:lvl w:ilvl=\"1\">"
                       "<w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText "
                       "w:val=\"%2.\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"1440\" "
                       "w:hanging=\"360\"/>"));
}

// ---- page ----

TEST(DocxFormatting, EverySectionHasThePageSizeTheSettingsName) {
  struct Case {
    const char* setting;
    // In twips, twentieths of a point: 12240 / 20 = 612 pt, the 8.5 inches of a letter page. The
    // empty setting must give the same page as a4.
    int width, height;
  } cases[] = {{"a4", 11906, 16838}, {"letter", 12240, 15840}, {"", 11906, 16838}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ExportOptions o = manuscriptOptions();
    o.settings.pageSize = c.setting;
    // The string runs on into the margins, so a section counts only if both its size and its
    // one-inch margins (1440 twips) are right.
    std::string size = "<w:pgSz w:w=\"" + std::to_string(c.width) + "\" w:h=\"" +
                       std::to_string(c.height) + "\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" " +
                       "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" ";
    std::string word = buildDocx(formattedStory(), o.settings, "A", kExportTime);
    std::string document = entry(word, "word/document.xml");
    // The Word document has two sections, and each carries its own page size, so the size must be
    // found as often as the sections. The manuscript has only one.
    EXPECT_EQ(occurrences(document, "<w:sectPr>"), 2u);
    EXPECT_EQ(occurrences(document, size), 2u);
    // The right tab stop sits on the right margin, at the page width less two margins of 1440:
    // 11906 - 2880 = 9026 for A4 and 12240 - 2880 = 9360 for letter. A stop that ignored the page
    // size would put the text short of the margin or past it.
    std::string tab = "<w:tab w:val=\"right\" w:pos=\"" + std::to_string(c.width - 2880) + "\"/>";
    EXPECT_TRUE(contains(entry(word, "word/header1.xml"), tab));
    EXPECT_TRUE(contains(entry(word, "word/footer1.xml"), tab));
    std::string manuscript = buildManuscript(formattedStory(), o);
    EXPECT_EQ(occurrences(entry(manuscript, "word/document.xml"), size), 1u);
    // The manuscript keeps this tab stop in a style, not in its header part, so styles.xml is
    // where to look.
    EXPECT_TRUE(contains(entry(manuscript, "word/styles.xml"), tab));
  }
}

TEST(DocxFormatting, TheCoverKeepsItsProportionsInsideTheTextArea) {
  // A tall strip is limited by the height of the page and a wide one by its width. The 3:4 picture
  // lies close to the shape of the text area, where the choice between the two is easiest to get
  // wrong.
  struct Case {
    int width, height;
    const char* page;
  } cases[] = {{40, 400, "a4"},
               {400, 40, "a4"},
               {300, 400, "a4"},
               {40, 400, "letter"},
               {300, 400, "letter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.page);
    StoryContent story = formattedStory();
    story.story.cover_image = export_testing::pngDataUrl(c.width, c.height);
    ExportSettings s;
    s.pageSize = c.page;
    std::string doc = buildDocxBody(story, s);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(doc, m, std::regex("<wp:extent cx=\"([0-9]+)\" cy=\"([0-9]+)\"")));
    double cx = std::stod(m[1]), cy = std::stod(m[2]);
    // DrawingML states the size twice, once for the space the picture takes in the line and once
    // for the picture itself. The two must agree or the image is stretched or cut.
    EXPECT_TRUE(contains(doc, "<a:ext cx=\"" + m[1].str() + "\" cy=\"" + m[2].str() + "\"/>"));
    docx::PageGeometry page = docx::pageGeometry(s);
    // Turns twips into EMU, the unit of the drawing's extent: 914,400 EMU to the inch / 1440 twips
    // = 635. The picture may use the text height less 360 twips, which leaves space for the line
    // that holds it.
    double boxWidth = page.textWidth() * 635.0, boxHeight = (page.textHeight() - 360) * 635.0;
    EXPECT_LE(cx, boxWidth);
    EXPECT_LE(cy, boxHeight);
    // The ratio is compared with a tolerance because both sides are whole numbers of EMU.
    EXPECT_NEAR(cx / cy, static_cast<double>(c.width) / c.height, 0.001);
    EXPECT_TRUE(std::abs(cx - boxWidth) < 2 || std::abs(cy - boxHeight) < 2);  // as large as fits
    // The title page follows on its own page, without a break paragraph that could spill over.
    EXPECT_TRUE(contains(doc,
                         "</w:drawing></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Title\"/>"
                         "<w:pageBreakBefore/>"));
  }
}

TEST(DocxFormatting, StylesDefineTheHeadingsWithOutlineLevelsAndSceneHeadingsWithout) {
  std::string styles = buildDocxParts(formattedStory(), ExportSettings{}).styles;
  for (const char* id : {"Normal", "Title", "Subtitle", "Heading1", "Heading2", "Heading3", "Quote",
                         "ListParagraph", "SceneHeading1", "SceneHeading2", "SceneHeading3"})
    EXPECT_TRUE(contains(styles, std::string("w:styleId=\"") + id + "\"")) << id;
  // The lazy .*? stops at the first closing tag, so each match holds one style only. A greedy
  // match would swallow the following styles and blur which of them has the outline level.
  std::regex style("<w:style [^>]*w:styleId=\"([A-Za-z0-9]+)\".*?</w:style>");
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), style);
       it != std::sregex_iterator(); ++it) {
    std::string id = (*it)[1], text = (*it)[0];
    SCOPED_TRACE(id);
    // Tests for a prefix, so SceneHeading1 takes the other branch although it contains the word.
    // The digit at index 7 gives the level, which Word counts from 0: Heading2 gives '2' - '1' =
    // 1.
    if (id.rfind("Heading", 0) == 0)
      EXPECT_TRUE(contains(text, "<w:outlineLvl w:val=\"" + std::to_string(id[7] - '1') + "\"/>"));
    else
      EXPECT_FALSE(contains(text, "outlineLvl"));
  }
  // The language tag reaches the styles as written. With no language in the story the element must
  // be absent altogether, not present and empty.
  StoryContent tagged = formattedStory();
  tagged.story.language = "fr-CA";
  EXPECT_TRUE(
      contains(buildDocxParts(tagged, ExportSettings{}).styles, "<w:lang w:val=\"fr-CA\"/>"));
  EXPECT_FALSE(contains(styles, "<w:lang"));
}

// ---- the manuscript's own layout ----

TEST(ManuscriptFormatting, TheLengthIsRoundedToTheNearestHundredAndSmallCountsAreExact) {
  // The edges are 99 to 100, where exact counts end, and 149 to 150, where a half rounds up.
  // 999,960 checks that rounding may add a digit and that the separators follow.
  struct Case {
    std::size_t words;
    const char* text;
  } cases[] = {{0, "0 words"},
               {1, "1 word"},
               {99, "99 words"},
               {100, "about 100 words"},
               {149, "about 100 words"},
               {150, "about 200 words"},
               {80'051, "about 80,100 words"},
               {999'960, "about 1,000,000 words"}};
  for (const Case& c : cases) EXPECT_EQ(docx::manuscriptWordCount(c.words), c.text) << c.words;
}

TEST(ManuscriptFormatting, TheRunningHeaderIsSurnameShortTitleAndPage) {
  // The surname is the last word of the author's name, and the four-word title loses its last
  // word. Runs of spaces shrink to one, a missing author gets a placeholder, and an empty title
  // takes its slash with it. The text ends in a slash and a space because the page number comes
  // after it as a field.
  struct Case {
    const char* author;
    const char* title;
    const char* header;
  } cases[] = {{"Ada O'Neil", "The Formatted Voyage Home", "O'Neil / The Formatted Voyage / "},
               {"", "Salt", "Author Name / Salt / "},
               {"  Cher ", " A  B ", "Cher / A B / "},
               {"J. R. R. Tolkien", "It", "Tolkien / It / "},
               {"Ada", "", "Ada / "}};
  for (const Case& c : cases)
    EXPECT_EQ(docx::manuscriptHeaderText(c.author, c.title), c.header) << c.author;

  std::string zip = buildManuscript(formattedStory(), manuscriptOptions());
  std::string document = entry(zip, "word/document.xml");
  // The first page has a header of its own, empty; the later pages number themselves.
  EXPECT_TRUE(contains(document,
                       "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
                       "<w:headerReference w:type=\"first\" r:id=\"rIdFirstHeader\"/>"));
  // Without titlePg Word ignores the first-page header reference and prints the running header on
  // page one as well.
  EXPECT_TRUE(contains(document, "<w:titlePg/></w:sectPr>"));
  EXPECT_TRUE(contains(entry(zip, "word/header1.xml"),
                       ">O'Neil / The Formatted Voyage / </w:t></w:r><w:r><w:fldChar "
                       "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                       "PAGE </w:instrText>"));
  // The opening of the tag is left unfinished, so the search rules out tabs and tables in the
  // first header as well as text.
  EXPECT_FALSE(contains(entry(zip, "word/header2.xml"), "<w:t"));
  EXPECT_TRUE(contains(entry(zip, "word/_rels/document.xml.rels"),
                       "Id=\"rIdFirstHeader\" Type=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships/header\" Target=\"header2.xml\""));
}

TEST(ManuscriptFormatting, TheFirstPageHoldsTheContactLinesThatAreSetAndTheLengthOfWhatIsExported) {
  // 150 exported words; a deleted scene and a deleted part's chapter do not count.
  std::string words;
  // Exactly 150 words, the smallest count that rounds up to 200. If the deleted chapter's 150 or
  // the deleted scene's 300 slipped in, the line would read 300 or more.
  for (int i = 0; i < 150; ++i) words += "word ";
  StoryContent c = StoryBuilder("T")
                       .part("gone", "Gone", 0, true)
                       .chapter("a", "A", 0)
                       .scene("s1", "", "<p>" + words + "</p>")
                       .scene("s2", "", "<p>" + words + words + "</p>")
                       .deleteLastScene()
                       .chapter("b", "B", 1, "gone")
                       .scene("s3", "", "<p>" + words + "</p>")
                       .build();
  // Leaves the paragraph open: the first line still takes a tab and the word count, and the
  // callers close the others themselves.
  auto contact = [](const std::string& text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"Contact\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
  };
  std::string doc = entry(buildManuscript(c, manuscriptOptions()), "word/document.xml");
  // Comparing positions shows that the block is the very first thing in the body; 8 is the length
  // of the body tag. If neither string were found the two sides would still differ, so the check
  // cannot pass by accident.
  EXPECT_EQ(doc.find(contact("Ada Mary O'Neil") +
                     "<w:r><w:tab/></w:r><w:r><w:t xml:space=\"preserve\">about 200 words</w:t>"
                     "</w:r></w:p>" +
                     contact("12 Harbour Road") + "</w:p>" + contact("Port Isaac PL29 3RH") +
                     "</w:p>" + contact("ada@example.com") +
                     "</w:p><w:p><w:pPr><w:pStyle "
                     "w:val=\"Title\"/>"),
            doc.find("<w:body>") + 8);
  // Without a legal name the pen name heads the block; lines not set are left out.
  ExportOptions bare = export_testing::options("Ada O'Neil");
  doc = entry(buildManuscript(c, bare), "word/document.xml");
  // One Contact paragraph in all: the name, with the word count on the same line.
  EXPECT_EQ(occurrences(doc, "<w:pStyle w:val=\"Contact\"/>"), 1u);
  EXPECT_TRUE(contains(doc, contact("Ada O'Neil") + "<w:r><w:tab/>"));
}

TEST(ManuscriptFormatting, ChaptersOpenPagesAThirdDownAndEndFollowsTheLastScene) {
  struct Case {
    const char* page;
    // Whole-number division, as the style must have it: 16838 / 3 = 5612, less 1440 = 4172 for A4,
    // and 5280 - 1440 = 3840 for letter.
    int before;  // a third of the page's height, less the top margin
  } cases[] = {{"a4", 16838 / 3 - 1440}, {"letter", 15840 / 3 - 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ExportOptions o = manuscriptOptions();
    o.settings.pageSize = c.page;
    std::string zip = buildManuscript(formattedStory(), o);
    EXPECT_TRUE(contains(entry(zip, "word/styles.xml"),
                         "w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
                         "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr>"
                         "<w:keepNext/><w:pageBreakBefore/><w:spacing w:before=\"" +
                             std::to_string(c.before) + "\" w:after=\"480\"/>"));
    std::string doc = entry(zip, "word/document.xml");
    // One heading for each chapter of the fixture. The page break belongs to the style, so no
    // separate break paragraph is needed in the body.
    EXPECT_EQ(occurrences(doc, "<w:pStyle w:val=\"Heading1\"/>"), 2u);
    EXPECT_EQ(occurrences(doc, ">END<"), 1u);
    // The match runs from the story's last words to the section properties, which close the body,
    // so nothing can stand between the last scene and END or after it.
    EXPECT_TRUE(
        contains(doc,
                 ">End.</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"SceneBreak\"/>"
                 "</w:pPr><w:r><w:t xml:space=\"preserve\">END</w:t></w:r></w:p><w:sectPr>"));
  }
}

TEST(ManuscriptFormatting, TheLookChoosesTheFace) {
  struct Case {
    const char* look;
    // The first two looks must differ, and an empty setting must fall back to the classic face.
    const char* face;
  } cases[] = {{"classic", "Courier New"}, {"modern", "Times New Roman"}, {"", "Courier New"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    std::string styles =
        entry(buildManuscript(formattedStory(), manuscriptOptions(c.look)), "word/styles.xml");
    EXPECT_TRUE(contains(styles, std::string("<w:rFonts w:ascii=\"") + c.face + "\""));
    // 12 pt, double-spaced, half-inch first-line indent, nothing between paragraphs.
    EXPECT_TRUE(contains(styles, "<w:sz w:val=\"24\"/>"));
    // Line spacing is in 240ths of a line, so 480 is double; 720 twips are half an inch.
    EXPECT_TRUE(contains(styles,
                         "<w:widowControl/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"480\" "
                         "w:lineRule=\"auto\"/><w:ind w:firstLine=\"720\"/>"));
  }
}

}  // namespace
}  // namespace velnor
