/*
 * Checks the PDF export on three levels: where things are placed on the pages, how text is
 * measured and wrapped, and what command-line tools read in the finished file. The layout tests
 * let drawStory draw on a canvas that writes a journal of the calls and also keeps texts and lines
 * with the page they fell on, so positions can be compared without parsing a PDF. That page comes
 * from state the canvas shares between calls: adding, inserting or choosing a page sets it, and
 * later texts use it. Positions are in millimetres on A4, with side margins of 22 mm and so 166 mm
 * for text.
 */
#include <gtest/gtest.h>
#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/pdf_canvas.h"
#include "core/export/pdf_fonts.h"
#include "core/export/pdf_layout.h"
#include "core/export/pdf_recorded_drawing.h"
#include "core/export/pdf_text.h"
#include "core/text/utf8.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::StoryBuilder;

// Writes every drawing call as one line, positions in millimetres.
class RecordingCanvas : public pdf::Canvas {
 public:
  // Pages count from 1, and the new page becomes the current one, so what is drawn next is
  // recorded on it.
  void addPage() override {
    ++pages_;
    current_ = pages_;
    log("page " + std::to_string(pages_));
  }
  // The new page takes the given number and becomes current. Texts and lines recorded earlier keep
  // the number they were drawn with, even if their page has moved back by one.
  void insertPageBefore(int number) override {
    ++pages_;
    current_ = number;
    log("insert page " + std::to_string(number));
  }
  // Turns to an existing page without changing the count. The "goto" line shows in the journal
  // that the layout went back to a page.
  void setPage(int number) override {
    current_ = number;
    log("goto " + std::to_string(number));
  }
  int pageCount() const override { return pages_; }
  void setFont(pdf::FontStyle style, double size) override {
    // Indexed by the style's numeric value, so the names must stay in the order of the FontStyle
    // values. %g writes 11 and 7.5 without trailing zeros, as the reference journals have them.
    static constexpr const char* kNames[] = {"normal", "bold", "italic", "bold-italic"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "font %s %g", kNames[static_cast<int>(style)], size);
    log(buf);
    // Text calls do not carry a style, so the latest one is kept and stored with each text that
    // follows.
    style_ = style;
  }
  void setGrey(int level) override { log("grey " + std::to_string(level)); }
  void text(std::string_view t, double x, double y, pdf::Align align) override {
    logText("", t, x, y, align);
  }
  // Logged as "join text …": the piece of a line that goes on from the one before.
  void continueText(std::string_view t, double x, double y) override {
    logText("join ", t, x, y, pdf::Align::Left);
  }
  // The text is appended outside the fixed buffer, which holds just the prefix and numbers, so a
  // long line is not cut. The bars make spaces at either end of the text visible in the journal.
  void logText(const char* prefix, std::string_view t, double x, double y, pdf::Align align) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%stext %c %.2f %.2f ", prefix,
                  align == pdf::Align::Left     ? 'L'
                  : align == pdf::Align::Center ? 'C'
                                                : 'R',
                  x, y);
    // The journal keeps the standard fonts' bytes of Latin text, as the reference file holds them.
    log(buf + std::string("|") + pdf::toWinAnsi(t) + "|");
    // This copy stays in UTF-8, unlike the journal's, so tests can look for characters such as a
    // middle dot or a bullet. Continued pieces land here too, as entries of their own: a line in
    // three styles gives three texts.
    texts.push_back({current_, x, y, std::string(t), style_, align});
  }
  void line(double x1, double y1, double x2, double y2, double width) override {
    char buf[96];
    std::snprintf(buf, sizeof buf, "line %.2f %.2f %.2f %.2f %.2f", x1, y1, x2, y2, width);
    log(buf);
    // The stroke width is only in the journal; the tests that use this list compare positions.
    lines.push_back({current_, x1, y1, x2, y2});
  }
  bool image(const std::vector<uint8_t>& bytes, double x, double y, double w, double h) override {
    char buf[96];
    // Only the kind of the data is looked at and nothing is decoded, so "drawn" means that the
    // bytes were recognised as an image.
    bool ok = images::sniff(bytes) != images::Kind::Unknown;
    std::snprintf(buf, sizeof buf, "image %.2f %.2f %.2f %.2f %s", x, y, w, h,
                  ok ? "drawn" : "failed");
    log(buf);
    return ok;
  }
  // Returns the journal in place of a PDF.
  std::string save() override { return journal; }

  struct Text {
    int page;
    // For centred text x is the middle, and for right-aligned text the right edge.
    double x, y;
    std::string text;
    pdf::FontStyle style;
    pdf::Align align;
  };
  struct Line {
    int page;
    double x1, y1, x2, y2;
  };
  // Kept in drawing order, which tests rely on when they take the last text of a page as its page
  // number.
  std::vector<Text> texts;
  std::vector<Line> lines;
  std::string journal;

  std::vector<Text> on(int page) const {
    std::vector<Text> out;
    for (const Text& t : texts)
      if (t.page == page) out.push_back(t);
    return out;
  }
  // Gives the first text, in drawing order, that equals the whole string, or null. The pointer
  // leads into this canvas, so it dies with it and must not outlive a new drawing assigned to the
  // same variable.
  const Text* find(const std::string& text) const {
    for (const Text& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }

 private:
  void log(const std::string& line) { journal += line + "\n"; }
  // Zero until the first page is added.
  int pages_ = 0;
  int current_ = 0;
  pdf::FontStyle style_ = pdf::FontStyle::Regular;
};

