// The print book as print services and readers see it: page boxes, embedded fonts and the text
// that copies out (pdfinfo, pdffonts, qpdf, pdftotext), and the layout read back from the words'
// boxes on the pages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "core/export/book_fonts.h"
#include "core/export/book_hyphen.h"
#include "core/export/book_layout.h"
#include "core/export/export.h"
#include "export/book_fixtures.h"
#include "export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::haveTool;
using export_testing::runTool;
using export_testing::TempDir;

// One check for everything the PDF tests run. It includes qpdf, which is not one of the poppler
// tools but is needed as well.
bool popplerPresent() {
  return haveTool("pdfinfo") && haveTool("pdffonts") && haveTool("pdftotext") && haveTool("qpdf");
}

// Saves the PDF and returns its path for use in a command line. The file is closed before the
// function returns, and a name used again, as in the loops over trims and fonts, replaces the
// earlier file.
std::string written(const TempDir& dir, const std::string& pdf, const std::string& name) {
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

ExportOptions bookOptions(const std::string& trim = "6x9", const std::string& font = "noto-serif") {
  ExportOptions o = export_testing::options("Ada Lake");
  o.settings.book.trimSize = trim;
  o.settings.book.bodyFont = font;
  return o;
}

// A small story that uses regular, bold, italic and bold italic text, so that all four faces end
// up in the PDF, with accented Latin, Greek and Cyrillic letters to copy back out. The title
// carries an ampersand.
StoryContent shortStory() {
  StoryContent c = export_testing::StoryBuilder("Salt \u0026 Smoke")
                       .chapter("c1", "Arrival", 1)
                       .scene("s1", "",
                              "<p>Zoë met Ødegaard; «Ελλάδα» and «Москва».</p>"
                              "<p><strong>Bold</strong>, <em>italic</em>, "
                              "<strong><em>both</em></strong>.</p>")
                       .build();
  c.story.language = "en-US";
  return c;
}

// A word on a page as pdftotext -bbox gives it.
struct Word {
  // Measured in points from the top left corner of the page, so a larger y is further down.
  double xMin, yMin, xMax, yMax;
  std::string text;
};
using Pages = std::vector<std::vector<Word>>;

// Runs pdftotext on the PDF and picks the word boxes out of its HTML with a regular expression.
// The result has one entry for each page, in page order, and the text keeps any HTML entities as
// they were written.
Pages wordBoxes(const std::string& path) {
  // Into a file: the warnings on standard error ("no word list" for a blank page) would
  // otherwise land in the middle of the words.
  std::string out;
  EXPECT_EQ(runTool("pdftotext -bbox '" + path + "' '" + path + ".html'", out), 0) << out;
  std::string html = export_testing::readFile(path + ".html");
  Pages pages;
  std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::size_t at = 0;
  while ((at = html.find("<page", at)) != std::string::npos) {
    std::size_t end = html.find("</page>", at);
    std::string page = html.substr(at, end - at);
    // Added before any word is found, so a blank page keeps an empty entry and the index stays in
    // step with the layout's page kinds.
    pages.emplace_back();
    for (std::sregex_iterator it(page.begin(), page.end(), word), stop; it != stop; ++it)
      pages.back().push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                              std::stod((*it)[4]), (*it)[5]});
    at = end;
  }
  return pages;
}

