/*
 * Tests the way from a file's bytes to a stored story. readManuscript turns the bytes into an
 * ImportedManuscript, writeManuscript stores that, and importManuscript does both for a path after
 * checking the file itself. Small Word and OpenDocument packages are built in memory for the
 * structure and error tests, which need no store; the tests on ImportStoreTest write to one. The
 * last groups read back Velnor's own exports and files made by pandoc and LibreOffice, comparing
 * outlines, scene HTML and word counts instead of ids, which an import creates anew.
 */
#include "core/import/manuscript_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/archive/zip_archive.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/export/export.h"
#include "core/export/export_service.h"
#include "core/sample/sample_library.h"
#include "core/store/manuscript_repository.h"
#include "core/text/formatted_text.h"
#include "tests/export/export_fixtures.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

using export_testing::blocksOf;
using export_testing::kExportTime;
using export_testing::richStory;

// ---- small packages built in the test ----

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Styles named as a German Word names them: ids in German, built-in names in English.
const char* const kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"berschrift1\"><w:name w:val=\"heading 1\"/>"
    "<w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Kapitel\"><w:name w:val=\"Kapitel\"/>"
    "<w:basedOn w:val=\"berschrift1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Szene\"><w:name w:val=\"Szene\"/>"
    "<w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Titel\"><w:name w:val=\"Title\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Zitat\"><w:name w:val=\"Quote\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Betont\"><w:name w:val=\"Emphasis\"/>"
    "<w:rPr><w:i/></w:rPr></w:style>"
    "</w:styles>";

// Paragraphs refer to a w:num, which points to an abstract definition: number 1 gives bullets on
// two levels, number 2 lower-case letters that start at the second one.
const char* const kNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"2\"/>"
    "<w:numFmt w:val=\"lowerLetter\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "</w:numbering>";

