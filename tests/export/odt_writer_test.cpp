// The OpenDocument export: its parts for the fixture story, the package's shape, and the file
// as xmllint, pandoc and LibreOffice read it.
#include <gtest/gtest.h>

#include <fstream>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::formattedStory;
using export_testing::options;
using export_testing::richStory;
using export_testing::runTool;

// A part the package lacks comes back as an empty string. A search that expects a match then
// fails, while one that expects none also succeeds on an absent part.
std::string part(const std::string& odt, const std::string& name) {
  return ZipReader(odt).read(name).value_or("");
}

// Compares whole parts with stored reference files, so a change in the markup written for the
// formatted story means renewing these files too. The manifest and the package's order are left to
// the next test.
TEST(OdtWriter, FormattedStoryMatchesItsReferenceParts) {
  std::string odt = buildOdt(formattedStory(), options("Ada Lake"));
  export_testing::expectMatchesReference(part(odt, "content.xml"), "odt/formatted-content.xml");
  export_testing::expectMatchesReference(part(odt, "styles.xml"), "odt/formatted-styles.xml");
  export_testing::expectMatchesReference(part(odt, "meta.xml"), "odt/formatted-meta.xml");
}

TEST(OdtWriter, PackageBeginsWithItsTypeStoredAndListsEveryPart) {
  StoryContent c = richStory();
  // The cover goes in as WebP, while the list of names below expects Pictures/cover.png: the
  // writer converts it, and the manifest must name the converted type.
  c.story.cover_image = export_testing::webpDataUrl(40, 60);
  std::vector<export_testing::RawZipEntry> entries =
      export_testing::rawZipEntries(buildOdt(c, options()));
  ASSERT_FALSE(entries.empty());
  // OpenDocument wants this entry first, uncompressed (method 0) and without an extra field, so
  // that a reader finds the type at a fixed place: 30 bytes of local header plus the 8 of the name
  // put it at byte 38.
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].extraLength, 0);
  EXPECT_EQ(entries[0].data, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(
      export_testing::names(entries),
      (std::vector<std::string>{"mimetype", "META-INF/", "META-INF/manifest.xml", "content.xml",
                                "styles.xml", "meta.xml", "Pictures/", "Pictures/cover.png"}));
  // Entries carry the fixtures' fixed time stamp instead of the clock's, so the moment of export
  // does not change the bytes.
  for (const auto& e : entries) {
    EXPECT_EQ(e.dosTime, export_testing::kExportDosTime) << e.name;
    EXPECT_EQ(e.dosDate, export_testing::kExportDosDate) << e.name;
  }
  // The raw listing above was made from a temporary, so the package is built again to read its
  // parts. The picture size checked below is 95% of the text height: 24.62 × 0.95 = 23.389 cm, and
  // 23.389 × 40 / 60 = 15.593 cm wide, which still fits 15.92 cm.
  std::string odt = buildOdt(c, options());
  EXPECT_NE(
      part(odt, "META-INF/manifest.xml")
          .find("manifest:full-path=\"Pictures/cover.png\" manifest:media-type=\"image/png\""),
      std::string::npos);
  // 40 × 60 fitted to the A4 text area (15.92 × 24.62 cm, a little under its height).
  EXPECT_NE(part(odt, "content.xml").find("svg:width=\"15.593cm\" svg:height=\"23.389cm\""),
            std::string::npos);
  // Once the optional cover is cleared, neither the picture nor its folder may remain in the
  // manifest, as it must list what the package holds.
  c.story.cover_image.reset();
  EXPECT_EQ(part(buildOdt(c, options()), "META-INF/manifest.xml").find("Pictures"),
            std::string::npos);
}

