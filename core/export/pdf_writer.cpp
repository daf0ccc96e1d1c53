// The PDF layout: A4, millimetres from the top-left corner, Helvetica. A cover, a title page, a
// contents page filled in last, then every chapter from a new page with a running header, and
// page numbers counted from the first chapter page.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export.h"
#include "core/export/outline.h"
#include "core/export/pdf_layout.h"
#include "core/export/pdf_text.h"
#include "core/text/utf8.h"

namespace velnor::pdf {
namespace {

constexpr double kSideMargin = 22;
constexpr double kTextWidth = kPageWidthMm - 2 * kSideMargin;        // 166
constexpr double kRightEdge = kPageWidthMm - kSideMargin;            // 188
constexpr double kCentre = kPageWidthMm / 2;                         // 105
constexpr double kBodyTop = kSideMargin + 8;                         // 30
constexpr double kBodyLimit = kPageHeightMm - kSideMargin - 8;       // 267
constexpr double kHeaderY = kSideMargin + 4;                         // 26
constexpr double kFooterY = kPageHeightMm - 8;                       // 289
constexpr double kContentsTop = kSideMargin + 10;                    // 32
// Compared with a row's own y, whereas kBodyLimit is compared with the bottom of a text line.
constexpr double kContentsLimit = kPageHeightMm - kSideMargin - 10;  // 265

// In millimetres. A point is about 0.353 mm, so lines are spaced at roughly 1.13 times the font
// size; 11 pt gives 4.4 mm.
double lineHeight(double sizePt) {
  return sizePt * 0.4;
}

// Collected as each chapter starts and read only after all chapters are drawn, when the page
// numbers are known.
struct ContentsEntry {
  std::string chapterTitle;
  std::optional<std::string> partTitle;
  int page;  // content-page number
};

// Walks down the page with y_ as the cursor and opens a new page when a line would pass the limit.
// It keeps references to its arguments, which must outlive it, and its counters are never reset,
// so one object draws one document.
class Layout {
 public:
  Layout(Canvas& canvas, const StoryContent& content, const ExportSettings& settings,
         const std::string& authorName)
      : c_(canvas), content_(content), s_(settings), author_(authorName) {}

  void draw() {
    const Story& story = content_.story;
    std::vector<OutlineChapter> outline = outlineOf(content_);

    std::optional<CoverImage> cover = s_.includeCoverPage && story.cover_image
                                          ? parseCoverImage(*story.cover_image)
                                          : std::nullopt;
    if (cover) {
      c_.addPage();
      c_.image(cover->bytes, 0, 0, kPageWidthMm, kPageHeightMm);  // a failure leaves it blank
    }

    // Title page. Should a long synopsis run over, it continues on plain pages, which are
    // neither numbered nor counted as chapter pages.
    c_.addPage();
    onTitlePages_ = true;
    // 99 mm from the top.
    y_ = kPageHeightMm / 3;
    drawTextBlock(story.title, 28, true, true);
    std::string genre = textOf(story.genre);
    if (s_.titlePage.showGenre && !genre.empty()) {
      y_ += 2;
      drawTextBlock(genre, 12, false, true);
    }
    std::string synopsis = textOf(story.synopsis);
    if (!synopsis.empty()) {
      y_ += 10;
      drawTextBlock(synopsis, 10, false, true);
    }
    onTitlePages_ = false;

    // The page is reserved now, ahead of the chapters, and filled at the end. An empty outline
    // reserves none.
    std::optional<int> contentsPage;
    if (s_.includeTableOfContents && !outline.empty()) {
      c_.addPage();
      contentsPage = c_.pageCount();
    }

    for (const OutlineChapter& entry : outline) drawChapter(entry);

    // Must run before drawContents: extra contents pages shift the chapters, and firstContentPage_
    // would then point at the wrong page.
    drawPageNumbers();
    if (contentsPage && !contents_.empty()) drawContents(*contentsPage);
  }

 private:
  // Font and grey are pen state shared by every page.
  void setFont(bool bold, double size) {
    bold_ = bold;
    size_ = size;
    c_.setFont(bold, size);
  }
  void setGrey(int grey) {
    grey_ = grey;
    c_.setGrey(grey);
  }

