#include <gtest/gtest.h>

#include "core/export/export.h"
#include "core/export/zip_archive.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

std::string entry(const std::string& zip, const std::string& name) {
  auto text = ZipReader(zip).read(name);
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(EpubWriter, MimetypeIsTheFirstEntryStoredUncompressed) {
  std::string zip = buildEpub(export_testing::richStory(), export_testing::options());
  auto entries = export_testing::rawZipEntries(zip);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].extraLength, 0);
  EXPECT_EQ(entries[0].data, "application/epub+zip");
  EXPECT_EQ(zip.substr(30, 8), "mimetype");
  EXPECT_EQ(zip.substr(38, 20), "application/epub+zip");
}

TEST(EpubWriter, EntriesComeInOrderDeflatedAndDatedInUtc) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  auto entries = export_testing::rawZipEntries(buildEpub(c, export_testing::options()));
  EXPECT_EQ(export_testing::names(entries),
            (std::vector<std::string>{"mimetype", "META-INF/", "META-INF/container.xml", "OEBPS/",
                                      "OEBPS/cover.png", "OEBPS/stylesheet.css",
                                      "OEBPS/content.opf", "OEBPS/cover.xhtml", "OEBPS/toc.ncx",
                                      "OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml",
                                      "OEBPS/chapter3.xhtml", "OEBPS/chapter4.xhtml"}));
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    if (e.name != "mimetype" && e.name.back() != '/') {
      EXPECT_EQ(e.method, 8);
    }
    EXPECT_EQ(e.dosTime, export_testing::kExportDosTime);
    EXPECT_EQ(e.dosDate, export_testing::kExportDosDate);
  }
}

TEST(EpubWriter, RichStoryWithCoverMatchesReferences) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  std::string zip = buildEpub(c, export_testing::options());
  for (const char* name : {"META-INF/container.xml", "OEBPS/stylesheet.css", "OEBPS/content.opf",
                           "OEBPS/cover.xhtml", "OEBPS/toc.ncx", "OEBPS/chapter1.xhtml",
                           "OEBPS/chapter2.xhtml", "OEBPS/chapter3.xhtml", "OEBPS/chapter4.xhtml"})
    export_testing::expectMatchesReference(entry(zip, name), std::string("epub/rich/") + name);
  EXPECT_EQ(entry(zip, "OEBPS/cover.png"), base64Decode(c.story.cover_image->substr(22)));
}

TEST(EpubWriter, BookWithoutCoverHasNoCoverEntriesMetaOrItemref) {
  std::string zip = buildEpub(export_testing::richStory(), export_testing::options());
  for (const auto& name : export_testing::names(export_testing::rawZipEntries(zip)))
    EXPECT_EQ(name.find("cover"), std::string::npos) << name;
  std::string opf = entry(zip, "OEBPS/content.opf");
  EXPECT_FALSE(contains(opf, "cover"));
}

TEST(EpubWriter, TheCoverIsIncludedWhateverTheExportSettingsSay) {
  // The book reads no export settings at all: only the story decides.
  StoryContent c =
      StoryBuilder("T").cover(export_testing::pngDataUrl()).chapter("a", "A", 0).build();
  std::string opf = entry(buildEpub(c, export_testing::options()), "OEBPS/content.opf");
  EXPECT_TRUE(contains(opf, "<meta name=\"cover\" content=\"cover-image\"/>"));
  EXPECT_TRUE(contains(opf, "<itemref idref=\"cover-page\" linear=\"no\"/>"));
}

TEST(EpubWriter, WebpCoverIsCarriedAsPng) {
  StoryContent c =
      StoryBuilder("T").cover(export_testing::webpDataUrl(5, 7)).chapter("a", "A", 0).build();
  std::string zip = buildEpub(c, export_testing::options());
  std::string png = entry(zip, "OEBPS/cover.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(contains(entry(zip, "OEBPS/content.opf"),
                       "<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\"/>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/cover.xhtml"), "<img src=\"cover.png\" alt=\"Cover\"/>"));
}

TEST(EpubWriter, ChapterTitlesAreEscapedInHeadingTitleAndNavigation) {
  StoryContent c = StoryBuilder("T").chapter("a", "<Tom> & \"Jerry\"", 0).build();
  std::string zip = buildEpub(c, export_testing::options());
  std::string escaped = "&lt;Tom&gt; &amp; &quot;Jerry&quot;";
  std::string chapter = entry(zip, "OEBPS/chapter1.xhtml");
  EXPECT_TRUE(contains(chapter, "<title>" + escaped + "</title>"));
  EXPECT_TRUE(contains(chapter, "<h1>" + escaped + "</h1>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/toc.ncx"), "<text>" + escaped + "</text>"));
}

TEST(EpubWriter, ChapterFilesFollowExportOrder) {
  StoryContent c = StoryBuilder("T")
                       .part("p", "P", 0)
                       .chapter("inPart", "Third", 0, "p")
                       .chapter("loose2", "Second", 8)
                       .chapter("loose1", "First", 2)
                       .build();
  std::string zip = buildEpub(c, export_testing::options());
  EXPECT_TRUE(contains(entry(zip, "OEBPS/chapter1.xhtml"), "<h1>First</h1>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/chapter2.xhtml"), "<h1>Second</h1>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/chapter3.xhtml"), "<h1>Third</h1>"));
}

TEST(EpubWriter, EmptySceneStillEndsWithItsSceneBreak) {
  StoryContent c = StoryBuilder("T")
                       .chapter("a", "A", 0)
                       .scene("s1", "", "")
                       .scene("s2", "", "<p>one</p><p>two</p>")
                       .build();
  std::string chapter = entry(buildEpub(c, export_testing::options()), "OEBPS/chapter1.xhtml");
  EXPECT_TRUE(contains(chapter,
                       "  <h1>A</h1>\n\n<p class=\"scene-break\">* * *</p>\n"
                       "<p>one</p>\n<p>two</p>\n<p class=\"scene-break\">* * *</p>\n</body>"));
}

TEST(EpubWriter, StoryWithoutChaptersHasAnEmptyNavMapAndSpine) {
  std::string zip = buildEpub(StoryBuilder("T").build(), export_testing::options());
  EXPECT_TRUE(contains(entry(zip, "OEBPS/toc.ncx"), "<navMap>\n  </navMap>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/content.opf"), "<spine toc=\"ncx\">\n  </spine>"));
}

TEST(EpubWriter, PassesEpubcheck) {
  std::string jar;
  VELNOR_REQUIRE_TOOL(
      export_testing::runTool("dpkg -L epubcheck 2>/dev/null | grep 'epubcheck.jar$'", jar) == 0 &&
          export_testing::haveTool("java"),
      "epubcheck or Java");
  jar.erase(jar.find_last_not_of("\n") + 1);
  // One book that uses everything (cover converted from WebP, parts, details, escaping): the
  // checker takes long to start, so it runs once.
  export_testing::TempDir dir;
  StoryContent content = export_testing::richStory();
  content.story.cover_image = export_testing::webpDataUrl();
  std::string path = (dir / "book.epub").string();
  exportStory(ExportFormat::Epub, content, export_testing::options(), path);
  std::string output;
  EXPECT_EQ(export_testing::runTool("java -jar '" + jar + "' '" + path + "'", output), 0) << output;
  EXPECT_NE(output.find("0 fatals / 0 errors / 0 warnings"), std::string::npos) << output;
}

}  // namespace
}  // namespace velnor