// Lays the story out from the start on a fresh canvas. Without further arguments it uses the
// default settings and no author.
RecordingCanvas draw(const StoryContent& c, const ExportSettings& s = {},
                     const std::string& author = {}) {
  RecordingCanvas canvas;
  pdf::drawStory(canvas, c, s, author);
  return canvas;
}

// Gives "word0 word1 word2" for 3. The shared beginning lets tests recognise the wrapped lines of
// this text among titles, headers and numbers.
std::string longText(int words) {
  std::string out;
  for (int i = 0; i < words; ++i) out += (i ? " " : "") + std::string("word") + std::to_string(i);
  return out;
}

// The reference is the complete journal, so a changed font, grey level or call order fails here
// even if the page would look the same.
TEST(PdfLayout, RichStoryMatchesReferenceDrawing) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::pngDataUrl();
  export_testing::expectMatchesReference(draw(c, {}, "Ada O'Neil").journal, "pdf/rich_drawing.txt");
}

TEST(PdfLayout, FormattedStoryMatchesReferenceDrawing) {
  export_testing::expectMatchesReference(draw(export_testing::formattedStory(), {}, "Ada").journal,
                                         "pdf/formatted_drawing.txt");
}

TEST(PdfLayout, ARecordedDrawingPlaysBackAsDrawnAndKnowsEachStylesCharacters) {
  StoryContent c = export_testing::formattedStory();
  c.story.cover_image = export_testing::pngDataUrl();
  // A recorded drawing is a canvas too: the layout runs once, its calls are kept, and they can be
  // played back onto another canvas.
  pdf::RecordedDrawing recorded;
  pdf::drawStory(recorded, c, {}, "Ada");
  RecordingCanvas replayed;
  recorded.replay(replayed);
  // The story is also drawn directly, and both journals must agree call for call, including the
  // order of fonts and pages.
  EXPECT_EQ(replayed.journal, draw(c, {}, "Ada").journal);
  EXPECT_EQ(replayed.pageCount(), recorded.pageCount());

  pdf::UsedCharacters used = recorded.used();
  auto has = [&](pdf::FontStyle style, char32_t cp) {
    // Binary search works only on sorted data, so the characters of each style must be in
    // ascending order.
    const auto& set = used.of(style);
    return std::binary_search(set.begin(), set.end(), cp);
  };
  EXPECT_TRUE(has(pdf::FontStyle::Italic, U'A'));        // "Argo"
  EXPECT_FALSE(has(pdf::FontStyle::Italic, U'B'));       // "Bold start" is bold only
  EXPECT_TRUE(has(pdf::FontStyle::BoldItalic, U'f'));    // "all four"
  EXPECT_TRUE(has(pdf::FontStyle::Regular, U'\u2022'));  // the bullets
}

TEST(PdfLayout, WithoutCoverTitleThenContentsThenFirstChapterNumberedOne) {
  StoryContent c = StoryBuilder("T").chapter("a", "Alpha", 0).scene("s", "", "<p>x</p>").build();
  RecordingCanvas canvas = draw(c);
  EXPECT_EQ(canvas.pageCount(), 3);
  ASSERT_NE(canvas.find("T"), nullptr);
  EXPECT_EQ(canvas.find("T")->page, 1);
  EXPECT_DOUBLE_EQ(canvas.find("T")->y, 99);
  ASSERT_NE(canvas.find("Contents"), nullptr);
  EXPECT_EQ(canvas.find("Contents")->page, 2);
  ASSERT_NE(canvas.find("Alpha"), nullptr);
  EXPECT_EQ(canvas.find("Alpha")->page, 3);
  // The contents page holds four texts in this order: the heading, the entry's title, its dots and
  // its number. The number is 1 although the chapter is on the third page of the file, since the
  // title and contents pages are not counted.
  std::vector<std::string> page2;
  for (const auto& t : canvas.on(2)) page2.push_back(t.text);
  ASSERT_EQ(page2.size(), 4u);
  EXPECT_EQ(page2[3], "1");  // the contents entry's number
  auto page3 = canvas.on(3);
  ASSERT_FALSE(page3.empty());
  // The page number is drawn last, with its right edge at the margin: 210 - 22 = 188 mm.
  EXPECT_EQ(page3.back().text, "1");
  EXPECT_DOUBLE_EQ(page3.back().x, 188);
  EXPECT_DOUBLE_EQ(page3.back().y, 289);
}

TEST(PdfLayout, LongSceneContinuesOnANewContentPageWithHeaderInBodyStyle) {
  StoryContent c = StoryBuilder("T")
                       .genre("G")
                       .chapter("a", "A", 0)
                       .scene("s", "", "<p>" + longText(2000) + "</p>")
                       .build();
  ExportSettings s;
  // Without contents the title page is page 1 and the chapter starts on page 2.
  s.includeTableOfContents = false;
  RecordingCanvas canvas = draw(c, s);
  ASSERT_GE(canvas.pageCount(), 3);
  // Page 3 is the second content page: header first, then the text from the body top.
  const std::string& j = canvas.journal;
  std::size_t at = j.find("page 3\n");
  ASSERT_NE(at, std::string::npos);
  // After the header the body font and black must be set again, or the continued text would be
  // printed small and grey like the header.
  EXPECT_EQ(
      j.substr(at, 120),
      std::string(
          "page 3\nfont normal 7.5\ngrey 140\ntext L 22.00 26.00 |T|\ntext R 188.00 26.00 |G|\n"
          "font normal 11\ngrey 0\ntext L 22.00 30.00 |word")
          .substr(0, 120));
  // The footer's baseline is at 289 mm, and nothing on the first content page may be printed below
  // it.
  for (const auto& t : canvas.on(2)) EXPECT_LE(t.y, 289);
}