  // Draws wrapped text at y_ and leaves y_ 2 mm below the last line. Empty text still takes one
  // line's height, because wrapText returns an empty line for it, so callers test optional texts
  // before calling.
  void drawTextBlock(const std::string& text, double size, bool bold = false, bool centred = false,
                     int grey = 0) {
    setFont(bold, size);
    setGrey(grey);
    for (const std::string& line : wrapText(printable(text), kTextWidth, bold, size)) {
      // Checked before each line, so a block can break anywhere. At 11 pt a body page holds 53
      // lines: 237 mm divided by 4.4. Gaps added to y_ elsewhere need no check of their own, as
      // the next line drawn meets this one.
      if (y_ + lineHeight(size) > kBodyLimit) {
        if (onTitlePages_) {
          c_.addPage();
          y_ = kBodyTop;
        } else {
          // This draws a header in the middle of the block, and the remaining lines depend on the
          // header restoring the block's font and grey.
          startContentPage();
        }
      }
      c_.text(line, centred ? kCentre : kSideMargin, y_, centred ? Align::Center : Align::Left);
      y_ += lineHeight(size);
    }
    setGrey(0);
    y_ += 2;
  }

  // Returns the number printed on the new page, counted from 1. firstContentPage_ holds the page's
  // position in the document instead, which also counts the cover, title and contents pages.
  int startContentPage() {
    c_.addPage();
    ++contentPages_;
    if (!firstContentPage_) firstContentPage_ = c_.pageCount();
    y_ = kBodyTop;
    drawPdfHeader();
    return contentPages_;
  }

  void drawPdfHeader() {
    if (!s_.header.enabled) return;
    // Saved because a page may start in the middle of a text block, whose pen must continue
    // unchanged after the header.
    bool bold = bold_;
    double size = size_;
    int grey = grey_;
    setFont(false, 7.5);
    setGrey(140);
    if (s_.header.showStoryTitle)
      c_.text(printable(content_.story.title), kSideMargin, kHeaderY, Align::Left);
    std::string genre = textOf(content_.story.genre);
    if (s_.header.showGenre && !genre.empty())
      c_.text(printable(genre), kRightEdge, kHeaderY, Align::Right);
    setFont(bold, size);
    setGrey(grey);
  }

  void drawChapter(const OutlineChapter& entry) {
    int page = startContentPage();
    // With parts switched off, the part name is missing from the contents as well as from the
    // chapter page.
    std::optional<std::string> part = s_.showParts ? entry.partTitle : std::nullopt;
    // Recorded before the text is drawn, so a long chapter is listed under its first page.
    contents_.push_back({entry.chapter->title, part, page});
    if (part) {
      // Upper case is used on the chapter page only; the contents entry above keeps the part's own
      // spelling.
      drawTextBlock(toUpperFull(*part), 9, false, true, 130);
      y_ += 2;
    }
    y_ += 8;
    drawTextBlock(entry.chapter->title, 18, true, true);
    y_ += 8;
    for (const Scene* scene : entry.scenes) {
      if (s_.sceneDetails.enabled) {
        if (s_.sceneDetails.showSceneName && !scene->title.empty())
          drawTextBlock(scene->title, 10, true, false, 0);
        if (s_.sceneDetails.showPovCharacter)
          if (const Character* ch = findCharacter(content_, scene->pov_character_id))
            drawTextBlock("POV: " + ch->name, 9, false, false, 100);
        if (s_.sceneDetails.showLocation)
          if (const Location* loc = findLocation(content_, scene->location_id))
            drawTextBlock("Location: " + loc->name, 9, false, false, 100);
        std::string date = textOf(scene->timeline_date);
        if (s_.sceneDetails.showTimeline && !date.empty())
          drawTextBlock("Timeline: " + date, 9, false, false, 100);
        y_ += 2;
      }
      std::string text = scene->content ? htmlToPlainText(*scene->content) : std::string();
      if (!text.empty()) drawTextBlock(text, 11);
      y_ += 4;
      // Follows every scene, including the last of a chapter.
      drawTextBlock("* * *", 11, false, true);
      y_ += 4;
    }
  }

  void drawPageNumbers() {
    if (!firstContentPage_) return;
    std::string author = printable(author_);
    bool showAuthor = s_.footer.showAuthorName && !author_.empty();
    // Relies on the chapter pages being consecutive up to the end of the document. If the first is
    // page 4, page 6 prints 3, the same number startContentPage returned for it.
    for (int p = *firstContentPage_; p <= c_.pageCount(); ++p) {
      c_.setPage(p);
      setFont(false, 8);
      setGrey(140);
      if (showAuthor) c_.text(author, kSideMargin, kFooterY, Align::Left);
      if (s_.footer.showPageNumber)
        c_.text(std::to_string(p - *firstContentPage_ + 1), kRightEdge, kFooterY, Align::Right);
    }
  }