// Builds a Word package around a body, with the styles and numbering above in each one. The body
// goes in unescaped, which lets a test pass damaged XML on purpose. A title given here becomes the
// document's property, which the reader prefers to a title paragraph.
std::string docx(const std::string& body, const std::string& coreTitle = "") {
  ZipWriter zip(kExportTime);
  zip.add("[Content_Types].xml", "<Types/>");
  zip.add("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  // The v and o prefixes are declared here because a body may hold a drawn rule, v:rect with o:hr;
  // without the declarations its names would have no namespace.
  zip.add("word/document.xml", std::string("<w:document xmlns:w=\"") + kW +
                                   "\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                                   "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>" +
                                   body + "</w:body></w:document>");
  zip.add("word/styles.xml", kStyles);
  zip.add("word/numbering.xml", kNumbering);
  if (!coreTitle.empty())
    zip.add("docProps/core.xml",
            "<cp:coreProperties xmlns:cp=\"x\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "<dc:title>" +
                coreTitle + "</dc:title></cp:coreProperties>");
  return zip.finish();
}

// One paragraph with one run. The space attribute keeps blanks at the ends of the text, and
// without a style the paragraph has no properties at all.
std::string wp(const std::string& text, const std::string& style = "") {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// The OpenDocument counterpart of docx(): body and automatic styles share content.xml, while a
// title goes into meta.xml, which is left out when there is none.
std::string odt(const std::string& text, const std::string& automaticStyles = "",
                const std::string& title = "") {
  const char* ns =
      " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
      " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
      " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
      " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  ZipWriter zip(kExportTime);
  // OpenDocument wants this entry first and uncompressed, so that a file's type can be read from
  // its opening bytes.
  zip.add("mimetype", "application/vnd.oasis.opendocument.text", ZipWriter::Method::Stored);
  zip.add("content.xml", std::string("<office:document-content") + ns +
                             "><office:automatic-styles>" + automaticStyles +
                             "</office:automatic-styles><office:body><office:text>" + text +
                             "</office:text></office:body></office:document-content>");
  if (!title.empty())
    zip.add("meta.xml", std::string("<office:document-meta") + ns + "><office:meta><dc:title>" +
                            title + "</dc:title></office:meta></office:document-meta>");
  return zip.finish();
}

// The HTML of all scenes in reading order, without chapter borders. A chapter without scenes adds
// nothing, so tests pair this with outline() to check where the scenes belong.
std::vector<std::string> sceneHtml(const ImportedManuscript& m) {
  std::vector<std::string> out;
  for (const ImportedChapter& c : m.chapters)
    for (const ImportedScene& s : c.scenes) out.push_back(s.html);
  return out;
}

// "Chapter/Scene" for every scene, "Chapter/" for a chapter without scenes.
std::vector<std::string> outline(const ImportedManuscript& m) {
  // An untitled scene also gives "Chapter/", so this list alone cannot tell it from a chapter
  // without scenes.
  std::vector<std::string> out;
  for (const ImportedChapter& c : m.chapters) {
    if (c.scenes.empty()) out.push_back(c.title + "/");
    for (const ImportedScene& s : c.scenes) out.push_back(c.title + "/" + s.title);
  }
  return out;
}

// ---- the shared table: what each source becomes, exactly ----

TEST(ImportedSceneText, EverySourceInTheSharedTableGivesItsStoredScenes) {
  std::ifstream in(std::string(VELNOR_TEST_DATA_DIR) + "/import_scenes.json");
  Json table = Json::parse(in);
  for (const Json& c : table["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    // A case holds either Markdown or the body of a Word document; both must give the scenes
    // listed with it, character by character.
    ImportedManuscript m =
        c.contains("markdown")
            ? readManuscript(c["markdown"].get<std::string>(), ManuscriptFormat::Markdown)
            : readManuscript(docx(c["docxBody"].get<std::string>()), ManuscriptFormat::Docx);
    EXPECT_EQ(sceneHtml(m), c["scenes"].get<std::vector<std::string>>());
    for (const ImportedChapter& ch : m.chapters)
      for (const ImportedScene& s : ch.scenes)
        EXPECT_EQ(s.words, static_cast<int64_t>(countWords(s.html)));
  }
}

// ---- structure ----

TEST(ManuscriptStructure, MarkdownTitleChaptersScenesAndLeftOutPictures) {
  // Text before the first heading goes into a chapter without a title, hence the leading "/". The
  // break after the picture's paragraph ends "Arrival" and opens an untitled scene in the same
  // chapter, and "Three" stays without scenes.
  ImportedManuscript m = readManuscript(
      "---\ntitle: \"The Lamp\"\nauthor: x\n---\n\nBefore the first heading.\n\n"
      "# One\n\n## Arrival\n\nText ![p](a.png).\n\n***\n\nUntitled.\n\n# Two\n\n## Empty\n\n"
      "# Three\n",
      ManuscriptFormat::Markdown);
  EXPECT_EQ(m.title, "The Lamp");
  EXPECT_EQ(outline(m),
            (std::vector<std::string>{"/", "One/Arrival", "One/", "Two/Empty", "Three/"}));
  EXPECT_EQ(m.leftOut.images, 1);
  // Four words before the first heading, one for "Text ." and one for "Untitled." make six.
  EXPECT_EQ(m.words(),
            6);  // "Text ." is one word once the picture is out: a lone stop counts nothing
  EXPECT_FALSE(m.windows1252);
}

TEST(ManuscriptStructure, MarkdownPartHeadingsEmptyScenesAndAQuotedTitle) {
  // The break before "Loose" comes before any heading and leaves no chapter or scene behind. In
  // "A" the first break ends the text and the second opens an empty scene, so it has two, while
  // "B" has none. The break after "Named" closes that scene and does not add another.
  ImportedManuscript m = readManuscript(
      "---\ntitle: 'It''s \"Late\"'\n---\n\n* * *\n\n# Loose\n\n* * *\n\n"
      "# One <!-- part -->\n\n# A\n\nText.\n\n* * *\n\n* * *\n\n# B\n\n"
      "# Two <!-- part -->\n\n# C\n\n## Named\n\n* * *\n",
      ManuscriptFormat::Markdown);
  EXPECT_EQ(m.title, "It's \"Late\"");
  EXPECT_EQ(m.parts, (std::vector<std::string>{"One", "Two"}));
  std::vector<std::string> chapters;
  // The part is an index into m.parts, and chapters before the first part heading have none.
  for (const ImportedChapter& c : m.chapters)
    chapters.push_back((c.part ? m.parts[*c.part] : "") + "|" + c.title + "|" +
                       std::to_string(c.scenes.size()));
  // A break with no scene open is an empty scene: right after a heading, or after another break.
  EXPECT_EQ(chapters, (std::vector<std::string>{"|Loose|1", "One|A|2", "One|B|0", "Two|C|1"}));
  EXPECT_EQ(sceneHtml(m),
            (std::vector<std::string>{"<p></p>", "<p>Text.</p>", "<p></p>", "<p></p>"}));
  EXPECT_EQ(m.chapters[3].scenes[0].title, "Named");
  // Double-quoted as YAML writes it.
  EXPECT_EQ(
      readManuscript("---\ntitle: \"say \\\"hi\\\"\"\n---\n\nx", ManuscriptFormat::Markdown).title,
      "say \"hi\"");
}

TEST(ManuscriptStructure, WordHeadingsByOutlineLevelOrBuiltInNameNeverByStyleId) {
  // Each heading is found by another route: "Eins" by the built-in name of its style, "Erste
  // Szene" by the style's outline level, "Direct level" by the paragraph's own level, and
  // "Derived" through the style it is based on. The bordered empty paragraph and the drawn rule
  // are scene breaks, so "Derived" ends up with three scenes.
  std::string body =
      wp("The Title", "Titel") + wp("Opening words.") + wp("Eins", "berschrift1") +
      wp("Erste Szene", "Szene") + wp("Text one.") +
      "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>Direct level</w:t></w:r></w:p>" +
      wp("Words.") + wp("Derived", "Kapitel") + wp("More words.") +
      // Ids that look like headings but are defined as something else are not headings.
      wp("Not a heading", "Zitat") +
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr></w:pPr></w:p>" +
      wp("After a rule.") + "<w:p><w:r><w:pict><v:rect o:hr=\"t\"/></w:pict></w:r></w:p>" +
      wp("After a drawn rule.") +
      "<w:p><w:r><w:drawing/></w:r><w:r><w:t>Picture</w:t><w:footnoteReference w:id=\"1\"/>"
      "<w:commentReference w:id=\"0\"/></w:r></w:p>"
      "<w:tbl><w:tr><w:tc>" +
      wp("cell") + "</w:tc></w:tr></w:tbl><w:tbl/>";
  ImportedManuscript m = readManuscript(docx(body), ManuscriptFormat::Docx);
  EXPECT_EQ(m.title, "The Title");
  EXPECT_EQ(outline(m), (std::vector<std::string>{"/", "Eins/Erste Szene", "Direct level/",
                                                  "Derived/", "Derived/", "Derived/"}));
  // The size checks come first because the lines below index the fourth chapter and its third
  // scene.
  ASSERT_EQ(m.chapters.size(), 4u);
  ASSERT_EQ(m.chapters[3].scenes.size(), 3u);
  EXPECT_EQ(m.chapters[3].scenes[0].html,
            "<p>More words.</p><blockquote><p>Not a heading</p></blockquote>");
  EXPECT_EQ(m.chapters[3].scenes[2].html, "<p>After a drawn rule.</p><p>Picture</p>");
  EXPECT_EQ(m.leftOut.images, 1);
  // Both tables are counted, the empty one too, and the text "cell" appears in no scene, as the
  // HTML compared above shows.
  EXPECT_EQ(m.leftOut.tables, 2);
  EXPECT_EQ(m.leftOut.footnotes, 1);
  EXPECT_EQ(m.leftOut.comments, 1);
  // The document's properties name it first.
  EXPECT_EQ(readManuscript(docx(body, "From properties"), ManuscriptFormat::Docx).title,
            "From properties");
}

TEST(ManuscriptStructure, AChapterHeadingWithoutTextIsStillAChapter) {
  // The second heading has no text, but "b" must not join the chapter "One". It gets a chapter of
  // its own with an empty title, which outline() shows as "/".
  ImportedManuscript word =
      readManuscript(docx(wp("One", "berschrift1") + wp("a") + wp("", "berschrift1") + wp("b")),
                     ManuscriptFormat::Docx);
  EXPECT_EQ(outline(word), (std::vector<std::string>{"One/", "/"}));
  ImportedManuscript open =
      readManuscript(odt("<text:h text:outline-level=\"1\">One</text:h><text:p>a</text:p>"
                         "<text:h text:outline-level=\"1\"/><text:p>b</text:p>"),
                     ManuscriptFormat::Odt);
  EXPECT_EQ(outline(open), (std::vector<std::string>{"One/", "/"}));
}

TEST(ManuscriptStructure, WordCharacterStylesAndFieldsGiveTheirTextOnly) {
  // Three rules meet in one paragraph: a character style lends its italics to the run, a field
  // gives its result " 7" and not its instruction, and hidden text is dropped.
  std::string body =
      wp("Ch", "berschrift1") +
      "<w:p><w:r><w:rPr><w:rStyle w:val=\"Betont\"/></w:rPr><w:t>styled</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t xml:space=\"preserve\"> 7</w:t>"
      "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r></w:p>";
  ImportedManuscript m = readManuscript(docx(body), ManuscriptFormat::Docx);
  EXPECT_EQ(sceneHtml(m), std::vector<std::string>{"<p><em>styled</em> 7</p>"});
}

TEST(ManuscriptStructure, OpenDocumentHeadingsListsQuotesAndLeftOutParts) {
  // P1 makes a whole paragraph bold and T1 adds italics and underline within it, so the span must
  // carry all three marks. L1 numbers its first level from 4 and uses bullets on the second.
  std::string styles =
      "<style:style style:name=\"P1\" style:family=\"paragraph\">"
      "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
      "<style:style style:name=\"T1\" style:family=\"text\">"
      "<style:text-properties fo:font-style=\"italic\" style:text-underline-style=\"solid\"/>"
      "</style:style>"
      "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
      "style:num-format=\"1\" text:start-value=\"4\"/>\n"
      "<text:list-level-style-bullet text:level=\"2\"/></text:list-style>";
  // Holds one example of each thing the reader must keep, change or drop: spaces, tabs and line
  // breaks written as elements, a nested list, a quotation, a rule, a section, and a note, a
  // comment, a picture, a table and a tracked deletion.
  std::string text =
      "<text:p text:style-name=\"Title\">Ignored: the properties name it</text:p>"
      "<text:h text:outline-level=\"1\">Eins</text:h><text:h "
      "text:outline-level=\"2\">Szene</text:h>"
      "<text:p text:style-name=\"P1\">All bold <text:span text:style-name=\"T1\">and "
      "more</text:span>"
      "<text:s text:c=\"3\"/>x<text:tab/>y<text:line-break/>z"
      "<text:note><text:note-body><text:p>note</text:p></text:note-body></text:note>"
      "<office:annotation><text:p>comment</text:p></office:annotation></text:p>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>four</text:p><text:list>"
      "<text:list-item><text:p>inner</text:p></text:list-item></text:list></text:list-item>"
      "</text:list>"
      "<text:p text:style-name=\"Quotations\">quoted</text:p>"
      "<text:p text:style-name=\"Horizontal_20_Line\"/>"
      "<text:section><text:p>In a section<draw:frame><draw:image/></draw:frame></text:p>"
      "</text:section><table:table/>"
      "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p>"
      "</text:deletion></text:changed-region></text:tracked-changes>";
  ImportedManuscript m = readManuscript(odt(text, styles, "Meta Title"), ManuscriptFormat::Odt);
  EXPECT_EQ(m.title, "Meta Title");
  EXPECT_EQ(outline(m), (std::vector<std::string>{"Eins/Szene", "Eins/"}));
  // The three spaces come back as one, the tab as a space and the line break as br. The horizontal
  // line starts the second scene. The note, the comment and the deleted text "gone" are in neither
  // scene.
  EXPECT_EQ(sceneHtml(m),
            (std::vector<std::string>{
                "<p><strong>All bold <em><u>and more</u></em> x y<br>z</strong></p>"
                "<ol start=\"4\"><li><p>four</p><ul><li><p>inner</p></li></ul></li></ol>"
                "<blockquote><p>quoted</p></blockquote>",
                "<p>In a section</p>"}));
  // Three of these sit inside paragraphs whose other text is kept; leaving them out must not lose
  // the paragraph.
  EXPECT_EQ(m.leftOut.images, 1);
  EXPECT_EQ(m.leftOut.tables, 1);
  EXPECT_EQ(m.leftOut.footnotes, 1);
  EXPECT_EQ(m.leftOut.comments, 1);
}

TEST(ManuscriptStructure, AnOpenDocumentListItemMayRestartTheNumbering) {
  std::string styles =
      "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
      "style:num-format=\"1\"/></text:list-style>";
  // The list style gives no start value, so the 7 comes from the first item. The second item
  // carries no number of its own, because the list in the HTML continues from its start.
  ImportedManuscript m = readManuscript(
      odt("<text:h text:outline-level=\"1\">C</text:h><text:list text:style-name=\"L1\">"
          "<text:list-item text:start-value=\"7\"><text:p>seven</text:p></text:list-item>"
          "<text:list-item><text:p>eight</text:p></text:list-item></text:list>",
          styles),
      ManuscriptFormat::Odt);
  EXPECT_EQ(sceneHtml(m), (std::vector<std::string>{
                              "<ol start=\"7\"><li><p>seven</p></li><li><p>eight</p></li></ol>"}));
}

TEST(ManuscriptStructure, PlainTextParagraphsHeadingsAndWindows1252) {
  // There are no blank lines here, so each line is a paragraph of its own.
  ImportedManuscript lines =
      readManuscript("First line.\nSecond line.\n* * *\nThird.\n", ManuscriptFormat::Text);
  EXPECT_EQ(sceneHtml(lines),
            (std::vector<std::string>{"<p>First line.</p><p>Second line.</p>", "<p>Third.</p>"}));

  // Blank lines separate the paragraphs here, so the two lines between them are joined with a
  // space. Equals signs under a line make it a chapter and dashes a scene, and the three signs
  // under "Chapter Two" show that the underline may be shorter than the title.
  ImportedManuscript wrapped = readManuscript(
      "Chapter One\n===========\n\nA wrapped\nparagraph.\n\nScene\n-----\n\nNext.\n\n"
      "Chapter Two\n===\n\nEnd.",
      ManuscriptFormat::Text);
  EXPECT_EQ(outline(wrapped),
            (std::vector<std::string>{"Chapter One/", "Chapter One/Scene", "Chapter Two/"}));
  EXPECT_EQ(sceneHtml(wrapped)[0], "<p>A wrapped paragraph.</p>");

  // The byte 0x93 cannot start a UTF-8 character, so the text is read as Windows-1252, where 0x93
  // and 0x94 are curly quotes, 0xE9 is an e with an acute accent and 0x96 is a short dash.
  ImportedManuscript cp1252 =
      readManuscript("\x93Quoted\x94 caf\xE9 \x96 done", ManuscriptFormat::Text);
  EXPECT_TRUE(cp1252.windows1252);
  EXPECT_EQ(sceneHtml(cp1252)[0], "<p>\u201cQuoted\u201d caf\u00e9 \u2013 done</p>");
  // Text that starts with a UTF-8 byte order mark is UTF-8 and must not set the flag.
  EXPECT_FALSE(readManuscript("\xEF\xBB\xBFwith a mark", ManuscriptFormat::Text).windows1252);
}

TEST(ManuscriptStructure, Utf16WithAByteOrderMarkIsReadAsText) {
  // Writes the byte order mark and then both bytes of each unit in the order asked for. A string
  // built from two chars is used because the high byte is zero for plain letters and would end a C
  // string.
  auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    // The last character lies beyond U+FFFF and takes two UTF-16 units, so the reader has to join
    // the pair.
    ImportedManuscript m = readManuscript(utf16(u"# Chapter\n\nHello \u00e9\U0001F600", bigEndian),
                                          ManuscriptFormat::Markdown);
    EXPECT_FALSE(m.windows1252);
    EXPECT_EQ(outline(m), (std::vector<std::string>{"Chapter/"}));
    EXPECT_EQ(sceneHtml(m)[0], "<p>Hello \u00e9\U0001F600</p>");
  }
}

TEST(ManuscriptStructure, HostileMarkdownReadsInLinearTimeWithTheSameResult) {
  // Windows line ends read as line feeds do (they were removed one by one, in quadratic time).
  std::string lf, crlf;
  for (int i = 0; i < 20000; ++i) {
    std::string para = "# Chapter " + std::to_string(i) + "\n\nSome *words* here.\n\n";
    lf += para;
    // The same text with a carriage return before each line feed, so the two readings must agree
    // in outline and HTML.
    for (char c : para) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  ImportedManuscript fromLf = readManuscript(lf, ManuscriptFormat::Markdown);
  ImportedManuscript fromCrlf = readManuscript(crlf, ManuscriptFormat::Markdown);
  EXPECT_EQ(outline(fromCrlf), outline(fromLf));
  EXPECT_EQ(sceneHtml(fromCrlf), sceneHtml(fromLf));
  EXPECT_EQ(fromCrlf.chapters.size(), 20000u);

  // Thousands of picture openers in one paragraph (quadratic inside the Markdown library) are
  // read as text; a paragraph with a picture or two still leaves its pictures out.
  std::string openers;
  // Each piece opens a picture that is never closed and holds an empty link, so the paragraph is
  // 960,000 bytes of openers.
  for (int i = 0; i < 160000; ++i) openers += "![[]()";
  ImportedManuscript hostile = readManuscript("# One\n\n" + openers + "\n\nA ![map](m.png) here.",
                                              ManuscriptFormat::Markdown);
  // Both paragraphs are in one scene: the first gives the openers back as text, and the picture in
  // the second is still recognised and counted.
  ASSERT_EQ(sceneHtml(hostile).size(), 1u);
  EXPECT_EQ(sceneHtml(hostile)[0].rfind("<p>![![![", 0), 0u);  // the empty links are nothing
  EXPECT_EQ(hostile.leftOut.images, 1);
}

// ---- bad input ----

TEST(ManuscriptBadInput, EachGivesItsMessage) {
  // Two of the cases share these opening bytes. Followed by filler they mean a file that is not a
  // Word document; followed by the name "EncryptedPackage" in two-byte characters they mean a
  // protected one.
  std::string cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // The length of 32 is 16 letters of two bytes each. It has to be passed because the first zero
  // byte would otherwise end the string.
  std::string encrypted = cfb + std::string(500, '\0') +
                          std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  // The manifest says that an entry is encrypted, and that must be reported before content.xml,
  // which is no real document here, is judged.
  ZipWriter sealedOdt(kExportTime);
  sealedOdt.add("mimetype", "application/vnd.oasis.opendocument.text");
  sealedOdt.add("META-INF/manifest.xml",
                "<manifest><file-entry><encryption-data/></file-entry>"
                "</manifest>");
  sealedOdt.add("content.xml", "<x/>");
  // This package has a content.xml like a text document, so its mimetype entry is what tells the
  // two apart.
  ZipWriter sheet(kExportTime);
  sheet.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
  sheet.add("content.xml", "<x/>");
  // A case without a message is compared by its beginning only, since the rest describes the XML
  // error. "Empty" and "no text" are different answers: the first is for a document with nothing
  // in it, the second for one with headings, pictures or tables but no prose.
  struct Case {
    const char* name;
    std::string bytes;
    ManuscriptFormat format;
    const char* message;
  } cases[] = {
      {"text named .docx", "plain words", ManuscriptFormat::Docx,
       "This file is not a Word document."},
      {"old binary Word", cfb + std::string(600, 'x'), ManuscriptFormat::Docx,
       "This file is not a Word document."},
      {"encrypted Word", encrypted, ManuscriptFormat::Docx, "This document is password-protected."},
      {"ZIP without a document", odt("<text:p>x</text:p>"), ManuscriptFormat::Docx,
       "This file is not a Word document."},
      {"text named .odt", "plain words", ManuscriptFormat::Odt,
       "This file is not an OpenDocument text."},
      {"a spreadsheet", sheet.finish(), ManuscriptFormat::Odt,
       "This file is not an OpenDocument text."},
      {"encrypted OpenDocument", sealedOdt.finish(), ManuscriptFormat::Odt,
       "This document is password-protected."},
      {"empty file", "", ManuscriptFormat::Markdown, "This document is empty."},
      {"white space only", " \n\n \n", ManuscriptFormat::Text, "This document is empty."},
      {"empty Word body", docx(""), ManuscriptFormat::Docx, "This document is empty."},
      {"only a picture and a table", docx("<w:p><w:r><w:drawing/></w:r></w:p><w:tbl/>"),
       ManuscriptFormat::Docx, "This document has no text."},
      {"headings without text", "# One\n\n## Two\n", ManuscriptFormat::Markdown,
       "This document has no text."},
      {"damaged XML", docx("<w:p><w:r><w:t>open"), ManuscriptFormat::Docx, nullptr},
      {"a picture named .txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       ManuscriptFormat::Text, "This file is not text: it holds binary data."},
      {"control characters throughout", std::string(50, '\x01') + "words",
       ManuscriptFormat::Markdown, "This file is not text: it holds binary data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readManuscript(c.bytes, c.format);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // The kind is checked besides the message, so a refusal for another reason with similar
      // words does not pass.
      EXPECT_EQ(e.kind(), Error::Kind::Format);
      if (c.message)
        EXPECT_EQ(std::string(e.what()), c.message);
      else
        EXPECT_EQ(std::string(e.what()).rfind("The document's text cannot be read: ", 0), 0u)
            << e.what();
    }
  }
}

TEST(ManuscriptBadInput, BombsAndOversizedEntriesStopAtTheRestoreLimits) {
  // The defaults with one entry's limit lowered to 1,048,576 bytes. The paragraphs below grow to
  // at least 1,572,864 bytes once unpacked, so the size must be judged by what comes out and not
  // by the small archive.
  RestoreLimits small;
  small.entryBytes = 1 << 20;
  // A megabyte and a half of one repeated paragraph deflates to a few kilobytes.
  std::string paragraphs;
  while (paragraphs.size() < (3u << 19)) paragraphs += wp("again and again");
  try {
    readManuscript(docx(paragraphs), ManuscriptFormat::Docx, small);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The archive entry \"word/document.xml\" is larger than 1 MB.");
  }
  // Entries each within the limit but past it together.
  small.totalBytes = 1 << 20;
  std::string half;
  while (half.size() < (3u << 18)) half += "<!-- filler -->";
  // Each entry is about 786,000 bytes and within the limit for one, but two of them already make
  // some 1,573,000 and pass the total. The filler is XML comments, so the documents would be
  // well-formed if the limit did not stop the reading.
  ZipWriter zip(kExportTime);
  zip.add("mimetype", "application/vnd.oasis.opendocument.text");
  zip.add("content.xml", "<office:document-content>" + half + "</office:document-content>");
  zip.add("styles.xml", "<office:document-styles>" + half + "</office:document-styles>");
  zip.add("meta.xml", "<office:document-meta>" + half + "</office:document-meta>");
  try {
    readManuscript(zip.finish(), ManuscriptFormat::Odt, small);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "The archive's entries are larger than 1 MB together.");
  }
  // Nesting past the limit.
  std::string deep = std::string(200, '>') + " deep";
  // Two hundred quotation marks open as many nested quotes inside a list item, far more than the
  // 64 levels allowed.
  try {
    readManuscript("# Ch\n\n- " + deep, ManuscriptFormat::Markdown);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "This document is nested deeper than 64 levels.");
  }
}

// ---- writing the story ----

class ImportStoreTest : public testing::StoreTest {
 protected:
  int64_t stories() { return count("SELECT COUNT(*) FROM stories"); }
};

TEST_F(ImportStoreTest, WritesOneStoryWithItsTitleCountsAndBible) {
  // "Some words here." and "More." make the four words expected below.
  ImportedManuscript m = readManuscript("# One\n\n## A\n\nSome words here.\n\n# Two\n\nMore.",
                                        ManuscriptFormat::Markdown);
  // Set by hand because Markdown carries no scene details. Both scenes name Mara, and the store
  // must end up with one character for the two.
  m.chapters[0].scenes[0].pov = "Mara";
  m.chapters[0].scenes[0].location = "North Jetty";
  m.chapters[1].scenes[0].pov = "Mara";
  ImportResult r = writeManuscript(ctx, m, std::string("Given"), "file-name");
  EXPECT_EQ(r.title, "Given");
  EXPECT_EQ(importMessage(r), "Imported 1 story: 2 chapters, 2 scenes, 4 words.");
  // These queries look at the whole store, so they have to run before the calls further down write
  // two more stories.
  EXPECT_EQ(scalar("SELECT title FROM stories"), "Given");
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters WHERE name = 'Mara'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE name = 'North Jetty'"), 1);
  EXPECT_EQ(count("SELECT SUM(word_count) FROM chapters"), 4);
  // No title given: the file's name.
  EXPECT_EQ(writeManuscript(ctx, m, std::nullopt, "file-name").title, "file-name");
  m.title = "Own title";
  // The order of preference is the manuscript's own title, then the one passed in, then the file's
  // name; here the passed title loses.
  EXPECT_EQ(writeManuscript(ctx, m, std::string("Given"), "file-name").title, "Own title");
}

TEST_F(ImportStoreTest, ControlCharactersAreLeftOutAndTitlesAreOneBoundedLine) {
  // Only the control characters go. After the escape character is removed, the "[31m" that
  // followed it stays as ordinary text.
  ImportedManuscript m = readManuscript("# Bell\x07 chapter\n\n## Esc\x1B[31m\n\nA bell\x07 rang.",
                                        ManuscriptFormat::Markdown);
  // The length is passed because of the zero byte in the middle. Nineteen also takes in the zero
  // that ends the literal; both are left out, while the tab becomes a space.
  ImportResult r = writeManuscript(ctx, m, std::string("Nul\0Title\twith tab", 19), "x");
  EXPECT_EQ(r.title, "NulTitle with tab");
  EXPECT_EQ(scalar("SELECT title FROM chapters"), "Bell chapter");
  EXPECT_EQ(scalar("SELECT title FROM scenes"), "Esc[31m");
  EXPECT_EQ(scalar("SELECT content FROM scenes"), "<p>A bell rang.</p>");
  // The accented letter stands behind 5000 others, past the bound, so the stored title is made of
  // the letter a alone.
  std::string longTitle(5000, 'a');
  longTitle += "\u00e9";
  EXPECT_EQ(writeManuscript(ctx, m, longTitle, "x").title,
            std::string(kMaxImportedTitleBytes, 'a'));
}

TEST_F(ImportStoreTest, OnlyARegularFileOfAManuscriptsSizeIsRead) {
  // Each path must be refused by what it is before its content is read: opening a pipe that has no
  // writer would wait for one, and /dev/zero never ends. That device is reached through a link, so
  // the check has to look at the link's target.
  export_testing::TempDir dir;
  std::string fifo = (dir / "pipe.txt").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.txt");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
  std::string big = (dir / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    // One byte more than the limit of 1 MB set below.
    out << std::string((1 << 20) + 1, 'w');
  }
  RestoreLimits small = defaultImportLimits();
  small.totalBytes = 1 << 20;
  struct Case {
    std::string path;
    RestoreLimits limits;
    std::string message;
  } cases[] = {
      {fifo, defaultImportLimits(),
       "This is not a file that can be imported: it is a folder, a device or a pipe."},
      {(dir / "folder.txt").string(), defaultImportLimits(),
       "This is not a file that can be imported: it is a folder, a device or a pipe."},
      {(dir / "zero.txt").string(), defaultImportLimits(),
       "This is not a file that can be imported: it is a folder, a device or a pipe."},
      {(dir / "missing.txt").string(), defaultImportLimits(),
       "The file " + (dir / "missing.txt").string() + " cannot be read: it does not exist."},
      {big, small, "This file is larger than 1 MB, more than any manuscript."},
  };
  // The message is compared in full, so a folder, a device and a pipe share one wording, while a
  // missing or too large file has its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      importManuscript(ctx, c.path, std::nullopt, c.limits);
      ADD_FAILURE() << "imported";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 0);
}