TEST(PdfLayout, LongChapterTitleWrapsOntoCentredLines) {
  std::string title = longText(20);
  StoryContent c = StoryBuilder("T").chapter("a", title, 0).build();
  ExportSettings s;
  s.includeTableOfContents = false;
  RecordingCanvas canvas = draw(c, s);
  int lines = 0;
  for (const auto& t : canvas.on(2))
    if (t.text.rfind("word", 0) == 0) {
      ++lines;
      // Centred lines are placed by their middle, half of the 210 mm page width. Each must fit 210
      // - 2 × 22 = 166 mm in the bold 18 point face.
      EXPECT_DOUBLE_EQ(t.x, 105);
      EXPECT_LE(pdf::textWidthMm(t.text, pdf::FontStyle::Bold, 18), 166);
    }
  EXPECT_GE(lines, 2);
}

TEST(PdfLayout, PartLineIsUpperCasedWhileContentsShowThePartAsStored) {
  // The chapter's last argument is the id of its part, which ties "Alpha" to "Book One".
  StoryContent c = StoryBuilder("T").part("p", "Book One", 0).chapter("a", "Alpha", 0, "p").build();
  RecordingCanvas canvas = draw(c);
  ASSERT_NE(canvas.find("BOOK ONE"), nullptr);
  EXPECT_EQ(canvas.find("BOOK ONE")->page, 3);
  ASSERT_NE(canvas.find("Book One  \u00B7  Alpha"), nullptr);
  EXPECT_EQ(canvas.find("Book One  \u00B7  Alpha")->page, 2);

  ExportSettings s;
  s.showParts = false;
  // Assigning a new drawing ends the life of the texts that earlier find calls pointed to, so they
  // are looked up anew.
  canvas = draw(c, s);
  EXPECT_EQ(canvas.find("BOOK ONE"), nullptr);
  EXPECT_NE(canvas.find("Alpha"), nullptr);
}

TEST(PdfLayout, SceneDetailsOnWithEverySwitchOffStillLowerTheSceneBy2mm) {
  StoryContent c =
      StoryBuilder("T").chapter("a", "A", 0).scene("s", "Named", "<p>Body</p>").build();
  ExportSettings s;
  s.includeTableOfContents = false;
  // The first value is the main switch; the others turn off what the details would show.
  s.sceneDetails = {true, false, false, false, false};
  // The canvas is a temporary that lives until the end of this statement, so the position is
  // copied out at once and no pointer is kept.
  double withDetails = draw(c, s).find("Body")->y;
  s.sceneDetails.enabled = false;
  double without = draw(c, s).find("Body")->y;
  // The gap belongs to the main switch, so it stays when there is nothing to print in it.
  EXPECT_NEAR(withDetails - without, 2, 1e-9);
  EXPECT_EQ(draw(c, s).find("Named"), nullptr);
}

TEST(PdfLayout, HeaderOffDrawsNoHeaderAndBodyStillStartsAt30) {
  StoryContent c = StoryBuilder("T")
                       .genre("G")
                       .chapter("a", "A", 0)
                       .scene("s", "", "<p>" + longText(1500) + "</p>")
                       .build();
  ExportSettings s;
  s.header.enabled = false;
  RecordingCanvas canvas = draw(c, s);
  // 26 mm is the header's baseline, where no other text of this story falls.
  for (const auto& t : canvas.texts) EXPECT_NE(t.y, 26) << t.text;
  EXPECT_DOUBLE_EQ(canvas.on(4).front().y, 30);  // the second chapter page begins at the top
}

TEST(PdfLayout, LongContentsTitleIsNotWrappedAndKeepsThreeDots) {
  std::string title = longText(40);
  RecordingCanvas canvas = draw(StoryBuilder("T").chapter("a", title, 0).build());
  auto page2 = canvas.on(2);
  // An ordinary entry gives the same four texts, so a wrapped title would show as a fifth. The
  // dots do not fall below three even when the title leaves no room for them.
  ASSERT_EQ(page2.size(), 4u);
  EXPECT_EQ(page2[1].text, title);
  EXPECT_EQ(page2[2].text, "...");
}

TEST(PdfLayout, ContentsOverflowContinuesBeforeTheChaptersWhoseNumbersStay) {
  StoryBuilder b("T");
  for (int i = 0; i < 40; ++i)
    b.chapter("c" + std::to_string(i), "Chapter " + std::to_string(i + 1), i);
  RecordingCanvas canvas = draw(b.build());
  // The title page, two contents pages and one page for each of the 40 chapters make 43.
  EXPECT_EQ(canvas.pageCount(), 1 + 2 + 40);
  // 32 entries on the first contents page, the other 8 on the next one.
  int firstPageEntries = 0;
  // Page 2 lies before the inserted page, so the insertion does not disturb what is recorded for
  // it.
  for (const auto& t : canvas.on(2))
    if (t.text.rfind("Chapter ", 0) == 0) ++firstPageEntries;
  EXPECT_EQ(firstPageEntries, 32);
  // The 33rd entry opens a page inserted right after the first contents page, at the top.
  EXPECT_NE(canvas.journal.find("insert page 3\ntext L 22.00 32.00 |Chapter 33|\n"),
            std::string::npos);
  // The search starts one character after the first insertion, so it finds only a second one;
  // eight entries need no further page.
  EXPECT_EQ(canvas.journal.find("insert page", canvas.journal.find("insert page 3") + 1),
            std::string::npos);
}

