/*
 * Checks the e-books that buildEpub returns, reading the ZIP either raw, for entry order,
 * compression and dates, or unpacked, for the XHTML, the package document and the navigation.
 * Small stories made with StoryBuilder pin single rules, and sceneBody cuts one scene out of its
 * chapter so that a table of HTML samples can be compared with the expected XHTML. The rich and
 * the formatted story are compared with reference files. The epubcheck test instead writes real
 * files through exportStory and runs the outside checker on them, which needs Java.
 */
#include <gtest/gtest.h>

#include "core/archive/zip_archive.h"
#include "core/base/base64.h"
#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::contains;
using export_testing::entry;

using export_testing::StoryBuilder;

TEST(EpubWriter, MimetypeIsTheFirstEntryStoredUncompressed) {
  std::string zip = buildEpub(export_testing::richStory(), export_testing::options());
  auto entries = export_testing::rawZipEntries(zip);
  // Must stop the test on failure, since the next lines read entries[0].
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].extraLength, 0);
  EXPECT_EQ(entries[0].data, "application/epub+zip");
  // The EPUB container format wants the type readable at a fixed place. A local ZIP header is 30
  // bytes and the name 8, so the content starts at 38 and runs for 20 bytes. An extra field or
  // compression would move or change it.
  EXPECT_EQ(zip.substr(30, 8), "mimetype");
  EXPECT_EQ(zip.substr(38, 20), "application/epub+zip");
}

TEST(EpubWriter, EntriesComeInOrderDeflatedAndDatedInUtc) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  auto entries = export_testing::rawZipEntries(buildEpub(c, export_testing::options()));
  // richStory has five chapters but four chapter files come out: the fifth belongs to a deleted
  // part and is left out.
  EXPECT_EQ(export_testing::names(entries),
            (std::vector<std::string>{
                "mimetype", "META-INF/", "META-INF/container.xml", "OEBPS/", "OEBPS/cover.png",
                "OEBPS/stylesheet.css", "OEBPS/content.opf", "OEBPS/cover.xhtml", "OEBPS/toc.ncx",
                "OEBPS/nav.xhtml", "OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml",
                "OEBPS/chapter3.xhtml", "OEBPS/chapter4.xhtml"}));
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // The mimetype entry has to stay stored and folders have no data, so both are exempt from the
    // deflate check.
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
  for (const char* name :
       {"META-INF/container.xml", "OEBPS/stylesheet.css", "OEBPS/content.opf", "OEBPS/cover.xhtml",
        "OEBPS/toc.ncx", "OEBPS/nav.xhtml", "OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml",
        "OEBPS/chapter3.xhtml", "OEBPS/chapter4.xhtml"})
    export_testing::expectMatchesReference(entry(zip, name), std::string("epub/rich/") + name);
  // A PNG cover goes in unchanged, whereas a WebP one is converted first.
  EXPECT_EQ(entry(zip, "OEBPS/cover.png"), base64Decode(c.story.cover_image->substr(22)));
}

TEST(EpubWriter, BookWithoutCoverHasNoCoverEntriesMetaOrItemref) {
  std::string zip = buildEpub(export_testing::richStory(), export_testing::options());
  for (const auto& name : export_testing::names(export_testing::rawZipEntries(zip)))
    EXPECT_EQ(name.find("cover"), std::string::npos) << name;
  std::string opf = entry(zip, "OEBPS/content.opf");
  // Searches for the bare word, so it works only while richStory has no title, genre or synopsis
  // containing "cover".
  EXPECT_FALSE(contains(opf, "cover"));
}

TEST(EpubWriter, TheCoverIsIncludedWhateverTheExportSettingsSay) {
  // The book reads no export settings at all: only the story decides.
  StoryContent c =
      StoryBuilder("T").cover(export_testing::pngDataUrl()).chapter("a", "A", 0).build();
  std::string opf = entry(buildEpub(c, export_testing::options()), "OEBPS/content.opf");
  // The meta element is the EPUB 2 way to name the cover picture, kept for older readers.
  // linear="no" keeps the cover page out of the main reading order.
  EXPECT_TRUE(contains(opf, "<meta name=\"cover\" content=\"cover-image\"/>"));
  EXPECT_TRUE(contains(opf, "<itemref idref=\"cover-page\" linear=\"no\"/>"));
}