// The body lines of a page (the running head and page number left out), top to bottom.
struct TextLine {
  double xMin, xMax;
  std::vector<std::string> words;
};
// Groups a page's words into lines by the bottom edge of their boxes. The map is sorted by that
// edge, which puts the lines in order from top to bottom, and each line holds at least one word.
std::vector<TextLine> bodyLines(const std::vector<Word>& page, double heightPt) {
  std::map<long, TextLine> byBaseline;
  for (const Word& w : page) {
    // Drops words that end within 0.8 inch of the top or start within 0.75 inch of the bottom. On
    // a page 648 points high, what remains lies between 57.6 and 594.
    if (w.yMax < 0.8 * 72 || w.yMin > heightPt - 0.75 * 72) continue;
    // Rounding to a whole point lets small differences fall together: bottoms at 99.8 and 100.2
    // both give 100.
    long key = std::lround(w.yMax);
    auto [it, fresh] = byBaseline.try_emplace(key, TextLine{w.xMin, w.xMax, {}});
    it->second.xMin = std::min(it->second.xMin, w.xMin);
    it->second.xMax = std::max(it->second.xMax, w.xMax);
    // Words keep the order in which pdftotext lists them, and the hyphen test relies on the last
    // one being the line's end.
    it->second.words.push_back(w.text);
  }
  std::vector<TextLine> out;
  for (auto& [y, line] : byBaseline) out.push_back(line);
  return out;
}

TEST(BookFormat, GutterStepsWithThePageCount) {
  // Each step is tried on both sides: 150 pages still get 0.375 inch and 151 get 0.5. The widths
  // are multiples of an eighth, which a double holds exactly, so comparing them for equality
  // works.
  const std::pair<int, double> cases[] = {{1, 0.375},   {150, 0.375}, {151, 0.5},  {300, 0.5},
                                          {301, 0.625}, {500, 0.625}, {501, 0.75}, {700, 0.75},
                                          {701, 0.875}, {5000, 0.875}};
  for (auto [pages, inches] : cases) EXPECT_EQ(book::gutterInches(pages), inches) << pages;
}

TEST(BookFormat, TheGutterIsLaidOutAgainAtEachStepCrossedAndNeverNarrowsBack) {
  struct Case {
    const char* what;
    std::map<double, int> pages;  // the page count each gutter lays out to
    double settled;
    std::vector<double> tried;
  };
  // In "swings back", 0.375 gives 151 pages, which calls for 0.5; at 0.5 the book shrinks to 149
  // pages, which would fit the narrow gutter again, yet 0.5 stays. Going back would repeat the
  // same two layouts without end.
  const Case cases[] = {
      {"short", {{0.375, 120}}, 0.375, {0.375}},
      {"crosses 150", {{0.375, 151}, {0.5, 154}}, 0.5, {0.375, 0.5}},
      {"swings back", {{0.375, 151}, {0.5, 149}}, 0.5, {0.375, 0.5}},
      {"two steps", {{0.375, 300}, {0.5, 302}, {0.625, 305}}, 0.625, {0.375, 0.5, 0.625}},
  };
  for (const Case& c : cases) {
    std::vector<double> tried;
    double settled = book::settleGutter([&](double g) {
      tried.push_back(g);
      // A gutter that the case does not list makes this throw, so an unexpected extra layout fails
      // the test.
      return c.pages.at(g);
    });
    EXPECT_EQ(settled, c.settled) << c.what;
    EXPECT_EQ(tried, c.tried) << c.what;
  }
}

TEST(BookFormat, PagesAreTheTrimSize) {
  VELNOR_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  TempDir dir;
  // Sizes in points, 72 to the inch: 6 by 9 inches is 432 by 648. The two ISO sizes come from
  // millimetres, which is why they have decimals.
  const std::pair<const char*, const char*> cases[] = {
      {"5x8", "360 x 576"},    {"5.25x8", "378 x 576"}, {"5.5x8.5", "396 x 612"},
      {"6x9", "432 x 648"},    {"7x10", "504 x 720"},   {"a5", "419.53 x 595.28"},
      {"b5", "498.9 x 708.66"}};
  for (auto [trim, size] : cases) {
    SCOPED_TRACE(trim);
    std::string path = written(dir, buildBook(shortStory(), bookOptions(trim)), "t.pdf");
    std::string info;
    // The page range makes pdfinfo print a size for each page, where it would otherwise give only
    // one; a last page beyond the end is cut to the real count.
    ASSERT_EQ(runTool("pdfinfo -f 1 -l 99 '" + path + "'", info), 0) << info;
    std::regex page(R"(Page +\d+ size: +([\d.]+ x [\d.]+) pts)");
    int pages = 0;
    for (std::sregex_iterator it(info.begin(), info.end(), page), end; it != end; ++it, ++pages)
      EXPECT_EQ((*it)[1].str(), size);
    // Also guards the loop above, which would check nothing if the pattern stopped matching.
    EXPECT_GE(pages, 5);  // half title, its back, title, copyright, the chapter
  }
}