TEST_F(ImportStoreTest, AFailureHalfWayLeavesTheLibraryAsItWas) {
  ImportedManuscript m =
      readManuscript("# One\n\nText.\n\n# Two\n\nText.", ManuscriptFormat::Markdown);
  m.chapters[1].part = 3;  // no such part: fails after the first chapter was written
  // The manuscript has no parts at all, so index 3 cannot be resolved. The kind of exception is
  // left open; what counts is the state of the store afterwards.
  EXPECT_ANY_THROW(writeManuscript(ctx, m, std::nullopt, "x"));
  // The first chapter and its scene had been written by then, so three empty tables show that the
  // whole import was undone and not just its last step.
  EXPECT_EQ(stories(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM chapters"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenes"), 0);
}

TEST_F(ImportStoreTest, MessagesNameWhatWasLeftOutAndTheEncoding) {
  // Filled in by hand, since the message depends on these fields and not on the store.
  ImportResult r;
  r.parts = 1;
  r.chapters = 12;
  r.scenes = 48;
  r.words = 98412;
  EXPECT_EQ(importMessage(r), "Imported 1 story: 1 part, 12 chapters, 48 scenes, 98,412 words.");
  // With no parts the message drops them altogether instead of saying "0 parts".
  r.parts = 0;
  r.leftOut.images = 3;
  r.leftOut.tables = 2;
  EXPECT_EQ(importMessage(r),
            "Imported 1 story: 12 chapters, 48 scenes, 98,412 words. Left out 3 images and 2 "
            "tables.");
  // The fields are images, tables, comments and footnotes, in that order. A count of zero is
  // skipped, one gets the singular, and "and" stands before the last kind named.
  r.leftOut = {1, 0, 2, 1};
  r.windows1252 = true;
  EXPECT_EQ(importMessage(r),
            "Imported 1 story: 12 chapters, 48 scenes, 98,412 words. Left out 1 image, 2 "
            "comments and 1 footnote. The text was not UTF-8 and was read as Windows-1252.");
}