  void drawContents(int page) {
    c_.setPage(page);
    setFont(true, 16);
    setGrey(0);
    c_.text("Contents", kSideMargin, kContentsTop, Align::Left);
    y_ = kContentsTop + 12;
    setFont(false, 11);
    const std::string dot = ".";
    const double dotWidth = textWidthMm(dot, false, 11);
    // Moves forward with each inserted page, so several overflow pages stay in reading order.
    int contentsPage = page;
    for (const ContentsEntry& e : contents_) {
      // The first page takes 32 rows, from y 44 to 261 in steps of 7. A further page has no
      // heading, starts at 32 and takes 34.
      if (y_ > kContentsLimit) {
        // Further contents pages follow the first one, ahead of the chapters; they carry no
        // number, so the chapter pages keep theirs.
        c_.insertPageBefore(contentsPage + 1);
        ++contentsPage;
        y_ = kContentsTop;
      }
      std::string label =
          printable(e.partTitle ? *e.partTitle + "  \u00B7  " + e.chapterTitle : e.chapterTitle);
      std::string number = std::to_string(e.page);
      double labelWidth = textWidthMm(label, false, 11);
      double numberWidth = textWidthMm(number, false, 11);
      // The 4 mm are the gaps of 2 mm on either side of the dots. At 11 pt a dot is about 1.08 mm
      // wide, so a 50 mm label and a 4.3 mm number leave 107.7 mm, or 99 dots. A label too long
      // for the row makes the quotient small or negative; the minimum of 3 also keeps the later
      // cast to size_t from wrapping.
      int dots = std::max(
          3, static_cast<int>(std::floor((kTextWidth - labelWidth - numberWidth - 4) / dotWidth)));
      c_.text(label, kSideMargin, y_, Align::Left);
      setGrey(160);
      c_.text(std::string(static_cast<std::size_t>(dots), '.'), kSideMargin + labelWidth + 2, y_,
              Align::Left);
      setGrey(0);
      c_.text(number, kRightEdge, y_, Align::Right);
      y_ += 7;
    }
  }

  Canvas& c_;
  const StoryContent& content_;
  const ExportSettings& s_;
  const std::string& author_;
  double y_ = 0;
  bool bold_ = false;
  double size_ = 12;
  int grey_ = 0;
  bool onTitlePages_ = false;
  int contentPages_ = 0;
  std::optional<int> firstContentPage_;
  std::vector<ContentsEntry> contents_;
};

// Draws nothing; notes which characters each style prints, so that the real document knows its
// fonts before its first object is made.
class CharacterProbe : public Canvas {
 public:
  // Pages are really counted, because the layout reads pageCount to place its contents and page
  // numbers.
  void addPage() override { ++pages_; }
  void insertPageBefore(int) override { ++pages_; }
  void setPage(int) override {}
  int pageCount() const override { return pages_; }
  void setFont(bool bold, double) override { bold_ = bold; }
  void setGrey(int) override {}
  void text(std::string_view utf8, double, double, Align) override {
    std::vector<bool>& seen = seen_[bold_ ? 1 : 0];
    for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
      char32_t cp = utf8::decodeAt(utf8, i, len);
      // Skipped before the resize below, which would otherwise size the vector by a marker that is
      // no character.
      if (cp == utf8::kInvalid || cp < 0x20) continue;
      // One bit per code point, grown only up to the highest one seen.
      if (seen.size() <= cp) seen.resize(cp + 1);
      seen[cp] = true;
    }
  }
  bool image(const std::vector<uint8_t>&, double, double, double, double) override { return true; }
  std::string save() override { return {}; }

  // Each character appears once per style, in ascending order, however often it was drawn.
  UsedCharacters used() const {
    UsedCharacters out;
    for (int style = 0; style < 2; ++style)
      for (char32_t cp = 0; cp < seen_[style].size(); ++cp)
        if (seen_[style][cp]) (style ? out.bold : out.regular).push_back(cp);
    return out;
  }

 private:
  int pages_ = 0;
  bool bold_ = false;
  std::vector<bool> seen_[2];
};

}  // namespace

void drawStory(Canvas& canvas, const StoryContent& content, const ExportSettings& settings,
               const std::string& authorName) {
  Layout(canvas, content, settings, authorName).draw();
}

}  // namespace velnor::pdf

namespace velnor {

// Lays the story out twice from the same input, first on the probe and then on the real canvas.
// Both passes must print the same characters, so the layout may not depend on anything a canvas
// does differently, such as whether an image succeeds.
std::string buildPdf(const StoryContent& content, const ExportSettings& settings,
                     const std::string& authorName) {
  pdf::CharacterProbe probe;
  pdf::drawStory(probe, content, settings, authorName);
  std::unique_ptr<pdf::Canvas> canvas = pdf::makeHaruCanvas(probe.used());
  pdf::drawStory(*canvas, content, settings, authorName);
  return canvas->save();
}

}  // namespace velnor
