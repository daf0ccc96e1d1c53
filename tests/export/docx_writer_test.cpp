/*
 * Checks the Word files that buildDocx and buildManuscript return by reading named entries out of
 * the ZIP bytes. The rich story is compared entry by entry with stored reference files, while the
 * narrower tests search for short fragments of markup, so a wanted change of output can mean
 * editing both. A test builds a StoryContent, changes it or the settings where needed, exports it
 * and looks inside; some call buildDocxBody to get the body markup without an archive. The fixed
 * export time keeps dates the same from run to run.
 */
#include <gtest/gtest.h>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::contains;
using export_testing::entry;
using export_testing::occurrences;

using export_testing::StoryBuilder;

// Gives a bare document, so that a test can switch on just the part it looks at, as the chapter
// break test does with showParts.
ExportSettings allOff() {
  ExportSettings s;
  s.includeCoverPage = false;
  s.titlePage.showGenre = false;
  s.includeTableOfContents = false;
  // These brace lists fill the structs by position. A switch added at the end of one would take
  // its own default here instead of a stated false, so it needs a value in the list too.
  s.header = {false, false, false};
  s.footer = {false, false};
  s.showParts = false;
  s.sceneDetails = {false, false, false, false, false};
  return s;
}

TEST(DocxWriter, RichStoryWithEverySwitchOnMatchesReferences) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  std::string zip = buildDocx(c, ExportSettings{}, "Ada O'Neil", export_testing::kExportTime);
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                           "word/styles.xml", "word/numbering.xml", "word/header1.xml",
                           "word/footer1.xml", "word/_rels/document.xml.rels"})
    export_testing::expectMatchesReference(entry(zip, name), std::string("docx/rich/") + name);
  // The prefix "data:image/png;base64," is 22 characters long, so substr(22) leaves the bare
  // base64 text. The picture must come through byte for byte.
  EXPECT_EQ(entry(zip, "word/media/cover.png"), base64Decode(c.story.cover_image->substr(22)));
}

TEST(DocxWriter, EntriesComeInOrderWithFolderEntriesDeflatedAndDatedInUtc) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  auto entries = export_testing::rawZipEntries(
      buildDocx(c, ExportSettings{}, "", export_testing::kExportTime));
  // Each folder entry stands just before the first file inside it. The two media entries come last
  // and are there because the story was given a cover.
  EXPECT_EQ(
      export_testing::names(entries),
      (std::vector<std::string>{
          "[Content_Types].xml", "_rels/", "_rels/.rels", "word/", "word/document.xml",
          "word/styles.xml", "word/numbering.xml", "word/header1.xml", "word/footer1.xml",
          "word/_rels/", "word/_rels/document.xml.rels", "word/media/", "word/media/cover.png"}));
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // Folder entries hold no data to compress, so their method is left unchecked; their dates are
    // not.
    if (e.name.back() != '/') {
      EXPECT_EQ(e.method, 8);
    }
    // DOS date fields carry no time zone. They match 14:07:42 only if the writer converts in UTC;
    // local time would fail on a machine set to another zone.
    EXPECT_EQ(e.dosTime, export_testing::kExportDosTime);
    EXPECT_EQ(e.dosDate, export_testing::kExportDosDate);
  }
}

TEST(DocxWriter, CoverSwitchedOffLeavesNoMediaEvenWithACover) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  ExportSettings s;
  s.includeCoverPage = false;
  std::string zip = buildDocx(c, s, "", export_testing::kExportTime);
  for (const auto& name : export_testing::names(export_testing::rawZipEntries(zip)))
    EXPECT_EQ(name.find("word/media/"), std::string::npos) << name;
  // The cover is also named in the content types, the relationships and the body. One left behind
  // in any of them would point at a picture the archive does not hold.
  EXPECT_FALSE(contains(entry(zip, "[Content_Types].xml"), "cover"));
  EXPECT_FALSE(contains(entry(zip, "word/_rels/document.xml.rels"), "rIdCover"));
  EXPECT_FALSE(contains(entry(zip, "word/document.xml"), "<w:drawing>"));
}

TEST(DocxWriter, UnreadableCoverIsTreatedAsNone) {
  StoryContent c = export_testing::richStory();
  // The percent sign is not in the base64 alphabet, so decoding fails although the prefix is well
  // formed.
  c.story.cover_image = "data:image/png;base64,%%%";
  std::string zip = buildDocx(c, ExportSettings{}, "", export_testing::kExportTime);
  // With a cover the archive has 13 entries; without word/media/ and the picture, 11 remain. The
  // cover page switch is on here, so it is the failed decoding that drops them.
  EXPECT_EQ(export_testing::names(export_testing::rawZipEntries(zip)).size(), 11u);
  EXPECT_FALSE(contains(entry(zip, "word/document.xml"), "rIdCover"));
}