// ---- Velnor's own exports back in ----

struct Shape {
  // What two stories must share to count as the same after an export and an import. Ids are left
  // out because the import makes new ones; parts, characters and locations are compared by name.
  std::vector<std::string> parts;
  std::vector<std::string> chapters;  // "part|chapter"
  // Stays empty when shapeOf is called without details, so comparing two such lists then says
  // nothing and other checks have to cover the scene titles.
  std::vector<std::string> scenes;    // "title|pov|location|timeline"
  int64_t sceneCount = 0;
  int64_t words = 0;
};

// Walks the story through orderedChapters and scenesOfChapter, as the exports are read in that
// order. The word total adds up the stored counts and does not count the text again, so they must
// be right before the call.
Shape shapeOf(const StoryContent& c, bool details) {
  Shape s;
  for (const Part& p : c.parts)
    if (!p.deleted_at) s.parts.push_back(p.title);
  // One map serves characters and locations, both keyed by id. A scene without one of them looks
  // up the empty id, which gives an empty name.
  std::map<std::string, std::string> names;
  for (const Character& ch : c.characters) names[ch.id] = ch.name;
  for (const Location& l : c.locations) names[l.id] = l.name;
  for (const Chapter* ch : orderedChapters(c.story, c.chapters, c.parts)) {
    s.chapters.push_back(partTitleOf(*ch, c.parts).value_or("") + "|" + ch->title);
    for (const Scene* sc : scenesOfChapter(*ch, c.scenes)) {
      ++s.sceneCount;
      s.words += sc->word_count.value_or(0);
      if (details)
        s.scenes.push_back(sc->title + "|" + names[sc->pov_character_id.value_or("")] + "|" +
                           names[sc->location_id.value_or("")] + "|" +
                           sc->timeline_date.value_or(""));
    }
  }
  return s;
}