TEST(BookFormat, EveryFaceIsEmbeddedAndTheTextCopiesOut) {
  VELNOR_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  TempDir dir;
  for (const std::string& font : book::bodyFontIds()) {
    SCOPED_TRACE(font);
    std::string path = written(dir, buildBook(shortStory(), bookOptions("6x9", font)), "f.pdf");
    std::string fonts;
    // Matches only TrueType fonts with Identity-H encoding, and captures the name and the
    // embedded, subset and Unicode map columns.
    ASSERT_EQ(runTool("pdffonts '" + path + "'", fonts), 0);
    // Rows after the two header lines: name, type, encoding, emb, sub, uni, object, generation.
    std::regex row(R"((\S+) +CID TrueType +Identity-H +(yes|no) +(yes|no) +(yes|no))");
    int faces = 0;
    for (std::sregex_iterator it(fonts.begin(), fonts.end(), row), end; it != end; ++it, ++faces) {
      EXPECT_EQ((*it)[2], "yes") << (*it)[1];
      EXPECT_EQ((*it)[3], "yes") << (*it)[1];
      EXPECT_EQ((*it)[4], "yes") << (*it)[1];
    }
    EXPECT_EQ(faces, 4) << fonts;  // regular, bold, italic, bold italic
    // Two header lines plus one line for each matched face. A font of another type would not match
    // the pattern, but it would add a line and break this sum.
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 2 + faces) << fonts;

    std::string check;
    EXPECT_EQ(runTool("qpdf --check '" + path + "'", check), 0) << check;
    std::string text;
    ASSERT_EQ(runTool("pdftotext '" + path + "' -", text), 0);
    // The tool's warnings arrive in the same string as the text, so a complaint about a broken
    // character map or bad syntax would show up here.
    EXPECT_EQ(text.find("ToUnicode"), std::string::npos) << text;
    EXPECT_EQ(text.find("Syntax"), std::string::npos) << text;
    for (const char* copied : {"Zoë met Ødegaard;", "«Ελλάδα»", "«Москва»", "both", "Arrival",
                               "Copyright \u00A9 2026 Ada Lake"})
      EXPECT_NE(text.find(copied), std::string::npos) << copied << "\n" << text;
  }
}

// One long book, read back from the words' boxes.
class LongBook : public ::testing::Test {
 protected:
  // Lays the book out and writes its PDF once for the whole suite, since both are slow to repeat.
  // Without the tools it returns early and the pointers stay null; SetUp then stops each test
  // before it touches them. The tests only read this shared state, so their order does not matter.
  static void SetUpTestSuite() {
    if (!popplerPresent()) return;
    dir_ = new TempDir();
    // About 36,000 words: 150 pages with the narrow gutter, more with the wider one.
    content_ = new StoryContent(export_testing::longBookStory(36000));
    // Laid out directly with the same options as the PDF below, because page kinds, opening pages
    // and the gutter cannot be read from the PDF. The hyphenator named here has to match the
    // story's language.
    layout_ = new book::BookLayout(book::layOutBook(*content_, bookOptions(),
                                                    *book::FaceSet::get("noto-serif"),
                                                    book::Hyphenator::forLanguage("en-US")));
    std::string path = written(*dir_, buildBook(*content_, bookOptions()), "long.pdf");
    pages_ = new Pages(wordBoxes(path));
  }
  static void TearDownTestSuite() {
    delete pages_;
    delete layout_;
    delete content_;
    delete dir_;
  }
  void SetUp() override { VELNOR_REQUIRE_TOOL(popplerPresent(), "poppler-utils"); }