TEST(EpubWriter, WebpCoverIsCarriedAsPng) {
  StoryContent c =
      StoryBuilder("T").cover(export_testing::webpDataUrl(5, 7)).chapter("a", "A", 0).build();
  std::string zip = buildEpub(c, export_testing::options());
  std::string png = entry(zip, "OEBPS/cover.png");
  // These eight bytes are the PNG signature, which shows that the picture was really converted and
  // not just given a new name and media type.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(contains(entry(zip, "OEBPS/content.opf"),
                       "<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\" "
                       "properties=\"cover-image\"/>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/cover.xhtml"), "<img src=\"cover.png\" alt=\"Cover\"/>"));
}

TEST(EpubWriter, ChapterTitlesAreEscapedInHeadingTitleAndNavigation) {
  StoryContent c = StoryBuilder("T").chapter("a", "<Tom> & \"Jerry\"", 0).build();
  std::string zip = buildEpub(c, export_testing::options());
  // One expected string serves the page title, the heading and the navigation. Text escaped twice,
  // or not at all, would miss it.
  std::string escaped = "&lt;Tom&gt; &amp; &quot;Jerry&quot;";
  std::string chapter = entry(zip, "OEBPS/chapter1.xhtml");
  EXPECT_TRUE(contains(chapter, "<title>" + escaped + "</title>"));
  EXPECT_TRUE(contains(chapter, "<h1>" + escaped + "</h1>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/toc.ncx"), "<text>" + escaped + "</text>"));
}

TEST(EpubWriter, ChapterFilesFollowExportOrder) {
  // Added out of order on purpose. By position alone the chapter inside the part (0) would come
  // first; the export puts unassigned chapters ahead of parts and sorts them by position, 2 before
  // 8. The file numbers follow that order.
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
  // The empty line after the heading is the first scene's empty body. Every scene ends with a
  // break here, the last one too, unlike the manuscript, which writes separators only between
  // scenes.
  EXPECT_TRUE(contains(chapter,
                       "  <h1>A</h1>\n\n<p class=\"scene-break\">* * *</p>\n"
                       "<p>one</p>\n<p>two</p>\n<p class=\"scene-break\">* * *</p>\n</body>"));
}

TEST(EpubWriter, FormattedStoryMatchesReferences) {
  StoryContent c = export_testing::formattedStory();
  // Both the language and the author below end up in the reference files, so changing either means
  // rewriting them.
  c.story.language = "en-GB";
  std::string zip = buildEpub(c, export_testing::options("Ada Lovelace"));
  for (const char* name : {"OEBPS/stylesheet.css", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                           "OEBPS/toc.ncx", "OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml"})
    export_testing::expectMatchesReference(entry(zip, name), std::string("epub/formatted/") + name);
}

// What one scene's HTML becomes between the chapter heading and the scene break.
std::string sceneBody(const std::string& html) {
  StoryContent c = StoryBuilder("T").chapter("a", "A", 0).scene("s", "", html).build();
  std::string chapter = entry(buildEpub(c, export_testing::options()), "OEBPS/chapter1.xhtml");
  // The slice starts after the heading's line feed and stops before the one that precedes the
  // scene break. The first break found ends it, so the helper suits a chapter with a single scene,
  // and the heading text must match the title "A" given above.
  std::string from = "  <h1>A</h1>\n", to = "\n<p class=\"scene-break\">";
  std::size_t begin = chapter.find(from) + from.size();
  return chapter.substr(begin, chapter.find(to) - begin);
}

