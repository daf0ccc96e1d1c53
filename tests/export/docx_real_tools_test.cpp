// The Word document and the manuscript as other programs read them: pandoc finds the writer's
// formatting where the story has it, and LibreOffice lays the pages out as the writer expects
// (chapters on new pages under a heading style, no blank page after a cover, the manuscript's
// first page, running header and end).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/export/export.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::contains;

using export_testing::formattedStory;
using export_testing::kExportTime;
using export_testing::runTool;
using export_testing::TempDir;

// All three are needed together: soffice makes the PDF, pdfinfo gives its page count and size, and
// pdftotext reads each page.
bool haveLibreOffice() {
  return export_testing::haveTool("soffice") && export_testing::haveTool("pdftotext") &&
         export_testing::haveTool("pdfinfo");
}

// The stream is a temporary, so the file is flushed and closed before the path is returned and
// another program opens it. Binary mode keeps the zip's bytes from being changed as line ends.
std::string write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// LibreOffice converts `file` to `format` beside it; the converted file's path.
std::string convert(const std::string& file, const std::string& format, const TempDir& dir) {
  std::string out;
  // A profile inside the temporary directory keeps the run apart from the user's settings and from
  // a LibreOffice that is already open, which would hold the lock on the default profile.
  int status = runTool("soffice --headless --norestore -env:UserInstallation=file://" +
                           (dir / "lo-profile").string() + " --convert-to " + format +
                           " --outdir '" + dir.path().string() + "' '" + file + "'",
                       out);
  // EXPECT rather than ASSERT, because googletest's ASSERT returns without a value and so cannot
  // be used in a function that returns one.
  EXPECT_EQ(status, 0) << out;
  // soffice keeps the base name and writes to dir, so this path is right only when the input file
  // lies in dir too.
  return std::filesystem::path(file).replace_extension("." + format).string();
}

struct Rendered {
  std::string pageSize;            // as pdfinfo states it, e.g. "612 x 792 pts (letter)"
  std::vector<std::string> pages;  // each page's text
};

Rendered render(const std::string& file, const TempDir& dir) {
  std::string pdf = convert(file, "pdf", dir);
  Rendered r;
  std::string info;
  EXPECT_EQ(runTool("pdfinfo '" + pdf + "'", info), 0) << info;
  std::smatch m;
  // Stays 0 when pdfinfo gives no count. The result then has no pages, and the callers' checks on
  // the number of pages fail.
  int pages = 0;
  if (std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)"))) pages = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex("Page size:\\s+([^\\n]+)"))) r.pageSize = m[1];
  // pdftotext counts pages from 1 while the vector counts from 0, so pages[0] is page 1. Giving
  // the same first and last page keeps each page's text apart.
  for (int i = 1; i <= pages; ++i) {
    std::string text;
    EXPECT_EQ(runTool("pdftotext -layout -f " + std::to_string(i) + " -l " + std::to_string(i) +
                          " '" + pdf + "' -",
                      text),
              0);
    r.pages.push_back(text);
  }
  return r;
}

TEST(DocxRealTools, PandocReadsTheFormattingExactlyWhereTheStoryHasIt) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  TempDir dir;
  std::string file = write(dir, "formatted.docx",
                           buildDocx(formattedStory(), ExportSettings{}, "Ada", kExportTime));
  std::string markdown;
  ASSERT_EQ(runTool("pandoc -f docx -t markdown '" + file + "'", markdown), 0) << markdown;
  // Whole paragraphs, in the story's order.
  const char* const expected[] = {
      "The *ship* was **bold** and ~~gone~~.",
      "1.  first",
      "2.  second",
      "> quoted",
      "**Bold start** middle *italic end*",
      "***~~[all four]{.underline}~~*** and [under]{.underline}",
      "*across\\\nthe break*",
      "an empty italic run",
      "-   right after\n\n    -   nested\n\n-   bullet",
      "3.  third\n\n4.  fourth",
      "centred & *done*",
      "Plain text, then *Argo*.",
  };
  // Each search starts where the last match began, which makes this a check of order as well as of
  // content.
  std::size_t at = 0;
  for (const char* paragraph : expected) {
    // The newlines on both sides demand a whole paragraph or line, so stray marks before or after
    // the text make it fail.
    std::size_t found = markdown.find("\n" + std::string(paragraph) + "\n", at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << paragraph << "\n"
                                        << markdown;
    // Steps past the leading newline only. The closing newline must stay available, because it is
    // also the leading one when the next line follows directly, as with the first two list items.
    at = found + 1;
  }
}