// The contents are switched on by default, yet without chapters there is nothing to list: no page
// is added for them and none is gone back to.
TEST(PdfLayout, StoryWithoutChaptersIsTitlePageOnly) {
  RecordingCanvas canvas = draw(StoryBuilder("T").build());
  EXPECT_EQ(canvas.pageCount(), 1);
  EXPECT_EQ(canvas.journal.find("goto"), std::string::npos);
  EXPECT_EQ(canvas.find("Contents"), nullptr);
}

TEST(PdfLayout, LongSynopsisContinuesOnPlainPagesBeforeTheChapters) {
  StoryContent c = StoryBuilder("T").synopsis(longText(1500)).chapter("a", "A", 0).build();
  ExportSettings s;
  s.includeTableOfContents = false;
  RecordingCanvas canvas = draw(c, s);
  const auto* chapter = canvas.find("A");
  ASSERT_NE(chapter, nullptr);
  // The title page and at least one page of continued synopsis come first.
  ASSERT_GE(chapter->page, 3);
  // The chapter's page is the first numbered one; the synopsis pages carry no header.
  EXPECT_EQ(canvas.on(chapter->page).back().text, "1");
  // No text at 26 mm means no running header before the first chapter.
  for (int p = 1; p < chapter->page; ++p)
    for (const auto& t : canvas.on(p)) EXPECT_NE(t.y, 26);
}

TEST(PdfLayout, AuthorNameGoesAtTheLeftOfNumberedFootersWhenAsked) {
  StoryContent c = StoryBuilder("T").chapter("a", "A", 0).build();
  RecordingCanvas canvas = draw(c, {}, "Ada");
  ASSERT_NE(canvas.find("Ada"), nullptr);
  // The name starts at the left margin on the same baseline as the page number. As find returns
  // the first match, this also shows that no earlier page prints the name as a text of its own.
  EXPECT_DOUBLE_EQ(canvas.find("Ada")->x, 22);
  EXPECT_DOUBLE_EQ(canvas.find("Ada")->y, 289);
  ExportSettings s;
  s.footer.showAuthorName = false;
  EXPECT_EQ(draw(c, s, "Ada").find("Ada"), nullptr);
}

// The drawing of one scene alone on a chapter page (header, contents and details off).
RecordingCanvas drawScene(const std::string& html) {
  // With these off, the lines recorded by the canvas come from the scene alone, so tests can count
  // underlines, strikes and rules exactly.
  ExportSettings s;
  s.includeTableOfContents = s.showParts = s.header.enabled = s.sceneDetails.enabled = false;
  return draw(StoryBuilder("T").chapter("a", "A", 0).scene("s", "", html).build(), s);
}

// About 3.88 mm. The offsets of underlines and strikes are given as parts of it.
constexpr double kEm11 = 11 / pdf::kPointsPerMm;  // one em at 11 pt, in millimetres

