// The Word, manuscript and EPUB files as other programs read them: every XML part through
// libxml2's parser, and one Word document and one manuscript opened by LibreOffice.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::kExportTime;
using export_testing::options;
using export_testing::richStory;

bool isXmlPart(const std::string& name) {
  for (const char* ext : {".xml", ".rels", ".xhtml", ".opf", ".ncx"}) {
    std::string e(ext);
    // The length test must come first: the subtraction is unsigned, so a three-letter name against
    // ".rels" would wrap round and make compare throw.
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

// Parses one part strictly (no network, no entity expansion); returns the parser's complaint.
std::string xmlProblem(const std::string& text) {
  // The last two flags only stop libxml2 from printing; the error is still recorded for
  // xmlGetLastError below. Without a recover flag, malformed text gives a null document.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc) {
    xmlFreeDoc(doc);
    return {};
  }
  const xmlError* error = xmlGetLastError();
  // The fallback text matters because an empty return reads as success.
  return error && error->message ? error->message : "not well-formed";
}

struct Package {
  const char* what;
  std::string zip;
  // A floor, not an exact count. Without it, an archive with no entries of the expected kinds
  // would pass with nothing parsed.
  size_t minimumParts;
};

TEST(RealTools, EveryXmlPartOfWordManuscriptAndEpubIsWellFormed) {
  StoryContent rich = richStory();
  rich.story.cover_image = export_testing::pngDataUrl();
  ExportSettings off;
  off.includeCoverPage = off.includeTableOfContents = off.showParts = false;
  off.header.enabled = off.sceneDetails.enabled = false;
  // Some of the names passed in hold &, < and >. A writer that put them in raw would make the part
  // malformed.
  const Package packages[] = {
      {"Word, every switch on", buildDocx(rich, ExportSettings{}, "Ada & <Co>", kExportTime), 6},
      {"Word, switches off", buildDocx(rich, off, "", kExportTime), 5},
      {"manuscript", buildManuscript(rich, export_testing::options("Ada O'Neil")), 3},
      {"EPUB", buildEpub(rich, export_testing::options()), 5},
      {"EPUB, formatted", buildEpub(export_testing::formattedStory(), options("Ada & <Co>")), 6},
  };
  for (const auto& p : packages) {
    SCOPED_TRACE(p.what);
    ZipReader reader(p.zip);
    size_t parsed = 0;
    for (const auto& e : reader.entries()) {
      if (!isXmlPart(e.name)) continue;
      // An entry that cannot be read becomes empty text, which the parser refuses, so it fails
      // here instead of being skipped.
      EXPECT_EQ(xmlProblem(reader.read(e.name).value_or("")), "") << e.name;
      ++parsed;
    }
    EXPECT_GE(parsed, p.minimumParts);
  }
  // The parser itself refuses what a careless writer produces.
  EXPECT_NE(xmlProblem("<w:document><w:t>Salt & Smoke</w:t></w:document>"), "");
}

// LibreOffice converts the file to PDF; the PDF's text must carry the story.
std::string openedByLibreOffice(const std::string& file, const export_testing::TempDir& dir) {
  std::string out;
  std::string profile = "file://" + (dir / "lo-profile").string();
  int status = export_testing::runTool(
      "soffice --headless --norestore -env:UserInstallation=" + profile +
          " --convert-to pdf --outdir '" + dir.path().string() + "' '" + file + "'",
      out);
  // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_EQ(status, 0) << out;
  // LibreOffice keeps the file's stem, so story.docx becomes story.pdf. The file must lie in dir,
  // as the PDF is looked for beside it.
  std::string pdf = std::filesystem::path(file).replace_extension(".pdf").string();
  std::string text;
  EXPECT_EQ(export_testing::runTool("pdftotext -layout '" + pdf + "' -", text), 0) << text;
  return text;
}

TEST(RealTools, LibreOfficeOpensAWordDocumentAndAManuscript) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("soffice") && export_testing::haveTool("pdftotext"),
                      "LibreOffice (soffice) or pdftotext");
  export_testing::TempDir dir;
  std::string docx = (dir / "story.docx").string();
  std::string manuscript = (dir / "manuscript.docx").string();
  exportStory(ExportFormat::Docx, richStory(), options("Ada"), docx);
  exportStory(ExportFormat::Manuscript, richStory(), options("Ada O'Neil"), manuscript);

  std::string word = openedByLibreOffice(docx, dir);
  // These are the characters a reader sees: an ampersand escaped twice would print with "amp;"
  // after it and not match.
  for (const char* expected : {"Salt & \"Smoke\" <I>", "The wind rose.", "She came by boat."})
    EXPECT_NE(word.find(expected), std::string::npos) << expected << "\n" << word;
  std::string ms = openedByLibreOffice(manuscript, dir);
  for (const char* expected : {"Ada O'Neil", "The wind rose.", "She came by boat."})
    EXPECT_NE(ms.find(expected), std::string::npos) << expected << "\n" << ms;
}

TEST(RealTools, PandocReadsTheBooksFormattingBack) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("pandoc"), "pandoc");
  export_testing::TempDir dir;
  std::string book = (dir / "formatted.epub").string();
  exportStory(ExportFormat::Epub, export_testing::formattedStory(), options("Ada"), book);
  std::string markdown;
  // --wrap=none keeps pandoc from breaking an expected piece across lines. ASSERT stops here
  // because the searches below need the output.
  ASSERT_EQ(
      export_testing::runTool("pandoc -f epub -t markdown --wrap=none '" + book + "'", markdown), 0)
      << markdown;
  // Each piece as the story has it, in the story's order.
  const char* expected[] = {
      "The *ship* was **bold** and ~~gone~~.",
      "1.  first\n2.  second",
      "> quoted",
      "**Bold start** middle *italic end*",
      "***[~~all four~~]{.underline}*** and [under]{.underline}",
      "*across\\\nthe break*",
      "### A heading",
      "-   right after\n    -   nested\n-   bullet",
      "3.  third\n4.  fourth",
      "centred & *done*",
      "Plain text, then *Argo*.",
      "#### Small heading",
  };
  std::size_t from = 0;
  for (const char* piece : expected) {
    std::size_t at = markdown.find(piece, from);
    EXPECT_NE(at, std::string::npos) << piece << "\n" << markdown;
    // The next search starts where this piece was found, so a piece that stands only earlier
    // fails. A missing piece leaves from alone; taking npos would make the later searches fail
    // too.
    if (at != std::string::npos) from = at;
  }
}

}  // namespace
}  // namespace velnor