TEST(DocxRealTools, LibreOfficeStartsEveryChapterOnANewPageUnderAHeadingStyle) {
  VELNOR_REQUIRE_TOOL(haveLibreOffice(), "LibreOffice (soffice), pdftotext or pdfinfo");
  TempDir dir;
  ExportSettings letter;
  letter.pageSize = "letter";
  // The two stories differ in page size too: default settings must give A4, and the letter setting
  // must reach the laid-out page.
  struct Case {
    const char* name;
    StoryContent story;
    ExportSettings settings;
    std::vector<std::string> chapters;
    const char* pageSize;
  } cases[] = {
      {"formatted", formattedStory(), ExportSettings{}, {"Setting Sail", "Open Water"}, "(A4)"},
      {"rich",
       export_testing::richStory(),
       letter,
       {"It's Late", "Arrival", "Storm", "Calm"},
       "(letter)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = render(write(dir, std::string(c.name) + ".docx",
                              buildDocx(c.story, c.settings, "Ada", kExportTime)),
                        dir);
    EXPECT_TRUE(contains(r.pageSize, c.pageSize)) << r.pageSize;
    // The title page, then one page per chapter holding that chapter's title only.
    ASSERT_EQ(r.pages.size(), c.chapters.size() + 1);
    // Compares every chapter title with every page after the title page. Page index 1 must hold
    // chapter 0 and no other title, so both a missing break and a repeated title are caught.
    for (std::size_t page = 1; page < r.pages.size(); ++page)
      for (std::size_t i = 0; i < c.chapters.size(); ++i)
        EXPECT_EQ(contains(r.pages[page], c.chapters[i]), i + 1 == page)
            << c.chapters[i] << " on page " << page + 1 << ":\n"
            << r.pages[page];
  }

  // Chapter titles are headings of outline level 1 in the Heading 1 style; scene headings are
  // not headings of the outline.
  std::string fodt =
      export_testing::readFile(convert((dir / "formatted.docx").string(), "fodt", dir));
  // The flat XML comes from formatted.docx, which the loop above left in the directory, so the
  // name of that case must not change alone.
  for (const char* title : {"Setting Sail", "Open Water"}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        fodt, m,
        std::regex(std::string("<text:h text:style-name=\"([^\"]+)\" text:outline-level=\"1\">") +
                   title + "<")))
        << title;
    // LibreOffice gives the paragraph an automatic style, so the heading style is found one step
    // up, as its parent. The _20_ stands for the space in the style's name.
    EXPECT_TRUE(std::regex_search(fodt, std::regex("style:name=\"" + m[1].str() +
                                                   "\" style:family=\"paragraph\" "
                                                   "style:parent-style-name=\"Heading_20_1\"")))
        << title;
  }
  EXPECT_FALSE(std::regex_search(fodt, std::regex("<text:h[^>]*>A heading<")));
  // Shows that the scene heading is in the file at all; without this the check before it would
  // also pass if the heading were lost.
  EXPECT_TRUE(contains(fodt, ">A heading<"));
}

TEST(DocxRealTools, ACoverOfAnyShapeLeavesNoBlankPage) {
  VELNOR_REQUIRE_TOOL(haveLibreOffice(), "LibreOffice (soffice), pdftotext or pdfinfo");
  TempDir dir;
  StoryContent bare = export_testing::richStory();
  // The baseline is measured once, on the default page size, and serves the letter case too, so
  // the story has to take the same number of pages on both.
  std::size_t withoutCover =
      render(write(dir, "bare.docx", buildDocx(bare, ExportSettings{}, "Ada", kExportTime)), dir)
          .pages.size();
  struct Case {
    int width, height;
    const char* page;
  } cases[] = {{40, 400, "a4"}, {400, 40, "a4"}, {210, 297, "a4"}, {40, 400, "letter"}};
  for (const Case& c : cases) {
    std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + c.page;
    SCOPED_TRACE(name);
    StoryContent story = bare;
    story.story.cover_image = export_testing::pngDataUrl(c.width, c.height);
    ExportSettings s;
    s.pageSize = c.page;
    Rendered r = render(write(dir, name + ".docx", buildDocx(story, s, "Ada", kExportTime)), dir);
    // Exactly one page more, the cover itself. A picture too tall for its page, or a break
    // spilling over, would add a second.
    ASSERT_EQ(r.pages.size(), withoutCover + 1);
    EXPECT_TRUE(contains(r.pages[1], "Salt & \"Smoke\" <I>")) << r.pages[1];  // the title page
  }
}

