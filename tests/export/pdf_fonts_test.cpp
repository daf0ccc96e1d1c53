// Text beyond the standard fonts: the shipped fonts are embedded, reduced to the characters
// used (and the file compressed), while plain-Latin stories keep their files byte for byte.
#include "core/export/pdf_fonts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/export/export.h"
#include "core/export/pdf_text.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/pdf_reference_stories.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

const char* const kPolish = "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144";
const char* const kGreek = "\u03a9\u03bc\u03ad\u03b3\u03b1";
const char* const kRussian =
    "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
    "\u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a"
    "\u0438\u0445 \u0431\u0443\u043b\u043e\u043a";
const char* const kChessKing = "\u2654";  // in DejaVu Sans only
const char* const kHan = "\u6f22";        // in no shipped font

// A story in several scripts: Greek in a bold chapter title, a character only the fallback
// font has, and one no shipped font has.
StoryContent scriptsStory() {
  return StoryBuilder(kPolish)
      .genre("Powie\u015b\u0107")
      .chapter("a", kGreek, 0)
      .scene("s", std::string("Scena ") + kChessKing,
             std::string("<p>") + kRussian + "\r</p><p>" + kPolish + " " + kChessKing + " " + kHan +
                 " end.</p>")
      .build();
}

bool fontsShipped() {
  return pdf::ShippedFonts::get() != nullptr;
}

TEST(PdfFonts, PlainLatinStoriesKeepTheirReferenceFiles) {
  for (const auto& r : export_testing::referencePdfs()) {
    SCOPED_TRACE(r.file);
    std::string pdf = buildPdf(r.story, r.settings, r.author);
    EXPECT_EQ(pdf.find("/FontFile2"), std::string::npos);
    export_testing::expectMatchesReference(pdf, r.file);
  }
}

TEST(PdfFonts, ShippedFontsDrawEachCharacterFromTheFirstFontThatHasIt) {
  ASSERT_TRUE(fontsShipped()) << pdf::ShippedFonts::folder();
  const pdf::ShippedFonts& fonts = *pdf::ShippedFonts::get();
  struct Case {
    char32_t cp;
    pdf::Source source;
    char32_t drawn;
  } cases[] = {
      {U'\u0105', pdf::Source::Main, U'\u0105'},      // Polish
      {U'\u1EA1', pdf::Source::Main, U'\u1EA1'},      // Vietnamese dot below
      {U'\u03A9', pdf::Source::Main, U'\u03A9'},      // Greek
      {U'\u0449', pdf::Source::Main, U'\u0449'},      // Cyrillic
      {U'\u2654', pdf::Source::Fallback, U'\u2654'},  // a chess king
      {U'\u6F22', pdf::Source::Fallback, U'\uFFFD'},  // Han: the replacement mark
  };
  for (int style = 0; style < pdf::kFontStyles; ++style)
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<unsigned>(c.cp));
      pdf::Glyph g = fonts.glyph(c.cp, static_cast<pdf::FontStyle>(style));
      EXPECT_EQ(g.source, c.source);
      EXPECT_EQ(g.drawn, c.drawn);
      EXPECT_GT(g.units, 0);
    }
  // Liberation Sans keeps Helvetica's widths in every style: accented letters measure as their
  // base letters.
  for (int s = 0; s < pdf::kFontStyles; ++s) {
    auto style = static_cast<pdf::FontStyle>(s);
    SCOPED_TRACE(s);
    EXPECT_EQ(pdf::charUnits(U'\u0105', style), pdf::charUnits(U'a', style));
    EXPECT_EQ(pdf::charUnits(U'\u0141', style), pdf::charUnits(U'L', style));
    EXPECT_EQ(pdf::charUnits(U'\u017c', style), pdf::charUnits(U'z', style));
  }
}

TEST(PdfFonts, PrintableKeepsScriptsAndReplacesControlsAndBrokenBytes) {
  EXPECT_EQ(pdf::printable(std::string(kGreek) + "\t\x01\x7f\xC3!\u0085\n"),
            std::string(kGreek) + " ???!?\n");
}