TEST(DocxWriter, WithEverySwitchOffHeaderAndFooterHoldOneEmptyParagraph) {
  std::string zip =
      buildDocx(export_testing::richStory(), allOff(), "Ada", export_testing::kExportTime);
  // The match runs from the opening to the closing w:hdr tag, so nothing else can be in the
  // header. A paragraph must remain because WordprocessingML wants at least one block there.
  EXPECT_TRUE(contains(entry(zip, "word/header1.xml"),
                       "<w:hdr "
                       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                       "main\"><w:p><w:r><w:t></w:t></w:r></w:p></w:hdr>"));
  EXPECT_TRUE(
      contains(entry(zip, "word/footer1.xml"), "><w:p><w:r><w:t></w:t></w:r></w:p></w:ftr>"));
  export_testing::expectMatchesReference(entry(zip, "word/document.xml"),
                                         "docx/all_off_document.xml");
}

TEST(DocxWriter, PageNumberWithoutAuthorHasEmptyRunTabAndPageField) {
  ExportSettings s;
  std::string footer =
      entry(buildDocx(export_testing::richStory(), s, "", export_testing::kExportTime),
            "word/footer1.xml");
  // The tab stands at the right margin of an A4 page (11906 less two inches).
  EXPECT_TRUE(contains(footer,
                       "<w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs></w:pPr>"
                       "<w:r><w:t></w:t></w:r><w:r><w:tab/></w:r>"));
  EXPECT_TRUE(contains(footer, "<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"));
  // A field may store a ready result after a "separate" mark. None is written, so the word
  // processor works out the page number itself.
  EXPECT_FALSE(contains(footer, "separate"));
}

TEST(DocxWriter, HeaderShowsGenreOnlyWhenTheStoryHasOne) {
  ExportSettings s;
  s.header.showStoryTitle = false;
  StoryContent c = StoryBuilder("T").build();
  std::string header = entry(buildDocx(c, s, "", export_testing::kExportTime), "word/header1.xml");
  // With no title and no genre there is no tab either, just the one empty run.
  EXPECT_TRUE(contains(header, "</w:pPr><w:r><w:t></w:t></w:r></w:p>"));
  c.story.genre = "Noir";
  header = entry(buildDocx(c, s, "", export_testing::kExportTime), "word/header1.xml");
  // The tab is written although the title before it is switched off, so the genre keeps its place.
  // Sizes count half points: 16 means 8 pt.
  EXPECT_TRUE(contains(header,
                       "<w:r><w:tab/></w:r><w:r><w:rPr><w:color w:val=\"888888\"/><w:sz "
                       "w:val=\"16\"/></w:rPr><w:t>Noir</w:t></w:r>"));
}

TEST(DocxWriter, StoryTextIsEscapedEverywhereButApostrophesStay) {
  StoryContent c = StoryBuilder("A & B <C> \"D\" E's").genre("G&G").chapter("ch", "x<y", 0).build();
  std::string zip = buildDocx(c, ExportSettings{}, "O'Brien & Co", export_testing::kExportTime);
  EXPECT_TRUE(contains(entry(zip, "word/document.xml"),
                       "<w:t>A &amp; B &lt;C&gt; &quot;D&quot; E's</w:t>"));
  EXPECT_TRUE(contains(entry(zip, "word/document.xml"), "<w:t>x&lt;y</w:t>"));
  EXPECT_TRUE(
      contains(entry(zip, "word/header1.xml"), "<w:t>A &amp; B &lt;C&gt; &quot;D&quot; E's</w:t>"));
  EXPECT_TRUE(contains(entry(zip, "word/header1.xml"), "<w:t>G&amp;G</w:t>"));
  EXPECT_TRUE(contains(entry(zip, "word/footer1.xml"), "<w:t>O'Brien &amp; Co</w:t>"));
}

TEST(DocxWriter,
     ChaptersAfterTheFirstBreakThePageOnTheirFirstParagraphAndEmptyOnesGiveTheirHeading) {
  StoryContent c = StoryBuilder("T")
                       .part("p", "Part", 0)
                       .chapter("a", "First", 0)
                       .chapter("b", "Second", 1)
                       .chapter("c", "Third", 0, "p")
                       .build();
  const std::string heading = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>";
  std::string body = buildDocxBody(c, allOff());
  EXPECT_FALSE(contains(body, "w:type=\"page\""));  // no break paragraphs of their own
  // The first heading directly follows the paragraph whose sectPr closes the section before it,
  // and has no break of its own. The second heading carries pageBreakBefore.
  EXPECT_TRUE(contains(body, "</w:sectPr></w:pPr></w:p>" + heading +
                                 "<w:spacing w:before=\"1440\"/><w:jc w:val=\"center\"/></w:pPr>"
                                 "<w:r><w:t>First</w:t></w:r></w:p>" +
                                 heading + "<w:pageBreakBefore/>"));
  // Three chapters, of which the first has no break, give 2.
  EXPECT_EQ(occurrences(body, "<w:pageBreakBefore/>"), 2u);
  // With part lines shown, the part line opens the chapter's page.
  ExportSettings parts = allOff();
  parts.showParts = true;
  body = buildDocxBody(c, parts);
  // The break moves from the third chapter's heading to the part line above it, so the count stays
  // 2. A break on both would leave the part line alone on a page.
  EXPECT_EQ(occurrences(body, "<w:pageBreakBefore/>"), 2u);
  EXPECT_TRUE(contains(body, "<w:p><w:pPr><w:pageBreakBefore/><w:spacing w:before=\"720\"/>"));
}