TEST(PdfLayout, EachRunIsDrawnInItsStyleWhereThePreviousRunsEndWithItsLines) {
  RecordingCanvas canvas = drawScene(
      "<p>The <em>ship</em> <strong><em>was</em></strong> "
      "<u>under</u> and <s>gone</s></p>");
  struct Case {
    const char* text;
    pdf::FontStyle style;
    const char* before;  // the text before it on the line, in the regular style
  } cases[] = {
      {"The ", pdf::FontStyle::Regular, ""},
      {"ship", pdf::FontStyle::Italic, "The "},
      {"was", pdf::FontStyle::BoldItalic, "The ship "},
      {"under", pdf::FontStyle::Regular, "The ship was "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto* t = canvas.find(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, c.style);
    // Oblique and upright faces share their widths, and "was" is measured in bold.
    double before = pdf::textWidthMm(c.before, pdf::FontStyle::Regular, 11);
    // The bold word pushes what follows to the right. In Helvetica's units "was" takes 722 + 556 +
    // 500 = 1778 in the regular face and 778 + 556 + 556 = 1890 in bold, so "under" starts 112
    // thousandths of an em, about 0.43 mm, further on.
    if (std::string(c.text) == "under")
      before += pdf::textWidthMm("was", pdf::FontStyle::Bold, 11) -
                pdf::textWidthMm("was", pdf::FontStyle::Regular, 11);
    EXPECT_NEAR(t->x, 22 + before, 1e-9);
  }
  const auto* under = canvas.find("under");
  const auto* gone = canvas.find("gone");
  ASSERT_TRUE(under && gone);
  // One line for each decorated word, in reading order: the underline first, then the strike.
  ASSERT_EQ(canvas.lines.size(), 2u);
  const auto& underline = canvas.lines[0];
  EXPECT_NEAR(underline.x1, under->x, 1e-9);
  // The underline ends with its word and does not run on under the space.
  EXPECT_NEAR(underline.x2, under->x + pdf::textWidthMm("under", pdf::FontStyle::Regular, 11),
              1e-9);
  EXPECT_NEAR(underline.y1, under->y + 0.1 * kEm11, 1e-9);  // below the baseline
  const auto& strike = canvas.lines[1];
  EXPECT_NEAR(strike.x1, gone->x, 1e-9);
  EXPECT_NEAR(strike.y1, gone->y - 0.26 * kEm11, 1e-9);  // through the letters
}

TEST(PdfLayout, ListItemsCarryTheirMarkersWithAHangingIndent) {
  // Items of one list follow each other; a wrapped item goes on under its text, not its marker.
  std::string longItem = longText(40);
  // The outer list starts at 3, so the long item is number 4, and the bullet list is nested inside
  // that item. The later lists try the other marker types: 28 in capital letters is AB (26 + 2), 4
  // in small roman is iv and 9 in capitals is IX.
  RecordingCanvas canvas = drawScene("<ol start=\"3\"><li><p>three</p></li><li><p>" + longItem +
                                     "</p><ul><li><p>nested</p></li></ul></li></ol>"
                                     "<ol type=\"a\"><li><p>letter</p></li></ol><ol type=\"A\" "
                                     "start=\"28\"><li><p>AB</p></li></ol>"
                                     "<ol type=\"i\" start=\"4\"><li><p>roman</p></li></ol>"
                                     "<ol type=\"I\" start=\"9\"><li><p>ROMAN</p></li></ol>");
  struct Case {
    const char* text;
    const char* marker;
    // Each level moves the text 7 mm to the right: 22 + 7 = 29 and 22 + 14 = 36.
    double textX;
  } cases[] = {
      {"three", "3.", 29}, {"nested", "\u2022", 36}, {"letter", "a.", 29},
      {"AB", "AB.", 29},   {"roman", "iv.", 29},     {"ROMAN", "IX.", 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto* t = canvas.find(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->x, c.textX);
    const auto* marker = canvas.find(c.marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_DOUBLE_EQ(marker->y, t->y);
    // Markers are right-aligned 2 mm before the text, so numbers of different length end at the
    // same place.
    EXPECT_DOUBLE_EQ(marker->x, c.textX - 2);
    EXPECT_EQ(marker->align, pdf::Align::Right);
  }
  const auto* four = canvas.find("4.");
  ASSERT_NE(four, nullptr);
  // A line is 0.4 mm high per point of its size, so 11 point text advances by 4.4 mm.
  EXPECT_NEAR(four->y - canvas.find("3.")->y, 4.4, 1e-9);  // no empty line between items
  int wrapped = 0;
  for (const auto& t : canvas.texts)
    if (t.text.rfind("word", 0) == 0) {
      ++wrapped;
      EXPECT_DOUBLE_EQ(t.x, 29);
      // The indent is taken off the width as well, leaving 159 mm; otherwise wrapped lines would
      // run into the right margin.
      EXPECT_LE(pdf::textWidthMm(t.text, pdf::FontStyle::Regular, 11), 166 - 7);
    }
  EXPECT_GE(wrapped, 2);
  // The nested item comes straight after the last line of its parent: with three wrapped lines it
  // would stand 3 × 4.4 = 13.2 mm below the marker "4.".
  EXPECT_NEAR(canvas.find("nested")->y - canvas.find("4.")->y, 4.4 * wrapped, 1e-9);
  // Separate lists keep the empty line between them.
  EXPECT_NEAR(canvas.find("letter")->y - canvas.find("nested")->y, 8.8, 1e-9);
}

TEST(PdfLayout, QuotesAreIndentedOnBothSidesAndHeadingsAreBold) {
  RecordingCanvas canvas = drawScene("<h1>Big</h1><h3>Small</h3><blockquote><p>" + longText(60) +
                                     "</p><blockquote><p>deeper</p></blockquote></blockquote>");
  int lines = 0;
  for (const auto& t : canvas.texts)
    if (t.text.rfind("word", 0) == 0) {
      ++lines;
      // A quote is set in by 10 mm on both sides, so its text starts at 32 mm and has 146 mm. The
      // quote within it starts another 10 mm in, at 42.
      EXPECT_DOUBLE_EQ(t.x, 32);
      EXPECT_LE(pdf::textWidthMm(t.text, pdf::FontStyle::Regular, 11), 166 - 20);
    }
  EXPECT_GE(lines, 3);
  EXPECT_DOUBLE_EQ(canvas.find("deeper")->x, 42);
  for (const char* heading : {"Big", "Small"}) {
    SCOPED_TRACE(heading);
    EXPECT_EQ(canvas.find(heading)->style, pdf::FontStyle::Bold);
  }
  // The size is known only to the journal, not to the recorded texts, so it is checked there,
  // directly before the heading's text.
  EXPECT_TRUE(std::regex_search(canvas.journal,
                                std::regex("font bold 13\ntext L 22.00 [0-9.]+ \\|Big\\|")));
  // The heading's own line height, then the empty line between blocks.
  EXPECT_NEAR(canvas.find("Small")->y - canvas.find("Big")->y, 13 * 0.4 + 4.4, 1e-9);
}

TEST(PdfLayout, LineBreaksBreakTheLineAndARuleIsAShortCentredLine) {
  // The emphasis runs across the break, so "the" must still be italic at the start of its new
  // line. It is a text apart from " break" because the style changes after it.
  RecordingCanvas canvas = drawScene("<p><em>across<br>the</em> break<br></p><hr><p>after</p>");
  const auto* across = canvas.find("across");
  const auto* the = canvas.find("the");
  ASSERT_TRUE(across && the);
  EXPECT_EQ(the->style, pdf::FontStyle::Italic);
  EXPECT_DOUBLE_EQ(the->x, 22);
  EXPECT_NEAR(the->y - across->y, 4.4, 1e-9);
  // The break that ends the paragraph adds no line: an empty line, the rule, an empty line.
  ASSERT_EQ(canvas.lines.size(), 1u);
  const auto& rule = canvas.lines[0];
  EXPECT_DOUBLE_EQ((rule.x1 + rule.x2) / 2, 105);
  // Half of 30 mm on each side of the middle puts the rule between 90 and 120 mm.
  EXPECT_DOUBLE_EQ(rule.x2 - rule.x1, 30);
  EXPECT_DOUBLE_EQ(rule.y1, rule.y2);
  // The rule takes the second line below "the" as its own and is raised from that baseline by the
  // same 0.26 em as a strike: 8.8 - 1.01, about 7.79 mm below "the".
  EXPECT_NEAR(rule.y1, the->y + 2 * 4.4 - 0.26 * kEm11, 1e-9);
  // An empty line, the rule, another empty line and then the text itself make four steps, 17.6 mm.
  EXPECT_NEAR(canvas.find("after")->y - the->y, 4 * 4.4, 1e-9);
}

// Polish words with the accents removed by hand, so the plain story is an independent fixture.
constexpr const char* kPolishWords[][2] = {
    {"Za\u017c\u00f3\u0142\u0107", "Zazolc"},
    {"g\u0119\u015bl\u0105", "gesla"},
    {"ja\u017a\u0144", "jazn"},
    {"\u0141\u00f3d\u017a", "Lodz"},
    {"\u015aWI\u0118TY", "SWIETY"},
    {"\u017b\u00d3\u0141W", "ZOLW"},
    {"\u0106ma", "Cma"},
    {"Gda\u0144sk", "Gdansk"},
    {"\u017ar\u00f3d\u0142o", "zrodlo"},
    {"m\u0105ka", "maka"},
    {"\u0142\u00f3dka", "lodka"},
    {"szcz\u0119\u015bcie", "szczescie"},
};

// Column 0 gives the accented story and column 1 the plain one. All else is the same for both, so
// a difference between the drawings comes from the accents.
StoryContent polishStory(int which, int words) {
  auto body = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      // 7 and 12 share no factor, so the steps 0, 7, 2, 9 and so on visit all twelve words before
      // one repeats.
      text += (i ? " " : "") + std::string(kPolishWords[(i * 7) % 12][which]);
      // Starts a new paragraph after each 120 words. The bodies used here have 3000 and 600 words,
      // both multiples of 120, so they end with an empty paragraph in either story.
      if (i % 120 == 119) text += "</p><p>";
    }
    return "<p>" + text + "</p>";
  };
  std::string title;
  // All twelve words in a row, used as the synopsis and as the first chapter's title.
  for (int i = 0; i < 12; ++i) title += (i ? " " : "") + std::string(kPolishWords[i][which]);
  // The name of the part is already in capitals in both columns, so printing it in upper case
  // leaves it as it is.
  return StoryBuilder(kPolishWords[0][which])
      .genre(kPolishWords[3][which])
      .synopsis(title)
      .character("c", kPolishWords[4][which])
      .part("p", kPolishWords[5][which], 0)
      .chapter("a", title, 0, "p")
      .scene("s", kPolishWords[6][which], body(words))
      .details("c", std::nullopt, std::nullopt)
      .chapter("b", kPolishWords[7][which], 1)
      .scene("t", "", body(words / 5))
      .build();
}

TEST(PdfLayout, PolishTextBreaksLinesAndPagesWhereItsUnaccentedTextDoes) {
  // Both stories can break alike only because the shipped main font gives accented letters the
  // widths of their base letters.
  if (!pdf::ShippedFonts::get()) GTEST_SKIP() << "the fonts beside the test program are missing";
  RecordingCanvas polish = draw(polishStory(0, 3000), {}, kPolishWords[8][0]);
  RecordingCanvas plain = draw(polishStory(1, 3000), {}, kPolishWords[8][1]);
  ASSERT_GE(plain.pageCount(), 6);
  EXPECT_EQ(polish.pageCount(), plain.pageCount());
  // The loop indexes both lists together, so a different number of texts has to stop the test
  // here.
  ASSERT_EQ(polish.texts.size(), plain.texts.size());
  for (std::size_t i = 0; i < plain.texts.size(); ++i) {
    const auto& a = polish.texts[i];
    const auto& b = plain.texts[i];
    SCOPED_TRACE(b.text);
    EXPECT_EQ(a.page, b.page);
    EXPECT_DOUBLE_EQ(a.y, b.y);
    // Positions can be sums of measured widths, so a tiny rounding difference is allowed.
    EXPECT_NEAR(a.x, b.x, 1e-9);
    // The same words on each line: as many spaces, and the same length in characters.
    EXPECT_EQ(std::count(a.text.begin(), a.text.end(), ' '),
              std::count(b.text.begin(), b.text.end(), ' '));
    // Counts the bytes that do not continue a UTF-8 character. The first Polish word has 10 bytes
    // but 6 characters, the same as its plain form of 6 bytes.
    auto characters = [](const std::string& t) {
      return std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    EXPECT_EQ(characters(a.text), characters(b.text));
  }
}

TEST(PdfText, WrapsGreedilyAndCutsOverlongWords) {
  // Several widths are measured from the very line that is expected, so a line exactly as wide as
  // the limit must still fit. The space at a break belongs to neither line. A word too long for a
  // line of its own starts in the room left on the current one.
  struct Case {
    const char* name;
    std::string text;
    double width;
    std::vector<std::string> expected;
  } cases[] = {
      {"fits on one line", "a b c", 50, {"a b c"}},
      {"greedy fill",
       "aaaa bbbb cccc",
       pdf::textWidthMm("aaaa bbbb", pdf::FontStyle::Regular, 11),
       {"aaaa bbbb", "cccc"}},
      {"line feeds cut, carriage returns dropped", "one\r\n\ntwo", 50, {"one", "", "two"}},
      {"overlong word fills the rest of the line",
       "ab cdefghij",
       pdf::textWidthMm("ab cde", pdf::FontStyle::Regular, 11),
       {"ab cde", "fghij"}},
      {"overlong first word is cut into whole lines",
       "123456789012",
       pdf::textWidthMm("12345", pdf::FontStyle::Regular, 11),
       {"12345", "67890", "12"}},
      {"empty text is one empty line", "", 50, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pdf::wrapText(c.text, c.width, pdf::FontStyle::Regular, 11), c.expected);
  }
}

TEST(PdfText, StyledTextIsMeasuredInEachSpansStyleAndWrapsWordsAcrossSpans) {
  // A span gives the byte where its style begins, and the style holds until the next span or the
  // end of the text.
  auto styled = [](std::string text, std::vector<pdf::StyledText::Span> spans) {
    return pdf::StyledText{std::move(text), std::move(spans)};
  };
  const auto R = pdf::FontStyle::Regular, B = pdf::FontStyle::Bold;
  // "r" is wider in bold (389) than in the regular face (333).
  const double regular = pdf::textWidthMm("rrrr rrrr", R, 11);
  // In font units the regular text takes 8 × 333 + 278 = 2942. With its second word in bold it
  // takes 1332 + 278 + 1556 = 3166, so that word moves down. In the last case the limit is 4 × 333
  // = 1332: three bold letters take 1167 and fit, four would take 1556.
  struct Case {
    const char* name;
    pdf::StyledText text;
    double width;
    std::vector<std::string> expected;
  } cases[] = {
      {"all regular fits", styled("rrrr rrrr", {{0, R}}), regular, {"rrrr rrrr"}},
      {"a bold word is wider", styled("rrrr rrrr", {{0, R}, {5, B}}), regular, {"rrrr", "rrrr"}},
      {"a word made of two spans is one word",
       styled("rr rrrrrr", {{0, R}, {5, B}}),
       pdf::textWidthMm("rrrrrrrr", R, 11),
       {"rr", "rrrrrr"}},
      {"an overlong word is cut by its styled widths",
       styled("rrrrrr", {{0, B}}),
       pdf::textWidthMm("rrrr", R, 11),
       {"rrr", "rrr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    std::vector<uint64_t> units;
    // Measuring comes first: the wrapping reads its widths from this table instead of measuring
    // again.
    pdf::measure(c.text, units);
    for (pdf::LineRange r : pdf::wrapStyled(c.text, units, c.width, 11))
      lines.push_back(c.text.text.substr(r.begin, r.end - r.begin));
    EXPECT_EQ(lines, c.expected);
  }
  pdf::StyledText mixed = styled("r\u00e9 rr", {{0, R}, {4, B}});
  std::vector<uint64_t> units;
  pdf::measure(mixed, units);
  // One entry for each of the 6 bytes and one for the start. An entry is the width of the text
  // before that byte, so a range is measured by subtracting two of them.
  ASSERT_EQ(units.size(), 7u);
  EXPECT_EQ(units[6], 333u + 556 + 278 + 2 * 389);
  EXPECT_EQ(units[2], units[1]);  // inside "\u00e9": nothing yet
  // The width of a two-byte letter is added at its end, so the entries go from 333 to 889 once
  // both bytes are passed.
  EXPECT_EQ(units[3] - units[1], 556u);
}

TEST(PdfText, EncodesWinAnsiAndReplacesWhatItLacks) {
  // Each character becomes one byte, also those from outside Latin-1: the dash is 0x97 and the
  // euro sign 0x80.
  EXPECT_EQ(pdf::toWinAnsi("caf\u00e9 \u201cq\u201d \u2014 \u20ac"), "caf\xE9 \x93q\x94 \x97 \x80");
  EXPECT_EQ(pdf::toWinAnsi("\u6f22\u5b57\ttab"), "?? tab");
}

TEST(PdfText, WidthsAgreeWithTheDrawingLibrary) {
  HPDF_Doc doc = HPDF_New(nullptr, nullptr);
  HPDF_Page page = HPDF_AddPage(doc);
  HPDF_Encoder winAnsi = HPDF_GetEncoder(doc, "WinAnsiEncoding");
  // Must follow the order of the FontStyle values, since the loop uses one number for both.
  const char* const names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                               "Helvetica-BoldOblique"};
  for (int style = 0; style < pdf::kFontStyles; ++style) {
    SCOPED_TRACE(names[style]);
    HPDF_Page_SetFontAndSize(page, HPDF_GetFont(doc, names[style], "WinAnsiEncoding"), 11);
    std::string sample, utf8;
    for (int c = 32; c < 256; ++c) {
      char32_t cp = HPDF_Encoder_GetUnicode(winAnsi, static_cast<HPDF_UINT16>(c));
      // Codes without a character are skipped, as the library and this code need not agree on
      // their width. 0x80 stays in, because it stands for the euro sign.
      if (cp == 0 || (c >= 0x80 && c < 0xA0 && cp < 0xA0)) continue;  // unassigned
      // The same character is added to both strings, as a WinAnsi byte for the library and as
      // UTF-8 for the function under test.
      sample += static_cast<char>(c);
      utf8::append(utf8, cp);
    }
    // The library answers in points and in single precision, hence the division and the tolerance
    // of a thousandth of a millimetre.
    double expected = HPDF_Page_TextWidth(page, sample.c_str()) / pdf::kPointsPerMm;
    EXPECT_NEAR(pdf::textWidthMm(utf8, static_cast<pdf::FontStyle>(style), 11), expected, 1e-3);
  }
  // Also releases the page, fonts and encoder, which belong to the document.
  HPDF_Free(doc);
}

TEST(PdfWriter, ProducesAValidDocumentWithTheStoryText) {
  StoryContent c = export_testing::richStory();
  c.story.cover_image = export_testing::webpDataUrl();
  std::string pdf = buildPdf(c, ExportSettings{}, "Ada");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("qpdf") && export_testing::haveTool("pdftotext"),
                      "qpdf or pdftotext");
  export_testing::TempDir dir;
  std::string path = (dir / "story.pdf").string();
  exportStory(ExportFormat::Pdf, c, export_testing::options("Ada"), path);
  std::string out;
  EXPECT_EQ(export_testing::runTool("qpdf --check '" + path + "'", out), 0) << out;
  ASSERT_EQ(export_testing::runTool("pdftotext '" + path + "' -", out), 0) << out;
  // The part's name must occur in both forms, as stored in the contents and in capitals above the
  // chapter. The sentence about the stairs is looked for in two halves, so a line end between them
  // does no harm.
  for (const char* expected : {"Salt & \"Smoke\" <I>", "Contents", "First Part", "FIRST PART",
                               "She climbed", "the stairs.", "POV: Mara", "Quiet & cold."})
    EXPECT_NE(out.find(expected), std::string::npos) << expected;
  ASSERT_EQ(export_testing::runTool("pdfinfo '" + path + "'", out), 0) << out;
  EXPECT_NE(out.find("Pages:           7"), std::string::npos) << out;
  // 210 and 297 mm in points of 1/72 inch.
  EXPECT_NE(out.find("595.276 x 841.89 pts (A4)"), std::string::npos) << out;
}

TEST(PdfWriter, FormattedStoryReadsBackWithItsMarkersInOrderAndTheObliqueFaces) {
  VELNOR_REQUIRE_TOOL(export_testing::haveTool("qpdf") && export_testing::haveTool("pdftotext") &&
                          export_testing::haveTool("pdffonts"),
                      "qpdf, pdftotext or pdffonts");
  export_testing::TempDir dir;
  std::string path = (dir / "formatted.pdf").string();
  exportStory(ExportFormat::Pdf, export_testing::formattedStory(), export_testing::options("Ada"),
              path);
  std::string out;
  EXPECT_EQ(export_testing::runTool("qpdf --check '" + path + "'", out), 0) << out;
  ASSERT_EQ(export_testing::runTool("pdftotext '" + path + "' -", out), 0) << out;
  std::size_t at = 0;
  for (const char* expected :
       {"The ship was bold and gone.", "1. first", "2. second", "quoted", "all four and under",
        "across\nthe break", "A heading", "\u2022 right after", "\u2022 nested", "\u2022 bullet",
        "3. third", "4. fourth", "centred & done", "Plain text, then Argo.", "Small heading"}) {
    // Each search begins behind the previous match, so the texts must come in this order; one that
    // stands too early counts as missing.
    std::size_t found = out.find(expected, at);
    ASSERT_NE(found, std::string::npos) << expected << " after byte " << at << "\n" << out;
    at = found + std::strlen(expected);
  }
  // The standard oblique faces, named and not embedded (name, type, encoding, emb, sub, uni).
  ASSERT_EQ(export_testing::runTool("pdffonts '" + path + "'", out), 0) << out;
  // The space after the name ends it: "Helvetica-Bold " does not match the line of
  // Helvetica-BoldOblique.
  for (const char* font : {"Helvetica-Oblique ", "Helvetica-BoldOblique ", "Helvetica-Bold "}) {
    std::size_t line = out.find(font);
    ASSERT_NE(line, std::string::npos) << font << "\n" << out;
    EXPECT_NE(out.substr(line, out.find('\n', line) - line).find("no  no  no"), std::string::npos)
        << out;
  }
}

TEST(PdfWriter, PngJpegAndWebpCoversAreDrawnOnTheFirstPage) {
  std::string jpeg = export_testing::readFile(export_testing::dataPath("cover.jpg"));
  struct Case {
    const char* name;
    std::string dataUrl;
    // JPEG data keeps its own compression in a PDF, whereas PNG and WebP covers are stored as
    // deflated pixels.
    const char* filter;
  } cases[] = {
      {"png", export_testing::pngDataUrl(), "/FlateDecode"},
      {"jpeg", "data:image/jpeg;base64," + base64Encode(jpeg), "/DCTDecode"},
      {"webp", export_testing::webpDataUrl(), "/FlateDecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoryContent story = StoryBuilder("T").cover(c.dataUrl).build();
    std::string pdf = buildPdf(story, ExportSettings{});
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(pdf.find(c.filter), std::string::npos);
    // The character after "Page" must not be an s, or the "/Type /Pages" node of the page tree
    // would be counted too.
    std::regex page("/Type /Page[^s]");
    // The cover and the title page; a story without chapters has no others.
    EXPECT_EQ(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()),
        2);
  }
}

TEST(PdfWriter, CoverThatCannotBeDrawnLeavesABlankFirstPage) {
  // The data is labelled as a PNG but holds no image. The export must neither fail nor drop the
  // page, so the title page stays second and the count is two, as with a cover that can be drawn.
  StoryContent c = StoryBuilder("T").cover("data:image/png;base64,AAAA").build();
  std::string pdf = buildPdf(c, ExportSettings{});
  std::regex page("/Type /Page[^s]");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 2);
}

}  // namespace
}  // namespace velnor