TEST_F(ImportStoreTest, VelnorWordExportImportsBackWholeWithAnySettings) {
  generateSampleLibrary(ctx, {6000, 1, 3});
  std::string original = scalar("SELECT id FROM stories");
  StoryContent before = loadStoryContent(ctx, original);
  // The cover gives the title page a picture, so the check for zero left-out images below has
  // something to prove.
  before.story.cover_image = export_testing::pngDataUrl();

  // Switches off what can be left out of the document. The chapters and scenes must still be found
  // without a contents list, a header, part headings or detail lines.
  ExportSettings none;
  none.includeCoverPage = false;
  none.titlePage.showGenre = false;
  none.includeTableOfContents = false;
  none.header.enabled = false;
  none.showParts = false;
  none.sceneDetails.enabled = false;
  // The scene names stay on and the three detail lines go, which the third case needs.
  ExportSettings namesOnly;
  namesOnly.sceneDetails.showPovCharacter = false;
  namesOnly.sceneDetails.showLocation = false;
  namesOnly.sceneDetails.showTimeline = false;
  // The two flags say what the settings still put into the document, and so what can be compared
  // afterwards.
  struct Case {
    const char* name;
    ExportSettings settings;
    bool parts, details;
  } cases[] = {{"defaults", ExportSettings{}, true, true},
               {"everything off", none, false, false},
               {"scene names only", namesOnly, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedManuscript m = readManuscript(buildDocx(before, c.settings, "Author", kExportTime),
                                          ManuscriptFormat::Docx);
    EXPECT_EQ(m.title, before.story.title);
    EXPECT_EQ(m.leftOut.images, 0);  // the cover belongs to the title page
    ImportResult r = writeManuscript(ctx, m, std::nullopt, "file");
    StoryContent after = loadStoryContent(ctx, r.storyId);
    Shape want = shapeOf(before, c.details), got = shapeOf(after, c.details);
    // Skipped when part headings are off, since each chapter's entry begins with the title of its
    // part.
    if (c.parts) {
      EXPECT_EQ(got.parts, want.parts);
      EXPECT_EQ(got.chapters, want.chapters);
    }
    EXPECT_EQ(got.scenes, want.scenes);
    EXPECT_EQ(got.sceneCount, want.sceneCount);
    EXPECT_EQ(got.words, want.words);
    // Compares whether a scene has a title, not the title itself; Shape holds none for this case.
    if (!c.details) {
      // Scene names shown without the other details still come back.
      if (c.settings.sceneDetails.enabled)
        for (std::size_t i = 0; i < after.scenes.size(); ++i)
          EXPECT_EQ(after.scenes[i].title.empty(), before.scenes[i].title.empty());
    }
  }
}

// One string for each scene in reading order, with missing content taken as empty text.
std::vector<std::string> sceneBlocks(const StoryContent& c) {
  std::vector<std::string> out;
  for (const Chapter* ch : orderedChapters(c.story, c.chapters, c.parts))
    for (const Scene* s : scenesOfChapter(*ch, c.scenes))
      out.push_back(blocksOf(s->content.value_or("")));
  return out;
}

TEST_F(ImportStoreTest, VelnorMarkdownAndOpenDocumentExportsImportBackWhole) {
  generateSampleLibrary(ctx, {4000, 1, 3});
  StoryContent sample = loadStoryContent(ctx, scalar("SELECT id FROM stories"));
  // Each case holds its own copy of the story, because the loop below changes its word counts.
  struct Case {
    const char* name;
    StoryContent story;
    ExportFormat format;
    const char* file;
    bool details;  // Markdown carries no scene details
  } cases[] = {
      {"formatted, Markdown", export_testing::formattedStory(), ExportFormat::Markdown, "s.md",
       false},
      {"rich, Markdown", richStory(), ExportFormat::Markdown, "s.md", false},
      {"formatted, OpenDocument", export_testing::formattedStory(), ExportFormat::Odt, "s.odt",
       true},
      {"rich, OpenDocument", richStory(), ExportFormat::Odt, "s.odt", true},
      {"sample, Markdown", sample, ExportFormat::Markdown, "s.md", false},
      {"sample, OpenDocument", sample, ExportFormat::Odt, "s.odt", true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoryContent& before = c.story;
    // A fixture story may come with counts that do not match its text, so they are set by
    // countWords here; shapeOf adds up these numbers and the import stores the same kind.
    for (Scene& s : before.scenes)
      s.word_count = static_cast<int64_t>(countWords(s.content.value_or("")));
    export_testing::TempDir dir;
    std::string path = (dir / c.file).string();
    // This goes through a real file, so importManuscript has to choose the reader by the ending of
    // the name.
    exportStory(c.format, before, export_testing::options("Ada"), path);
    ImportResult r = importManuscript(ctx, path);
    EXPECT_EQ(r.title, before.story.title);
    StoryContent after = loadStoryContent(ctx, r.storyId);
    Shape want = shapeOf(before, c.details), got = shapeOf(after, c.details);
    // Only parts that hold chapters reach the file.
    std::vector<std::string> usedParts;
    // Collects the part titles from the chapter entries and takes a title once for a run of
    // neighbours: "A|1", "A|2", "B|3" gives A and B, and a chapter without a part, "|4", gives
    // nothing.
    for (const std::string& chapter : want.chapters) {
      std::string part = chapter.substr(0, chapter.find('|'));
      if (!part.empty() && (usedParts.empty() || usedParts.back() != part))
        usedParts.push_back(part);
    }
    EXPECT_EQ(got.parts, usedParts);
    EXPECT_EQ(got.chapters, want.chapters);
    EXPECT_EQ(got.scenes, want.scenes);
    EXPECT_EQ(got.sceneCount, want.sceneCount);
    EXPECT_EQ(got.words, want.words);
    EXPECT_EQ(sceneBlocks(after), sceneBlocks(before));
    // Scene titles are compared on their own because the Markdown cases leave Shape's list of
    // scenes empty. The address of the story decides which of the two lists a title goes to.
    std::vector<std::string> wantTitles, gotTitles;
    for (const StoryContent* s : {&before, &after})
      for (const Chapter* ch : orderedChapters(s->story, s->chapters, s->parts))
        for (const Scene* sc : scenesOfChapter(*ch, s->scenes))
          (s == &before ? wantTitles : gotTitles).push_back(sc->title);
    EXPECT_EQ(gotTitles, wantTitles);
  }
}

TEST_F(ImportStoreTest, VelnorTextExportImportsBackWithTitleSynopsisAndSceneNames) {
  generateSampleLibrary(ctx, {3000, 1, 5});
  StoryContent before = loadStoryContent(ctx, scalar("SELECT id FROM stories"));
  ImportedManuscript m = readManuscript(buildTxt(before), ManuscriptFormat::Text);
  EXPECT_EQ(m.title, before.story.title);
  // The text layout puts the synopsis between the title and the first chapter, and the reader must
  // take it as such and not as a scene.
  EXPECT_EQ(m.synopsis, before.story.synopsis);
  ImportResult r = writeManuscript(ctx, m, std::nullopt, "file");
  // Chapters and parts are not compared here, only the number of scenes and words; the names of
  // the scenes follow below, taken from the manuscript before it is stored.
  Shape want = shapeOf(before, false), got = shapeOf(loadStoryContent(ctx, r.storyId), false);
  EXPECT_EQ(got.sceneCount, want.sceneCount);
  EXPECT_EQ(got.words, want.words);
  std::vector<std::string> wantTitles, gotTitles;
  for (const ImportedChapter& c : m.chapters)
    for (const ImportedScene& s : c.scenes) gotTitles.push_back(s.title);
  for (const Chapter* ch : orderedChapters(before.story, before.chapters, before.parts))
    for (const Scene* s : scenesOfChapter(*ch, before.scenes)) wantTitles.push_back(s->title);
  EXPECT_EQ(gotTitles, wantTitles);
}

TEST_F(ImportStoreTest, ImportingAFileRefusedLeavesNothing) {
  export_testing::TempDir files;
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // import opens it.
  std::ofstream(files / "bad.docx") << "not a package";
  EXPECT_THROW(importManuscript(ctx, (files / "bad.docx").string()), Error);
  // The ending alone leads to this refusal, and the message lists the four kinds of file that are
  // taken.
  std::ofstream(files / "notes.rtf") << "{\\rtf1}";
  try {
    importManuscript(ctx, (files / "notes.rtf").string());
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Velnor imports Word (.docx), OpenDocument (.odt), Markdown (.md) and plain text "
              "(.txt) files.");
  }
  EXPECT_EQ(stories(), 0);
  // The ending is recognised in capitals too. Nothing else gives a title, so it is the file's name
  // without the ending, with its space and capitals kept.
  std::ofstream(files / "My Draft.MD") << "Just words.";
  EXPECT_EQ(importManuscript(ctx, (files / "My Draft.MD").string()).title, "My Draft");
}

// ---- documents made by pandoc and LibreOffice from one Markdown source ----

const char* const kSource =
    "---\ntitle: The Harbour\n---\n\n"
    "# Arrival\n\n## At the Quay\n\nThe *boat* came in **late**, and ***nobody*** waited.\n\n"
    "She carried:\n\n- a lamp\n- two letters\n\n> Come home, the letter said.\n\n* * *\n\n"
    "Second scene of the first chapter.\n\n1. first\n2. second\n\n"
    "# Winter\n\nSnow fell on the harbour.\n";

TEST(ManuscriptFromOtherTools, PandocAndLibreOfficeFilesMatchTheMarkdownSource) {
  // The test depends on both programs being installed, so this comes before work that would need
  // them.
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("soffice"), "LibreOffice (soffice)");
  export_testing::TempDir dir;
  std::ofstream(dir / "source.md") << kSource;
  std::string out;
  // Runs one command and shows its output if it fails. The ASSERT leaves the lambda and not the
  // test, and it needs a function that returns nothing.
  auto run = [&](const std::string& command) {
    ASSERT_EQ(export_testing::runTool(command, out), 0) << command << "\n" << out;
  };
  std::string d = dir.path().string();
  run("pandoc '" + d + "/source.md' -o '" + d + "/pandoc.docx'");
  run("pandoc '" + d + "/source.md' -o '" + d + "/pandoc.odt'");
  // LibreOffice converts each into the other format, in a profile of its own.
  std::string soffice =
      "soffice -env:UserInstallation=file://" + d + "/profile --headless --convert-to ";
  // Crosses the formats: the Word file becomes lo/pandoc.odt and the OpenDocument file
  // lo/pandoc.docx. With the two from pandoc that makes four files from one source.
  run("mkdir -p '" + d + "/lo' && " + soffice + "odt --outdir '" + d + "/lo' '" + d +
      "/pandoc.docx' && " + soffice + "docx --outdir '" + d + "/lo' '" + d + "/pandoc.odt'");

  ImportedManuscript want = readManuscript(kSource, ManuscriptFormat::Markdown);
  // The Markdown reading is the measure for the four files, so its own outline is checked first;
  // otherwise a shared mistake could pass as agreement.
  ASSERT_EQ(outline(want),
            (std::vector<std::string>{"Arrival/At the Quay", "Arrival/", "Winter/"}));
  struct File {
    const char* path;
    ManuscriptFormat format;
  } files[] = {{"pandoc.docx", ManuscriptFormat::Docx},
               {"pandoc.odt", ManuscriptFormat::Odt},
               {"lo/pandoc.odt", ManuscriptFormat::Odt},
               {"lo/pandoc.docx", ManuscriptFormat::Docx}};
  for (const File& f : files) {
    SCOPED_TRACE(f.path);
    ImportedManuscript got =
        readManuscript(export_testing::readFile((dir / f.path).string()), f.format);
    EXPECT_EQ(got.title, "The Harbour");
    EXPECT_EQ(outline(got), outline(want));
    // Equal HTML means that the marks, both lists and the quotation come back the same although
    // each program writes them with styles of its own.
    EXPECT_EQ(sceneHtml(got), sceneHtml(want));
    EXPECT_EQ(got.words(), want.words());
  }
}