  // Takes an index from 0, not a printed number. Index 0 is page 1, so throughout these tests an
  // even index means an odd, right-hand page.
  static bool isText(std::size_t page) { return layout_->kinds[page] == book::PageKind::Text; }

  static TempDir* dir_;
  static StoryContent* content_;
  static book::BookLayout* layout_;
  static Pages* pages_;
};
TempDir* LongBook::dir_ = nullptr;
StoryContent* LongBook::content_ = nullptr;
book::BookLayout* LongBook::layout_ = nullptr;
Pages* LongBook::pages_ = nullptr;

TEST_F(LongBook, CrossesTheFirstGutterStepAndLaysOutAgain) {
  const book::FaceSet& faces = *book::FaceSet::get("noto-serif");
  const book::Hyphenator* en = book::Hyphenator::forLanguage("en-US");
  // Lays the book out with the narrow gutter held fixed, to show that it really needs more than
  // 150 pages. Without this, a shorter fixture could leave the step untested.
  int narrow = static_cast<int>(
      book::layOutWithGutter(*content_, bookOptions(), faces, en, 0.375).pages.size());
  EXPECT_GE(narrow, 151);
  EXPECT_EQ(layout_->gutter, 0.5);
  // The other tests use one index for both the PDF's pages and the layout's kinds, which only
  // works while the counts agree.
  EXPECT_EQ(pages_->size(), layout_->pages.size());
}

TEST_F(LongBook, RightHandPagesSitFurtherInByTheGutter) {
  // Start far beyond any page, so that the first line found replaces them. The smallest left edge
  // is the margin, because indented lines start further in.
  double odd = 1e9, even = 1e9;
  for (std::size_t p = 0; p < pages_->size(); ++p) {
    if (!isText(p)) continue;
    for (const TextLine& l : bodyLines((*pages_)[p], layout_->heightPt))
      (p % 2 == 0 ? odd : even) = std::min(p % 2 == 0 ? odd : even, l.xMin);
  }
  // Left-hand pages have only the half-inch outside margin on this side, 36 points. Right-hand
  // pages add the gutter of 0.5 inch, so their text starts at 72.
  EXPECT_NEAR(even, 0.5 * 72, 0.5);
  EXPECT_NEAR(odd - even, layout_->gutter * 72, 0.5);
}

TEST_F(LongBook, ChaptersOpenOnRightHandPages) {
  std::size_t chapters = 0;
  for (std::size_t p = 0; p < pages_->size(); ++p) {
    const auto& words = (*pages_)[p];
    // The fixture's prose never uses the word "Chapter", and a match must also lie below the top
    // quarter of the page, so what is counted is the opening headings.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i].text == "Chapter" && words[i].yMin > layout_->heightPt / 4) {
        EXPECT_EQ(p % 2, 0u) << "chapter opening on page " << p + 1;
        ++chapters;
      }
  }
  EXPECT_EQ(chapters, layout_->openingPages.size());
  // 36000 words make 24 scenes, and two scenes to a chapter make 12 chapters.
  EXPECT_GE(chapters, 12u);
}

