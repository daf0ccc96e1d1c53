// The PDF layout: A4, millimetres from the top-left corner, Helvetica. A cover, a title page, a
// contents page filled in last, then every chapter from a new page with a running header, and
// page numbers counted from the first chapter page. Scene text is the formatted reading of each
// scene: marks in the four Helvetica styles and drawn lines, lists, quotes, headings and rules.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/outline.h"
#include "core/export/pdf_bidi.h"
#include "core/export/pdf_layout.h"
#include "core/export/pdf_recorded_drawing.h"
#include "core/export/pdf_scene_blocks.h"
#include "core/export/pdf_text.h"
#include "core/text/formatted_text.h"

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

// Scene text.
constexpr double kBodySize = 11;
constexpr double kHeadingSizes[3] = {13, 12, 11};  // in-scene headings 1 to 3, in bold
constexpr double kQuoteIndent = 10;                // each side, per level of quoting
constexpr double kListIndent = 7;                  // per level of lists: the marker's room
constexpr double kMarkerGap = 2;                   // between a marker's right edge and the text
constexpr double kMinTextWidth = 60;               // however deep the nesting
constexpr double kRuleWidth = 30;
// Helvetica's underline (0.1 em below the baseline, 0.05 em thick); strike-through at half its
// x-height.
constexpr double kUnderlineEm = 0.1, kStrikeEm = 0.26, kDecorationEm = 0.05;

FontStyle styleOf(bool bold) {
  return bold ? FontStyle::Bold : FontStyle::Regular;
}