// Letter paper is given in inches, so 8.5 × 2.54 = 21.590 cm and 11 × 2.54 = 27.940 cm. The
// margins stay at 2.540 cm for both sizes.
TEST(OdtWriter, PageSizeFollowsTheSettingWithOneInchMargins) {
  struct Case {
    const char* setting;
    const char* size;
  } cases[] = {{"a4", "fo:page-width=\"21.000cm\" fo:page-height=\"29.700cm\""},
               {"letter", "fo:page-width=\"21.590cm\" fo:page-height=\"27.940cm\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ExportSettings s;
    s.pageSize = c.setting;
    std::string styles = part(buildOdt(formattedStory(), options("", s)), "styles.xml");
    EXPECT_NE(styles.find(c.size), std::string::npos);
    EXPECT_NE(styles.find("fo:margin-top=\"2.540cm\" fo:margin-bottom=\"2.540cm\" "
                          "fo:margin-left=\"2.540cm\" fo:margin-right=\"2.540cm\""),
              std::string::npos);
  }
}

TEST(OdtWriter, HeaderAndFooterFollowTheSwitches) {
  ExportSettings off;
  off.header.enabled = false;
  // The footer is left out when both of its contents are off; an empty footer element would count
  // as a failure here.
  off.footer.showAuthorName = off.footer.showPageNumber = false;
  std::string none = part(buildOdt(richStory(), options("Ada", off)), "styles.xml");
  EXPECT_EQ(none.find("<style:header>"), std::string::npos);
  EXPECT_EQ(none.find("<style:footer>"), std::string::npos);
  // Default settings switch both on. Title and genre, and likewise author and page number, are two
  // spans parted by a tab. The title must be escaped, and the page number is a field that the
  // reading program fills in for each page.
  std::string all = part(buildOdt(richStory(), options("Ada")), "styles.xml");
  EXPECT_NE(all.find("Salt &amp; &quot;Smoke&quot; &lt;I&gt;</text:span><text:tab/><text:span "
                     "text:style-name=\"Running_20_Text\">Literary Fiction"),
            std::string::npos);
  EXPECT_NE(all.find("Ada</text:span><text:tab/><text:span text:style-name=\"Running_20_Text\">"
                     "<text:page-number text:select-page=\"current\"/>"),
            std::string::npos);
}

// Every part of the package, unpacked into `dir`.
void unpack(const std::string& odt, const export_testing::TempDir& dir) {
  ZipReader zip(odt);
  for (const ZipEntryInfo& e : zip.entries()) {
    // Folder entries such as "Pictures/" hold no data and cannot be opened as files; the folders
    // are made from the paths of the files inside them.
    if (e.name.back() == '/') continue;
    std::filesystem::create_directories((dir / e.name).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before a tool reads it.
    std::ofstream(dir / e.name, std::ios::binary) << zip.read(e.name).value_or("");
  }
}

TEST(OdtWriter, EveryXmlPartIsWellFormedForXmllint) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("xmllint"), "xmllint");
  StoryContent c = richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  // The author's name holds an ampersand and angle brackets, which would break the XML if written
  // unescaped. Each story gets a fresh folder, so no part of the first can stand in for one of the
  // second.
  for (const StoryContent& story : {c, formattedStory()}) {
    export_testing::TempDir dir;
    unpack(buildOdt(story, options("Ada & <Co>")), dir);
    std::string out;
    for (const char* name : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
      EXPECT_EQ(runTool("xmllint --noout '" + (dir / name).string() + "'", out), 0) << name << "\n"
                                                                                    << out;
  }
}

TEST(OdtWriter, PandocReadsTheMarksListsAndQuotes) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  export_testing::TempDir dir;
  std::string path = (dir / "story.odt").string();
  exportStory(ExportFormat::Odt, formattedStory(), options("Ada Lake"), path);
  std::string out;
  ASSERT_EQ(runTool("pandoc -f odt -t markdown '" + path + "'", out), 0) << out;
  // The strings span line ends on purpose: they show that items stay in one list, that the nested
  // item is indented under its parent and that the numbers 3 and 4 survive.
  for (const char* expected :
       {"The *ship* was **bold** and ~~gone~~.", "1.  first\n2.  second", "> quoted",
        "-   right after\n\n    -   nested", "3.  third\n4.  fourth", "# Setting Sail"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST(OdtWriter, LibreOfficeShowsTheCoverThenStartsEachChapterOnANewPageUnderAHeadingStyle) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("soffice") && export_testing::haveTool("pdftotext"),
                      "LibreOffice (soffice) or pdftotext");
  export_testing::TempDir dir;
  std::string path = (dir / "story.odt").string();
  StoryContent story = formattedStory();
  story.story.cover_image = export_testing::pngDataUrl(400, 600);
  exportStory(ExportFormat::Odt, story, options("Ada Lake"), path);
  std::string out;
  // A profile inside the temporary folder keeps the run apart from the user's own LibreOffice
  // settings and from an instance that is already open.
  std::string soffice = "soffice --headless --norestore -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --convert-to ";
  std::string rest = " --outdir '" + dir.path().string() + "' '" + path + "'";
  // LibreOffice names its output after the input, so story.odt gives story.pdf and story.html in
  // the same folder, where the checks below look for them.
  ASSERT_EQ(runTool(soffice + "pdf" + rest, out), 0) << out;
  ASSERT_EQ(runTool(soffice + "html" + rest, out), 0) << out;
  // Pages: the cover alone (fitted, so no blank page after it), the title page, the contents,
  // then one per chapter, each with its part line and title
  // (after the running header: the story's title and genre).
  auto page = [&](int n) {
    std::string text;
    EXPECT_EQ(runTool("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" +
                          (dir / "story.pdf").string() + "' -",
                      text),
              0);
    // Leading and repeated line ends are dropped, so "A\n\n\nB" becomes "A\nB". The form feed that
    // pdftotext puts after a page stays in.
    std::string lines;  // one line end between lines, however pdftotext spaces them
    for (char c : text)
      if (c != '\n' || (!lines.empty() && lines.back() != '\n')) lines += c;
    return lines;
  };
  ASSERT_EQ(runTool("pdfinfo '" + (dir / "story.pdf").string() + "' | grep Pages:", out), 0);
  // The leading space keeps a count such as 15 from matching.
  EXPECT_NE(out.find(" 5\n"), std::string::npos) << out;
  // The cover is a picture and has no text, so only white space and the form feed may be left.
  EXPECT_EQ(page(1).find_first_not_of("\n\f "), std::string::npos) << page(1);
  EXPECT_EQ(page(2).find("The Formatted Voyage\nAdventure"), 0u) << page(2);
  EXPECT_NE(page(3).find("Contents"), std::string::npos) << page(3);
  // "Harbour" follows the first chapter's title, so finding it here would mean that the chapter
  // began on the contents page.
  EXPECT_EQ(page(3).find("Harbour"), std::string::npos) << page(3);
  std::string first = page(4), second = page(5);
  EXPECT_NE(first.find("Adventure\nDEPARTURE\nSetting Sail\nHarbour"), std::string::npos) << first;
  // The second chapter's title must wait for its own page, even where the first leaves room for
  // it.
  EXPECT_EQ(first.find("Open Water"), std::string::npos) << first;
  EXPECT_NE(second.find("Adventure\nDEPARTURE\nOpen Water\nPlain text"), std::string::npos)
      << second;
  std::string html;  // LibreOffice wraps long lines; white space as one space
  for (char c : export_testing::readFile((dir / "story.html").string())) {
    if (c == '\n' || c == '\t') c = ' ';
    // Tabs and line ends have become spaces by now and a run of them shrinks to one, so a title
    // broken across lines is still found whole.
    if (c != ' ' || html.empty() || html.back() != ' ') html += c;
  }
  // Matching from the end of the opening tag to the closing h1 shows that LibreOffice took the
  // title for a first-level heading and not for merely large text.
  for (const char* title : {"Setting Sail", "Open Water"})
    EXPECT_NE(html.find("\">" + std::string(title) + "</h1>"), std::string::npos) << title << "\n"
                                                                                  << html;
}

}  // namespace
}  // namespace velnor