// Fixes the rules of the conversion. Headings move down one level, because the chapter title is
// the h1: h1 becomes h2 and h3 becomes h4, while an h4 in the scene turns into a plain paragraph.
// Blank paragraphs vanish, and alignment becomes a class instead of an inline style.
TEST(EpubWriter, FormattingBecomesXhtmlElements) {
  // In lists, an item's first paragraph goes straight into the li and later ones get their own p.
  // Nested lists and quotes are written before the closing li tag, since XHTML allows no list
  // directly inside another. A blank item is not written but still counts: with the first of two
  // blank, the second is given value="2".
  struct Case {
    const char* what;
    const char* html;
    // Compared exactly, line feeds included, so a change in how blocks are joined shows up in many
    // rows at once.
    const char* xhtml;
  } cases[] = {
      {"marks", "<p>a <em>b</em> <strong>c</strong> <u>d</u> <s>e</s> &amp; &lt;</p>",
       "<p>a <em>b</em> <strong>c</strong> <u>d</u> <s>e</s> &amp; &lt;</p>"},
      {"nested marks close and reopen only what changes",
       "<p><strong>a<em>b</em></strong><em>c</em></p>",
       "<p><strong>a<em>b</em></strong><em>c</em></p>"},
      {"a mark across a line break stays one element", "<p><em>one<br>two</em></p>",
       "<p><em>one<br/>two</em></p>"},
      {"in-scene headings sit below the chapter's h1",
       "<h1>one</h1><h2>two</h2><h3>three</h3><h4>four</h4>",
       "<h2>one</h2>\n<h3>two</h3>\n<h4>three</h4>\n<p>four</p>"},
      {"rule", "<p>a</p><hr><p>b</p>", "<p>a</p>\n<hr/>\n<p>b</p>"},
      {"alignment as a class",
       "<p style=\"text-align: right\">r</p><h2 style=\"text-align: center\">c</h2>",
       "<p class=\"align-right\">r</p>\n<h3 class=\"align-center\">c</h3>"},
      {"numbered list with start and type",
       "<ol start=\"4\" type=\"a\"><li><p>x</p></li><li><p>y</p></li></ol>",
       "<ol start=\"4\" type=\"a\">\n<li>x</li>\n<li>y</li>\n</ol>"},
      {"nested list inside its item",
       "<ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p>c</p></li></ul>",
       "<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul></li>\n<li>c</li>\n</ul>"},
      {"a later paragraph of an item", "<ol><li><p>a</p><p>more</p></li></ol><p>after</p>",
       "<ol>\n<li>a\n<p>more</p></li>\n</ol>\n<p>after</p>"},
      {"a blank item keeps the next item's number", "<ol><li><p> </p></li><li><p>b</p></li></ol>",
       "<ol>\n<li value=\"2\">b</li>\n</ol>"},
      {"two lists in a row stay two lists", "<ul><li><p>a</p></li></ul><ol><li><p>b</p></li></ol>",
       "<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n</ol>"},
      {"block quotes, nested", "<blockquote><p>a</p><blockquote><p>b</p></blockquote></blockquote>",
       "<blockquote>\n<p>a</p>\n<blockquote>\n<p>b</p>\n</blockquote>\n</blockquote>"},
      {"a list inside a quote", "<blockquote><ul><li><p>a</p></li></ul></blockquote>",
       "<blockquote>\n<ul>\n<li>a</li>\n</ul>\n</blockquote>"},
      {"a quote inside an item", "<ul><li><p>a</p><blockquote><p>q</p></blockquote></li></ul>",
       "<ul>\n<li>a\n<blockquote>\n<p>q</p>\n</blockquote></li>\n</ul>"},
      {"blank paragraphs are left out", "<p>a</p><p> </p><p></p><p>b</p>", "<p>a</p>\n<p>b</p>"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which rule broke.
  for (const Case& c : cases) EXPECT_EQ(sceneBody(c.html), c.xhtml) << c.what;
}

TEST(EpubWriter, MetadataNamesAuthorLanguageAndTimeOfExport) {
  struct Case {
    // author and language go in; creator and dcLanguage are the elements expected in the package
    // document. An empty creator means that no such element may appear at all. A name of only
    // blanks counts as none, and a missing or malformed language falls back to en.
    std::string author, language, creator, dcLanguage;
  } cases[] = {
      {"Ada & Co", "de", "<dc:creator>Ada &amp; Co</dc:creator>", "<dc:language>de</dc:language>"},
      {"", "", "", "<dc:language>en</dc:language>"},
      {" \t", "", "", "<dc:language>en</dc:language>"},
      {"A", "fr-CA", "<dc:creator>A</dc:creator>", "<dc:language>fr-CA</dc:language>"},
      {"A", "not a tag\"", "<dc:creator>A</dc:creator>", "<dc:language>en</dc:language>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    StoryContent story = StoryBuilder("T").chapter("a", "A", 0).build();
    story.story.language = c.language;
    std::string zip = buildEpub(story, export_testing::options(c.author));
    std::string opf = entry(zip, "OEBPS/content.opf");
    if (c.creator.empty())
      EXPECT_FALSE(contains(opf, "dc:creator"));
    else
      EXPECT_TRUE(contains(opf, c.creator));
    EXPECT_TRUE(contains(opf, c.dcLanguage));
    // EPUB wants this time in UTC with whole seconds, so the milliseconds of the export time are
    // dropped.
    EXPECT_TRUE(contains(opf, "<meta property=\"dcterms:modified\">2026-03-05T14:07:42Z</meta>"));
    // Built from the story's id, "story-1" in StoryBuilder, and not from the title or author, so
    // it is the same for every row.
    EXPECT_TRUE(contains(opf, "<dc:identifier id=\"BookId\">velnor-story-1</dc:identifier>"));
    // Cuts the bare tag out of the expected element: the opening tag is 13 characters and the
    // closing one 14, together 27. For "de" the element has 29, which leaves 2. Each chapter page
    // must declare the same language as the package.
    std::string lang = c.dcLanguage.substr(13, c.dcLanguage.size() - 27);
    EXPECT_TRUE(contains(entry(zip, "OEBPS/chapter1.xhtml"),
                         "xml:lang=\"" + lang + "\" lang=\"" + lang + "\""));
  }
}

TEST(EpubWriter, StoryWithoutChaptersGetsATitlePageInSpineAndNavigation) {
  std::string zip = buildEpub(StoryBuilder("Tom & Jerry").build(), export_testing::options("Ada"));
  std::string page = entry(zip, "OEBPS/title.xhtml");
  EXPECT_TRUE(contains(page, "<h1 class=\"book-title\">Tom &amp; Jerry</h1>"));
  EXPECT_TRUE(contains(page, "<p class=\"author\">Ada</p>"));
  std::string opf = entry(zip, "OEBPS/content.opf");
  // Matching the whole spine shows that the title page is its only item. A spine may not be empty,
  // so a story without chapters needs this page.
  EXPECT_TRUE(
      contains(opf, "<spine toc=\"ncx\">\n    <itemref idref=\"title-page\"/>\n  </spine>"));
  EXPECT_TRUE(
      contains(entry(zip, "OEBPS/nav.xhtml"), "<a href=\"title.xhtml\">Tom &amp; Jerry</a>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/toc.ncx"), "<content src=\"title.xhtml\"/>"));
  // A book with chapters has none.
  std::string withChapters =
      buildEpub(StoryBuilder("T").chapter("a", "A", 0).build(), export_testing::options());
  // Uses ZipReader directly because entry() itself fails the test when the entry is missing, which
  // is the wanted result here.
  EXPECT_FALSE(ZipReader(withChapters).read("OEBPS/title.xhtml").has_value());
}

TEST(EpubWriter, UntitledBooksAndChaptersAreLabelledAnyway) {
  // Titles made only of spaces must count as missing, just like the empty one used further down.
  StoryContent c = StoryBuilder(" ").chapter("a", "First", 0).chapter("b", "  ", 1).build();
  std::string zip = buildEpub(c, export_testing::options());
  EXPECT_TRUE(contains(entry(zip, "OEBPS/content.opf"), "<dc:title>Untitled</dc:title>"));
  // A chapter without a title is labelled with its number in the book, here 2. A navigation link
  // needs some text to be valid.
  EXPECT_TRUE(contains(entry(zip, "OEBPS/nav.xhtml"), "<a href=\"chapter2.xhtml\">2</a>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/toc.ncx"), "<text>2</text>"));
  EXPECT_TRUE(contains(entry(zip, "OEBPS/chapter2.xhtml"), "<title>2</title>"));
  std::string titlePage =
      entry(buildEpub(StoryBuilder("").build(), export_testing::options()), "OEBPS/title.xhtml");
  EXPECT_TRUE(contains(titlePage, "<h1 class=\"book-title\">Untitled</h1>"));
}

TEST(EpubWriter, EveryKindOfBookPassesEpubcheckWithoutErrorsOrWarnings) {
  std::string jar;
  // The condition also fills jar with the path that dpkg lists, so it has to run before jar is
  // used. Without the tool the test fails under CI and is skipped elsewhere.
  VELNOR_REQUIRE_TOOL(
      export_testing::runTool("dpkg -L epubcheck 2>/dev/null | grep 'epubcheck.jar$'", jar) == 0 &&
          export_testing::haveTool("java"),
      "epubcheck or Java");
  // Removes the line feed that grep leaves at the end, which would otherwise become part of the
  // quoted path in the commands below.
  jar.erase(jar.find_last_not_of("\n") + 1);
  std::string jpeg = export_testing::readFile(export_testing::dataPath("cover.jpg"));
  // Takes the story by value, so each row gets its own copy with its own cover.
  auto withCover = [](StoryContent c, std::string cover) {
    c.story.cover_image = std::move(cover);
    return c;
  };
  StoryContent untitled = StoryBuilder("").chapter("a", "", 0).scene("s", "", "<p>x</p>").build();
  // Gathers nestings that easily give invalid XHTML: an item that opens with a quote, an item
  // whose first paragraph is blank, a list starting at -2 with a blank item, a rule inside an item
  // and an aligned heading that is wholly italic.
  StoryContent odd = StoryBuilder("T")
                         .chapter("a", "A", 0)
                         .scene("s", "",
                                "<ol><li><blockquote><p>q</p></blockquote></li></ol><ul><li><p> "
                                "</p><p>x</p></li></ul><ol start=\"-2\" type=\"i\"><li><p></p>"
                                "</li><li><p style=\"text-align: justify\">v</p><hr></li></ol>"
                                "<h2 style=\"text-align: right\"><em>h</em></h2>")
                         .build();
  // The space makes this an invalid language tag. Written out as it stands, it would be reported
  // by the checker.
  odd.story.language = "zz-bad tag";
  // Covers right-to-left text, with one left-to-right paragraph and a list item whose direction is
  // set on both the li and its paragraph.
  StoryContent hebrew = StoryBuilder("מכתבים")
                            .chapter("a", "אחד", 0)
                            .scene("s", "",
                                   "<p>שלום</p><p dir=\"ltr\">x</p><ul><li dir=\"rtl\"><p "
                                   "dir=\"rtl\">פריט</p></li></ul>")
                            .build();
  hebrew.story.language = "he";
  struct Case {
    // Also used as the file name and inside the shell command, so it must be unique and free of
    // quotes.
    const char* name;
    StoryContent content;
    std::string author;
  } cases[] = {
      {"rich-webp", withCover(export_testing::richStory(), export_testing::webpDataUrl()), "Ada"},
      {"rich-png", withCover(export_testing::richStory(), export_testing::pngDataUrl()), ""},
      {"rich-jpeg",
       withCover(export_testing::richStory(), "data:image/jpeg;base64," + base64Encode(jpeg)), "A"},
      {"formatted", export_testing::formattedStory(), "Ada Lovelace"},
      {"no-chapters", StoryBuilder("T").build(), ""},
      {"no-chapters-cover", withCover(StoryBuilder("T").build(), export_testing::pngDataUrl()),
       "A"},
      {"untitled", untitled, ""},
      {"odd-nesting", odd, ""},
      {"right-to-left", hebrew, ""},
  };
  // The checker takes seconds to start: every book is checked at once.
  export_testing::TempDir dir;
  std::string command;
  for (const Case& c : cases) {
    std::string path = (dir / c.name).string();
    exportStory(ExportFormat::Epub, c.content, export_testing::options(c.author), path + ".epub");
    // Each book gets its own background subshell, which sends the checker's messages to a .log
    // file and its exit status to a .rc file.
    command += "(java -jar '" + jar + "' '" + path + ".epub' >'" + path + ".log' 2>&1; echo $? >'" +
               path + ".rc') & ";
  }
  std::string ignored;
  // wait holds the shell until every check has finished. Its own output does not matter, because
  // the results are in the files.
  export_testing::runTool(command + "wait", ignored);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is deleted when the test ends, so the log is added to the failure message.
    std::string output = export_testing::readFile((dir / (std::string(c.name) + ".log")).string());
    // echo ends the status with a line feed. A missing .rc file reads as empty and fails here too.
    EXPECT_EQ(export_testing::readFile((dir / (std::string(c.name) + ".rc")).string()), "0\n")
        << output;
    // The exit status is not enough: epubcheck still returns 0 when it finds only warnings, so its
    // summary text is checked as well.
    EXPECT_NE(output.find("0 fatals / 0 errors / 0 warnings"), std::string::npos) << output;
    EXPECT_NE(output.find("No errors or warnings detected"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace velnor