// Collected as each chapter starts and read only after all chapters are drawn, when the page
// numbers are known.
struct ContentsEntry {
  std::string chapterTitle;
  std::optional<std::string> partTitle;
  int page;  // content-page number
};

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
  void setFont(FontStyle style, double size) {
    style_ = style;
    size_ = size;
    c_.setFont(style, size);
  }
  void useFont(FontStyle style, double size) {
    if (style != style_ || size != size_) setFont(style, size);
  }
  void setGrey(int grey) {
    grey_ = grey;
    c_.setGrey(grey);
  }

  void drawTextBlock(const std::string& text, double size, bool bold = false, bool centred = false,
                     int grey = 0) {
    setFont(styleOf(bold), size);
    setGrey(grey);
    for (const std::string& line : wrapText(printable(text), kTextWidth, styleOf(bold), size)) {
      if (y_ + lineHeight(size) > kBodyLimit) {
        if (onTitlePages_) {
          c_.addPage();
          y_ = kBodyTop;
        } else {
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
    FontStyle style = style_;
    double size = size_;
    int grey = grey_;
    setFont(FontStyle::Regular, 7.5);
    setGrey(140);
    if (s_.header.showStoryTitle)
      c_.text(printable(content_.story.title), kSideMargin, kHeaderY, Align::Left);
    std::string genre = textOf(content_.story.genre);
    if (s_.header.showGenre && !genre.empty())
      c_.text(printable(genre), kRightEdge, kHeaderY, Align::Right);
    setFont(style, size);
    setGrey(grey);
  }

  void drawChapter(const OutlineChapter& entry) {
    int page = startContentPage();
    std::optional<std::string> part = s_.showParts ? entry.partTitle : std::nullopt;
    contents_.push_back({entry.chapter->title, part, page});
    if (part) {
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
      if (auto picture = content_.scenePictures.find(scene->id);
          picture != content_.scenePictures.end())
        drawPicture(picture->second);
      if (scene->content) drawSceneText(readFormattedText(*scene->content));
      y_ += 4;
      drawTextBlock("* * *", 11, false, true);
      y_ += 4;
    }
  }

  // A scene's picture (a portrait in the story bible): at most 40 mm wide and 50 mm tall at its
  // own proportions, at the left margin, on the next page when this one has no room for it.
  void drawPicture(const std::string& dataUrl) {
    std::optional<CoverImage> picture = parseCoverImage(dataUrl);
    if (!picture) return;
    double width = 1, height = 1;
    if (std::optional<images::Dimensions> d = images::dimensions(picture->bytes);
        d && d->width > 0 && d->height > 0) {
      width = d->width;
      height = d->height;
    }
    double scale = std::min(40 / width, 50 / height);
    double w = width * scale, h = height * scale;
    if (y_ + h > kBodyLimit) startContentPage();
    // The text that follows hangs from its baseline, a line below.
    if (c_.image(picture->bytes, kSideMargin, y_, w, h)) y_ += h + 7;
  }

  // A scene's blocks in 11 pt, black, as one text: blocks are separated by one empty line, as
  // the plain reading's paragraphs are, except that the items of one list follow each other.
  void drawSceneText(const std::vector<TextBlock>& blocks) {
    const TextBlock* previous = nullptr;
    for (const TextBlock& b : blocks) {
      if (!printed(b)) continue;
      if (!previous) {
        setFont(FontStyle::Regular, kBodySize);
        setGrey(0);
      } else if (b.outerListId == 0 || b.outerListId != previous->outerListId) {
        nextLine(kBodySize);
        c_.text("", kSideMargin, y_, Align::Left);  // an empty line
        y_ += lineHeight(kBodySize);
      }
      drawBlock(b);
      previous = &b;
    }
    if (!previous) return;
    setGrey(0);
    y_ += 2;
  }

  // Makes room for a line of the size: a new content page when it would pass the body limit.
  void nextLine(double size) {
    if (y_ + lineHeight(size) > kBodyLimit) startContentPage();
  }

  void drawBlock(const TextBlock& b) {
    const bool heading = b.kind == BlockKind::Heading;
    const double size = heading ? kHeadingSizes[std::clamp(b.headingLevel, 1, 3) - 1] : kBodySize;
    const bool rtl = b.rightToLeft();
    double leftIndent = kQuoteIndent * b.quoteDepth + kListIndent * b.listLevel;
    double rightIndent = kQuoteIndent * b.quoteDepth;
    // A right-to-left list keeps its markers and indent on the right.
    if (rtl) std::swap(leftIndent, rightIndent);
    if (kTextWidth - leftIndent - rightIndent < kMinTextWidth) {
      double scale = (kTextWidth - kMinTextWidth) / (leftIndent + rightIndent);
      leftIndent *= scale;
      rightIndent *= scale;
    }
    const double left = kSideMargin + leftIndent;
    const double width = kTextWidth - leftIndent - rightIndent;

    if (b.kind == BlockKind::Rule) {
      nextLine(size);
      double centre = left + width / 2, y = y_ - kStrikeEm * size / kPointsPerMm;
      c_.line(centre - kRuleWidth / 2, y, centre + kRuleWidth / 2, y, 0.5);
      y_ += lineHeight(size);
      return;
    }
    bool markerPending = b.kind == BlockKind::ListItem;
    for (const Piece& piece : piecesOf(b, heading ? FontStyle::Bold : FontStyle::Regular)) {
      measure(piece.text, units_);
      for (LineRange range : wrapStyled(piece.text, units_, width, size)) {
        nextLine(size);
        if (markerPending) {
          useFont(FontStyle::Regular, size);
          if (rtl)
            c_.text(listMarker(b), left + width + kMarkerGap, y_, Align::Left);
          else
            c_.text(listMarker(b), left - kMarkerGap, y_, Align::Right);
          markerPending = false;
        }
        drawLine(piece, range, left, width, b.align, size, rtl);
        y_ += lineHeight(size);
      }
    }
  }

  // One wrapped line at the current baseline, span by span, each at the position the widths
  // before it give.
  void drawLine(const Piece& piece, LineRange range, double left, double width, TextAlign align,
                double size, bool rtl) {
    const StyledText& t = piece.text;
    if (range.begin == range.end) {
      c_.text("", left, y_, Align::Left);  // an empty line
      return;
    }
    auto widthMm = [&](std::size_t begin, std::size_t end) {
      return unitsToMm(units_[end] - units_[begin], size);
    };
    double x = left;
    // A right-to-left paragraph stands at the right unless the writer aligned it otherwise.
    bool toRight = align == TextAlign::Right ||
                   (rtl && (align == TextAlign::None || align == TextAlign::Justify));
    if (align == TextAlign::Center || toRight) {
      double free = width - widthMm(range.begin, range.end);
      x += align == TextAlign::Center ? free / 2 : free;
    }
    if (rtl || needsReordering(t.text, range.begin, range.end))
      return drawReordered(piece, range, x, size, rtl);
    // The line's pieces first, then its underlines and strike-throughs, so that the pieces
    // can be drawn as one text.
    struct Decoration {
      double x1, x2;
      uint8_t marks;
    };
    std::vector<Decoration> decorations;
    bool first = true;
    // From the span that holds the line's first byte: a long paragraph of many spans stays
    // linear.
    auto firstSpan = std::upper_bound(
        t.spans.begin(), t.spans.end(), range.begin,
        [](std::size_t at, const StyledText::Span& span) { return at < span.begin; });
    std::size_t from = static_cast<std::size_t>(firstSpan - t.spans.begin()) - 1;
    for (std::size_t i = from; i < t.spans.size() && t.spans[i].begin < range.end; ++i) {
      std::size_t begin = std::max(t.spans[i].begin, range.begin);
      std::size_t end =
          std::min(i + 1 < t.spans.size() ? t.spans[i + 1].begin : t.text.size(), range.end);
      if (begin >= end) continue;
      useFont(t.spans[i].style, size);
      std::string_view text = std::string_view(t.text).substr(begin, end - begin);
      if (first)
        c_.text(text, x, y_, Align::Left);
      else
        c_.continueText(text, x, y_);
      first = false;
      double w = widthMm(begin, end);
      if (piece.decorations[i]) decorations.push_back({x, x + w, piece.decorations[i]});
      x += w;
    }
    const double em = size / kPointsPerMm;
    for (const Decoration& d : decorations) {
      if (d.marks & kMarkUnderline)
        c_.line(d.x1, y_ + kUnderlineEm * em, d.x2, y_ + kUnderlineEm * em, kDecorationEm * size);
      if (d.marks & kMarkStrike)
        c_.line(d.x1, y_ - kStrikeEm * em, d.x2, y_ - kStrikeEm * em, kDecorationEm * size);
    }
  }

  // A line holding right-to-left text: its runs in the order they stand from left to right,
  // a right-to-left run's spans last to first, each with its characters reversed.
  void drawReordered(const Piece& piece, LineRange range, double x, double size, bool rtl) {
    const StyledText& t = piece.text;
    auto widthMm = [&](std::size_t begin, std::size_t end) {
      return unitsToMm(units_[end] - units_[begin], size);
    };
    struct Segment {
      std::size_t begin, end, span;
      bool rtl;
    };
    std::vector<Segment> segments;
    auto spanEnd = [&](std::size_t i) {
      return i + 1 < t.spans.size() ? t.spans[i + 1].begin : t.text.size();
    };
    for (const VisualRun& run : visualRuns(t.text, range.begin, range.end, rtl)) {
      std::vector<Segment> inRun;
      for (std::size_t i = 0; i < t.spans.size(); ++i) {
        std::size_t begin = std::max(t.spans[i].begin, run.begin);
        std::size_t end = std::min(spanEnd(i), run.end);
        if (begin < end) inRun.push_back({begin, end, i, run.rtl});
      }
      if (run.rtl) std::reverse(inRun.begin(), inRun.end());
      segments.insert(segments.end(), inRun.begin(), inRun.end());
    }
    struct Decoration {
      double x1, x2;
      uint8_t marks;
    };
    std::vector<Decoration> decorations;
    bool first = true;
    for (const Segment& g : segments) {
      useFont(t.spans[g.span].style, size);
      std::string_view text = std::string_view(t.text).substr(g.begin, g.end - g.begin);
      std::string shown = g.rtl ? reversedForPrint(text) : std::string(text);
      if (first)
        c_.text(shown, x, y_, Align::Left);
      else
        c_.continueText(shown, x, y_);
      first = false;
      double w = widthMm(g.begin, g.end);
      if (piece.decorations[g.span]) decorations.push_back({x, x + w, piece.decorations[g.span]});
      x += w;
    }
    const double em = size / kPointsPerMm;
    for (const Decoration& d : decorations) {
      if (d.marks & kMarkUnderline)
        c_.line(d.x1, y_ + kUnderlineEm * em, d.x2, y_ + kUnderlineEm * em, kDecorationEm * size);
      if (d.marks & kMarkStrike)
        c_.line(d.x1, y_ - kStrikeEm * em, d.x2, y_ - kStrikeEm * em, kDecorationEm * size);
    }
  }

  void drawPageNumbers() {
    if (!firstContentPage_) return;
    std::string author = printable(author_);
    bool showAuthor = s_.footer.showAuthorName && !author_.empty();
    for (int p = *firstContentPage_; p <= c_.pageCount(); ++p) {
      c_.setPage(p);
      setFont(FontStyle::Regular, 8);
      setGrey(140);
      if (showAuthor) c_.text(author, kSideMargin, kFooterY, Align::Left);
      if (s_.footer.showPageNumber)
        c_.text(std::to_string(p - *firstContentPage_ + 1), kRightEdge, kFooterY, Align::Right);
    }
  }

  void drawContents(int page) {
    c_.setPage(page);
    setFont(FontStyle::Bold, 16);
    setGrey(0);
    c_.text("Contents", kSideMargin, kContentsTop, Align::Left);
    y_ = kContentsTop + 12;
    setFont(FontStyle::Regular, 11);
    const std::string dot = ".";
    const double dotWidth = textWidthMm(dot, FontStyle::Regular, 11);
    int contentsPage = page;
    for (const ContentsEntry& e : contents_) {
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
      double labelWidth = textWidthMm(label, FontStyle::Regular, 11);
      double numberWidth = textWidthMm(number, FontStyle::Regular, 11);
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
  FontStyle style_ = FontStyle::Regular;
  double size_ = 12;
  int grey_ = 0;
  bool onTitlePages_ = false;
  int contentPages_ = 0;
  std::optional<int> firstContentPage_;
  std::vector<ContentsEntry> contents_;
  std::vector<uint64_t> units_;  // the measure of the piece being drawn
};

}  // namespace

void drawStory(Canvas& canvas, const StoryContent& content, const ExportSettings& settings,
               const std::string& authorName) {
  Layout(canvas, content, settings, authorName).draw();
}

}  // namespace velnor::pdf

namespace velnor {

std::string buildPdf(const StoryContent& content, const ExportSettings& settings,
                     const std::string& authorName) {
  // Drawn once, then played onto the document, which must know its fonts first.
  pdf::RecordedDrawing drawing;
  pdf::drawStory(drawing, content, settings, authorName);
  std::unique_ptr<pdf::Canvas> canvas = pdf::makeHaruCanvas(drawing.used());
  drawing.replay(*canvas);
  return canvas->save();
}

}  // namespace velnor