// Heads in small capitals, the author's on the left and the title's on the right, on text pages
// only; the number at the foot's outside corner of every page but the blank and front ones.
TEST_F(LongBook, HeadsAndNumbersSitWhereBooksPutThem) {
  using K = book::PageKind;
  int blanks = 0;
  for (std::size_t p = 0; p < pages_->size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const auto& words = (*pages_)[p];
    const K kind = layout_->kinds[p];
    // A small capital and the capital before it are two words to pdftotext (their sizes
    // differ); they touch, while words leave a space between them.
    std::string head;
    // Negative until the first piece of the head is read, so no space is put before it. After
    // that, a gap of more than one point counts as a space and a smaller one joins two pieces of
    // the same word.
    double headEnd = -1;
    const Word* number = nullptr;
    for (const Word& w : words) {
      if (w.yMax < 0.8 * 72) {
        if (headEnd >= 0 && w.xMin - headEnd > 1) head += ' ';
        head += w.text;
        headEnd = w.xMax;
      }
      // Points into the shared pages, so it stays valid after the loop. If several words stood in
      // the foot, the last would be taken.
      if (w.yMin > layout_->heightPt - 0.75 * 72) number = &w;
    }
    if (kind == K::Blank) {
      ++blanks;
      EXPECT_TRUE(words.empty());
      continue;
    }
    if (kind == K::Front) {
      EXPECT_EQ(number, nullptr);
      continue;
    }
    const bool odd = p % 2 == 0;
    // An opening page has no head but still carries its number, which is why it does not skip the
    // checks below as blank and front pages do.
    EXPECT_EQ(head, kind == K::Opening ? "" : odd ? "THE HARBOUR LIGHT" : "ADA LAKE");
    ASSERT_NE(number, nullptr);
    // Numbering counts from the very first page, front matter included, so the printed number is
    // the index plus one.
    EXPECT_EQ(number->text, std::to_string(p + 1));
    if (odd)
      EXPECT_NEAR(number->xMax, layout_->widthPt - 0.5 * 72, 0.5);
    else
      EXPECT_NEAR(number->xMin, 0.5 * 72, 0.5);
  }
  // The back of the half title is one; others come where a chapter ends on a right-hand page and
  // the next has to wait for another.
  EXPECT_GE(blanks, 2);
}

// The lone lines the rules forbid, as the boxes show them: a page that starts with the short
// last line of a paragraph begun on the page before, or ends with the indented first line of
// one that goes on overleaf.
TEST_F(LongBook, NoPageStartsOrEndsWithALoneLineOfAParagraph) {
  int splits = 0;
  for (std::size_t p = 0; p + 1 < pages_->size(); ++p) {
    // Only pairs of plain text pages are compared, since an opening or blank page in between means
    // that no paragraph runs across.
    if (!isText(p) || !isText(p + 1)) continue;
    std::vector<TextLine> here = bodyLines((*pages_)[p], layout_->heightPt);
    std::vector<TextLine> next = bodyLines((*pages_)[p + 1], layout_->heightPt);
    ASSERT_FALSE(here.empty());
    ASSERT_FALSE(next.empty());
    // Right-hand pages start their text at 36 + 36 = 72 points and left-hand pages at 36. Facing
    // pages alternate, so the next page always takes the other value.
    const double left = p % 2 == 0 ? 0.5 * 72 + layout_->gutter * 72 : 0.5 * 72;
    const double nextLeft = p % 2 == 0 ? 0.5 * 72 : 0.5 * 72 + layout_->gutter * 72;
    // Page width less both outside margins and the gutter: 432 - 72 - 36 = 324 points.
    const double width = layout_->widthPt - 72 - layout_->gutter * 72;
    auto indented = [](const TextLine& l, double at) { return l.xMin > at + 3; };
    // The mark between scenes may stand in from the margin and would then pass for the first line
    // of a paragraph, so it is told apart by its asterisk.
    auto ornament = [](const TextLine& l) { return l.words.front() == "*"; };
    // A first line flush with the margin belongs to a paragraph begun on the page before. An
    // indented one starts a new paragraph, so there is no split to judge.
    bool continues = !indented(next.front(), nextLeft) && !ornament(next.front());
    if (!continues) continue;
    ++splits;
    EXPECT_FALSE(here.size() >= 2 && indented(here.back(), left) && !ornament(here.back()))
        << "lone first line at the foot of page " << p + 1;
    // Ends more than 6 points short of the right edge, as the last line of a paragraph usually
    // does. With text starting at 36 that means before 354.
    bool shortLine = next.front().xMax < nextLeft + width - 6;
    bool fullBefore = here.back().xMax > left + width - 1;
    // The line counts as alone only when the line after it is indented and so begins another
    // paragraph.
    EXPECT_FALSE(shortLine && fullBefore && next.size() >= 2 && indented(next[1], nextLeft))
        << "lone last line at the top of page " << p + 2;
  }
  EXPECT_GE(splits, 40);  // most pages break inside a paragraph
}