TEST(DocxRealTools, LibreOfficeLaysOutTheManuscriptsFirstPageHeaderChaptersAndEnd) {
  VELNOR_REQUIRE_TOOL(haveLibreOffice() && export_testing::haveTool("pdffonts"),
                      "LibreOffice (soffice), pdftotext, pdfinfo or pdffonts");
  TempDir dir;
  // 43 words of the fixture and 1,230 more: "about 1,300 words".
  StoryContent story = formattedStory();
  // The total must stay between 1,250 and 1,349 words for the expected length to hold, and the
  // chapter has to be long enough to run past one page.
  std::string words;
  for (int i = 0; i < 1230; ++i) words += "word ";
  story.chapters.push_back(Chapter{});
  Chapter& calm = story.chapters.back();
  calm.id = "ch3";
  calm.story_id = story.story.id;
  calm.title = "Long Calm";
  // Position 2 puts this chapter after the fixture's two, so the manuscript now ends with its
  // scene and not with the fixture's.
  calm.position = 2;
  calm.part_id = "p1";
  Scene scene;
  scene.id = "s31";
  scene.story_id = story.story.id;
  scene.chapter_id = "ch3";
  scene.content = "<p>" + words + "</p><p><em>Land.</em></p>";
  story.scenes.push_back(scene);

  ExportOptions o = export_testing::options("Ada O'Neil");
  o.legalName = "Ada Mary O'Neil";
  o.addressLines = {"12 Harbour Road", "Port Isaac PL29 3RH"};
  o.email = "ada@example.com";
  o.phone = "+44 1208 880000";
  for (const char* look : {"classic", "modern"}) {
    SCOPED_TRACE(look);
    o.settings.manuscriptStyle = look;
    // The look is part of the file name, so the second pass does not overwrite the first one's
    // document or PDF.
    std::string file =
        write(dir, std::string("manuscript-") + look + ".docx", buildManuscript(story, o));
    Rendered r = render(file, dir);
    // The title page, one page for each fixture chapter and at least two for the long one. Later
    // lines index into the pages, so the test stops here if there are too few.
    ASSERT_GE(r.pages.size(), 5u);
    const std::string& first = r.pages.front();
    for (const char* line :
         {"Ada Mary O'Neil", "about 1,300 words", "12 Harbour Road", "Port Isaac PL29 3RH",
          "ada@example.com", "+44 1208 880000", "The Formatted Voyage", "by Ada O'Neil"})
      EXPECT_TRUE(contains(first, line)) << line << "\n" << first;
    // The name alone does appear on this page, in the contact block and the byline; only with the
    // slash is it the running header.
    EXPECT_FALSE(contains(first, "O'Neil / ")) << first;
    EXPECT_FALSE(contains(first, "SETTING SAIL"));
    for (std::size_t i = 1; i < r.pages.size(); ++i)
      EXPECT_TRUE(contains(r.pages[i], "O'Neil / The Formatted Voyage / " + std::to_string(i + 1)))
          << r.pages[i];
    EXPECT_TRUE(contains(r.pages[1], "SETTING SAIL"));
    // Each chapter opens a page; END closes the last one.
    std::size_t open = 0, calmPage = 0;
    // Both indexes stay 0 if a title is not found, and the comparisons below then fail. Titles are
    // sought in capitals, as the manuscript prints them.
    for (std::size_t i = 0; i < r.pages.size(); ++i) {
      if (contains(r.pages[i], "OPEN WATER")) open = i;
      if (contains(r.pages[i], "LONG CALM")) calmPage = i;
    }
    EXPECT_GT(open, 1u);
    EXPECT_GT(calmPage, open);
    EXPECT_FALSE(contains(r.pages[open], "fourth"));
    // These words close the fixture's last scene, so they must remain on an earlier page than the
    // new chapter's opening.
    EXPECT_FALSE(contains(r.pages[calmPage], "End."));
    // The equality works both ways: the last page must have END and no other page may. The search
    // is case-sensitive, so the story's own "End." does not count.
    for (std::size_t i = 0; i < r.pages.size(); ++i)
      EXPECT_EQ(contains(r.pages[i], "END"), i + 1 == r.pages.size()) << "page " << i + 1;

    // Classic shows italics underlined in a monospaced face; modern keeps them italic.
    std::string fonts;
    // Reads the PDF that render left beside the document, so it has to come after that call.
    ASSERT_EQ(
        runTool("pdffonts '" + std::filesystem::path(file).replace_extension(".pdf").string() + "'",
                fonts),
        0);
    bool italic = contains(fonts, "Italic");
    EXPECT_EQ(italic, std::string(look) == "modern") << fonts;
    // The classic look asks for Courier New, and the check counts on the face LibreOffice puts in
    // its place having "Mono" in its name, as Liberation Mono has.
    EXPECT_EQ(contains(fonts, "Mono"), std::string(look) == "classic") << fonts;
  }
}

}  // namespace
}  // namespace velnor