TEST(PdfFonts, OtherScriptsComeBackFromTheEmbeddedSubsetFonts) {
  ASSERT_TRUE(fontsShipped()) << pdf::ShippedFonts::folder();
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("qpdf") && export_testing::haveTool("pdftotext") &&
                          export_testing::haveTool("pdffonts"),
                      "qpdf, pdftotext or pdffonts");
  export_testing::TempDir dir;
  std::string path = (dir / "scripts.pdf").string();
  exportStory(ExportFormat::Pdf, scriptsStory(), export_testing::options("Ada"), path);
  std::string out;
  EXPECT_EQ(export_testing::runTool("qpdf --check '" + path + "'", out), 0) << out;
  ASSERT_EQ(export_testing::runTool("pdftotext '" + path + "' -", out), 0) << out;
  for (const char* expected : {kPolish, kGreek, kRussian, kChessKing, "\uFFFD", "end."})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  EXPECT_EQ(out.find(kHan), std::string::npos);
  EXPECT_EQ(out.find("?"), std::string::npos) << out;

  // Every font is embedded and reduced: name, type, encoding, emb, sub, uni columns.
  ASSERT_EQ(export_testing::runTool("pdffonts '" + path + "'", out), 0) << out;
  for (const char* font :
       {"+LiberationSans ", "+LiberationSans-Bold,", "+DejaVuSans,", "+DejaVuSans-Bold,"}) {
    std::size_t at = out.find(font);
    ASSERT_NE(at, std::string::npos) << font << "\n" << out;
    std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
  }
  EXPECT_EQ(out.find("Helvetica"), std::string::npos) << out;
}

TEST(PdfFonts, ItalicsInOtherScriptsComeFromTheEmbeddedItalicFaces) {
  ASSERT_TRUE(fontsShipped()) << pdf::ShippedFonts::folder();
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("qpdf") && export_testing::haveTool("pdftotext") &&
                          export_testing::haveTool("pdffonts"),
                      "qpdf, pdftotext or pdffonts");
  StoryContent story =
      StoryBuilder("T")
          .chapter("a", "A", 0)
          .scene("s", "",
                 std::string("<p>") + kRussian + "</p><p><em>" + kRussian +
                     "</em></p><p><strong><em>" + kGreek + " " + kChessKing + "</em></strong></p>")
          .build();
  export_testing::TempDir dir;
  std::string path = (dir / "italics.pdf").string();
  exportStory(ExportFormat::Pdf, story, export_testing::options(), path);
  std::string out;
  EXPECT_EQ(export_testing::runTool("qpdf --check '" + path + "'", out), 0) << out;
  ASSERT_EQ(export_testing::runTool("pdftotext '" + path + "' -", out), 0) << out;
  std::size_t first = out.find(kRussian);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(kRussian, first + 1), std::string::npos) << out;  // in italics
  EXPECT_NE(out.find(std::string(kGreek) + " " + kChessKing), std::string::npos) << out;
  ASSERT_EQ(export_testing::runTool("pdffonts '" + path + "'", out), 0) << out;
  for (const char* font :
       {"+LiberationSans-Italic,", "+LiberationSans-BoldItalic,", "+DejaVuSans-BoldOblique,"}) {
    std::size_t at = out.find(font);
    ASSERT_NE(at, std::string::npos) << font << "\n" << out;
    std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
  }
  EXPECT_EQ(out.find("Oblique "), std::string::npos) << out;  // no standard face is named
}

TEST(PdfFonts, ALongPolishStoryGrowsByTensOfKilobytes) {
  ASSERT_TRUE(fontsShipped()) << pdf::ShippedFonts::folder();
  auto story = [](const char* sentence) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += std::string("<p>") + sentence + "</p>";
    return StoryBuilder("T").chapter("a", "A", 0).scene("s", "", text).build();
  };
  std::string polish = buildPdf(story("Pchn\u0105\u0107 w t\u0119 \u0142\u00f3d\u017a je\u017ca "
                                      "lub o\u015bm skrzy\u0144 fig. \u017b\u00d3\u0141\u0106"),
                                ExportSettings{});
  std::string plain =
      buildPdf(story("Pchnac w te lodz jeza lub osm skrzyn fig. ZOLC"), ExportSettings{});
  EXPECT_NE(polish.find("/FontFile2"), std::string::npos);
  EXPECT_LT(polish.size(), plain.size() + 120 * 1024) << polish.size() << " " << plain.size();
}

}  // namespace
}  // namespace velnor