TEST(DocxWriter, SpacesAroundMarkedRunsAreKept) {
  StoryContent c =
      StoryBuilder("T").chapter("a", "A", 0).scene("s", "", "<p>a <em>b</em> c</p>").build();
  // Word drops spaces at the ends of a w:t without xml:space="preserve", and the words would run
  // together as "abc".
  EXPECT_TRUE(contains(buildDocxBody(c, allOff()),
                       "<w:r><w:t xml:space=\"preserve\">a </w:t></w:r><w:r><w:rPr><w:i/></w:rPr>"
                       "<w:t xml:space=\"preserve\">b</w:t></w:r><w:r><w:t "
                       "xml:space=\"preserve\"> c</w:t></w:r>"));
}

TEST(DocxWriter, DetailLinesAreLeftOutOneByOneWhenNotFound) {
  StoryContent c = StoryBuilder("T")
                       .character("c1", "Mara")
                       .chapter("a", "A", 0)
                       .scene("s", "", "<p>x</p>")
                       .details("c1", "nowhere", "")
                       .build();
  // c1 leads to Mara, "nowhere" matches no location and the timeline is empty text, so one of the
  // three lines is left.
  std::string body = buildDocxBody(c, ExportSettings{});
  EXPECT_TRUE(contains(body, "<w:t>POV: Mara</w:t>"));
  EXPECT_FALSE(contains(body, "Location: "));
  EXPECT_FALSE(contains(body, "Timeline: "));
}

TEST(ManuscriptWriter, RichStoryMatchesReferences) {
  std::string zip =
      buildManuscript(export_testing::richStory(), export_testing::options("Ada O'Neil"));
  EXPECT_EQ(export_testing::names(export_testing::rawZipEntries(zip)),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/", "_rels/.rels", "word/",
                                      "word/document.xml", "word/styles.xml", "word/numbering.xml",
                                      "word/header1.xml", "word/header2.xml", "word/_rels/",
                                      "word/_rels/document.xml.rels"}));
  // In this test _rels/.rels and word/numbering.xml are checked by name alone, not by content.
  for (const char* name : {"[Content_Types].xml", "word/document.xml", "word/styles.xml",
                           "word/header1.xml", "word/header2.xml", "word/_rels/document.xml.rels"})
    export_testing::expectMatchesReference(entry(zip, name),
                                           std::string("manuscript/rich/") + name);
}

TEST(ManuscriptWriter, SceneSeparatorsAppearOnlyBetweenScenes) {
  // Counts the text runs that consist of a lone #. Starting the search at the bracket that closes
  // the opening tag accepts a w:t with or without attributes. Three scenes give 2 separators, one
  // scene gives 0.
  auto hashes = [](int scenes) {
    StoryBuilder b("T");
    b.chapter("a", "A", 0);
    for (int i = 0; i < scenes; ++i) b.scene("s" + std::to_string(i), "", "<p>x</p>");
    std::string doc =
        entry(buildManuscript(b.build(), export_testing::options("")), "word/document.xml");
    return occurrences(doc, ">#</w:t>");
  };
  EXPECT_EQ(hashes(1), 0u);
  EXPECT_EQ(hashes(3), 2u);
}

TEST(ManuscriptWriter, EmptyAuthorNamePrintsThePlaceholderAndTitlesAreUpperCased) {
  StoryContent c = StoryBuilder("T").chapter("a", "stra\u00dfe & sea", 0).build();
  std::string zip = buildManuscript(c, export_testing::options(""));
  std::string doc = entry(zip, "word/document.xml");
  EXPECT_TRUE(contains(doc, ">by Author Name</w:t>"));
  EXPECT_TRUE(contains(doc, ">Author Name</w:t></w:r><w:r><w:tab/>"));  // the contact block's name
  EXPECT_TRUE(contains(entry(zip, "word/header1.xml"), ">Author Name / T / </w:t>"));
  // The sharp s becomes two letters, which a character by character conversion cannot give.
  // Upper-casing has to come before escaping, or the entity itself would turn into &AMP;.
  EXPECT_TRUE(contains(doc, ">STRASSE &amp; SEA</w:t>"));
}

}  // namespace
}  // namespace velnor