// What a reading gives, detail lines and parts included, as comparable lines.
std::vector<std::string> everything(const ImportedManuscript& m) {
  // Starts with the title, then has a line for each chapter followed by one for each of its
  // scenes, so a failed comparison shows which chapter or scene differs.
  std::vector<std::string> out{m.title};
  for (const ImportedChapter& c : m.chapters) {
    out.push_back((c.part ? m.parts[*c.part] : "") + "|" + c.title);
    for (const ImportedScene& s : c.scenes)
      out.push_back(s.title + "|" + s.pov.value_or("") + "|" + s.location.value_or("") + "|" +
                    s.timeline.value_or("") + "|" + std::to_string(s.words) + "|" + s.html);
  }
  return out;
}

TEST(ManuscriptFromOtherTools, VelnorOpenDocumentSavedAgainByLibreOfficeReadsTheSame) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("soffice"), "LibreOffice (soffice)");
  export_testing::TempDir dir;
  std::string d = dir.path().string();
  // Two stories are used, one with the formatting marks and one with richer content, and a single
  // call converts both.
  exportStory(ExportFormat::Odt, export_testing::formattedStory(), export_testing::options("Ada"),
              d + "/formatted.odt");
  exportStory(ExportFormat::Odt, richStory(), export_testing::options("Ada"), d + "/rich.odt");
  std::string out;
  // The output goes to the lo folder under the same names, so the loop below can read each pair by
  // one name.
  ASSERT_EQ(export_testing::runTool("soffice -env:UserInstallation=file://" + d +
                                        "/profile --headless --convert-to odt --outdir '" + d +
                                        "/lo' '" + d + "/formatted.odt' '" + d + "/rich.odt'",
                                    out),
            0)
      << out;
  for (const char* name : {"formatted.odt", "rich.odt"}) {
    SCOPED_TRACE(name);
    ImportedManuscript ours =
        readManuscript(export_testing::readFile(d + "/" + name), ManuscriptFormat::Odt);
    ImportedManuscript saved =
        readManuscript(export_testing::readFile(d + "/lo/" + name), ManuscriptFormat::Odt);
    // Two readings that both came out empty would be equal, so the first must hold more than one
    // chapter.
    EXPECT_GT(ours.chapters.size(), 1u);
    EXPECT_EQ(everything(saved), everything(ours));
  }
}

}  // namespace
}  // namespace velnor