TEST_F(LongBook, WordsAreHyphenatedAtLineEndsButNeverAtAPageFoot) {
  int hyphenated = 0;
  for (std::size_t p = 0; p < pages_->size(); ++p) {
    // Opening pages are included, because their body text is hyphenated too.
    if (!isText(p) && layout_->kinds[p] != book::PageKind::Opening) continue;
    std::vector<TextLine> lines = bodyLines((*pages_)[p], layout_->heightPt);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& last = lines[i].words.back();
      // A dash standing alone as a word is no hyphenation, so at least one character must come
      // before it.
      if (last.size() < 2 || last.back() != '-') continue;
      ++hyphenated;
      EXPECT_NE(i + 1, lines.size()) << "a hyphen at the foot of page " << p + 1 << ": " << last;
    }
  }
  EXPECT_GE(hyphenated, 10);
}

TEST(BookFormat, HyphenationFollowsTheStorysLanguage) {
  const book::Hyphenator* en = book::Hyphenator::forLanguage("en-US");
  ASSERT_NE(en, nullptr);
  // Offsets into the word. For these 14 letters they have to lie between 2 and 11, which leaves at
  // least two letters before a break and three after it.
  std::vector<std::size_t> breaks = en->breaks("responsibility");
  EXPECT_FALSE(breaks.empty());
  for (std::size_t b : breaks) {
    EXPECT_GE(b, 2u);
    EXPECT_LE(b, std::string("responsibility").size() - 3);
  }
  // Four letters cannot leave two before a break and three after it, so no place is left.
  EXPECT_TRUE(en->breaks("lamp").empty());
  // Regions, case and separators as tags come; nothing for no language or no patterns.
  for (const char* tag : {"en-GB", "EN_us", "en", "fr"})
    EXPECT_NE(book::Hyphenator::forLanguage(tag), nullptr) << tag;
  for (const char* tag : {"", "xx", "../en", "zz-ZZ"})
    EXPECT_EQ(book::Hyphenator::forLanguage(tag), nullptr) << tag;

  // The same long story without a language sets no hyphen at all.
  StoryContent c = export_testing::longBookStory(6000, "");
  book::BookLayout plain =
      book::layOutBook(c, bookOptions(), *book::FaceSet::get("noto-serif"), nullptr);
  // No word in the fixture contains a hyphen, so one at the end of a drawn piece could only come
  // from breaking a word.
  int hyphens = 0;
  for (const book::Page& p : plain.pages)
    for (const book::TextOp& t : p.texts)
      if (!t.utf8.empty() && t.utf8.back() == '-') ++hyphens;
  EXPECT_EQ(hyphens, 0);
}

TEST(BookFormat, AWordWiderThanALineIsCutToTheTextBlock) {
  // 220 characters without a space, far wider than the 324-point line.
  const std::string address = "https://example.org/" + std::string(200, 'x');
  StoryContent c = export_testing::StoryBuilder("Wide")
                       .chapter("c1", "One", 1)
                       .scene("s1", "", "<p>See " + address + " for more.</p>")
                       .build();
  book::BookLayout l =
      book::layOutBook(c, bookOptions(), *book::FaceSet::get("noto-serif"), nullptr);
  const book::Face& face = book::FaceSet::get("noto-serif")->face(book::Style::Regular);
  const double right = l.widthPt - 0.5 * 72;  // the opening page is odd: outside on the right
  std::string drawn;
  // Opening pages are stored as printed numbers, counted from 1, while the page list counts from
  // 0.
  for (const book::TextOp& t : l.pages[l.openingPages[0] - 1].texts) {
    double w = 0;
    // Looks up one glyph for each byte, which is right only because this story is plain ASCII;
    // accented letters would need decoding first.
    for (char ch : t.utf8) w += face.advance(face.glyph(static_cast<unsigned char>(ch)));
    // Advances are in thousandths of the type size: a total of 500 at 10 points is 5 points wide.
    // The small allowance is for rounding.
    EXPECT_LE(t.x + w * t.size / 1000, right + 0.01) << t.utf8;
    drawn += t.utf8;
  }
  // Pieces are joined in drawing order with nothing between them, so a long run of the letter
  // proves that the cut adds no hyphen or space.
  EXPECT_NE(drawn.find(std::string(60, 'x')), std::string::npos);  // all of it is there
}

TEST(BookFormat, EachBodyFontCoversLatinGreekAndCyrillicInFourStyles) {
  for (const std::string& id : book::bodyFontIds()) {
    const book::FaceSet* faces = book::FaceSet::get(id);
    ASSERT_NE(faces, nullptr) << id;
    // Glyph 0 is the one a font shows for characters it lacks, so any other number means the
    // letter is really there. Each style is checked because each is a separate face.
    for (int s = 0; s < book::kStyles; ++s)
      for (char32_t cp : {U'a', U'ő', U'Ł', U'ß', U'λ', U'Ω', U'ж', U'Я', U'«', U'—', U'©'})
        EXPECT_NE(faces->face(static_cast<book::Style>(s)).glyph(cp), 0) << id << " " << s;
  }
  EXPECT_EQ(book::FaceSet::get("comic-sans"), nullptr);
}

TEST(BookFormat, FrontMatterContentsAndBlankPages) {
  // 9000 words give six scenes and so three chapters.
  StoryContent c = export_testing::longBookStory(9000);
  ExportOptions o = bookOptions();
  o.settings.book.contentsPage = true;
  o.copyrightText = "Text \u00A9 Ada Lake\nFirst printing";
  book::BookLayout l = book::layOutBook(c, o, *book::FaceSet::get("noto-serif"), nullptr);
  using K = book::PageKind;
  ASSERT_GE(l.kinds.size(), 6u);
  EXPECT_EQ(std::vector<K>(l.kinds.begin(), l.kinds.begin() + 5),
            (std::vector<K>{K::Front, K::Blank, K::Front, K::Front, K::Front}));
  auto textOf = [&](int page) {
    std::string s;
    for (const book::TextOp& t : l.pages[page].texts) s += t.utf8 + " ";
    return s;
  };
  EXPECT_NE(textOf(3).find("First printing"), std::string::npos);
  // The contents gives each chapter's opening page, every one of them odd; blank pages are
  // empty, without a head or a number.
  for (std::size_t i = 0; i < l.openingPages.size(); ++i) {
    // The contents fills page 5 and openings are odd, so the first chapter can start no earlier
    // than page 7, with page 6 left blank.
    EXPECT_EQ(l.openingPages[i] % 2, 1);
    EXPECT_NE(textOf(4).find("Chapter " + std::to_string(i + 1) + " " +
                             std::to_string(l.openingPages[i])),
              std::string::npos)
        << textOf(4);
  }
  int blanks = 0;
  for (std::size_t p = 0; p < l.pages.size(); ++p)
    if (l.kinds[p] == K::Blank) {
      ++blanks;
      EXPECT_TRUE(l.pages[p].texts.empty()) << p + 1;
    }
  EXPECT_GE(blanks, 2);

  // Same story and front matter, but chapters may now open on either side. The blank pages put in
  // to reach a right-hand page are no longer needed, so the book must come out shorter.
  o.settings.book.chaptersOnRight = false;
  book::BookLayout packed = book::layOutBook(c, o, *book::FaceSet::get("noto-serif"), nullptr);
  EXPECT_LT(packed.pages.size(), l.pages.size());
}

}  // namespace
}  // namespace velnor
