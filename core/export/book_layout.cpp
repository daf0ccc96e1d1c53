// The book's typesetting. Everything sits on a baseline grid of the body's leading: text lines,
// headings, scene breaks and the chapter openings' sink are whole lines of it, so facing pages
// line up. Lines are filled greedily and justified; a word that would leave a loose line is
// hyphenated where the language's patterns allow. Pages are then filled line by line, keeping
// at least two lines of a paragraph together at either side of a page break and no hyphen at a
// page's foot.
#include "core/export/book_layout.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "core/export/outline.h"
#include "core/export/pdf_scene_blocks.h"
#include "core/export/pdf_text.h"
#include "core/text/formatted_text.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor::book {

const std::vector<TrimSize>& trimSizes() {
  constexpr double in = 72, mm = 72 / 25.4;
  static const std::vector<TrimSize> sizes = {{"5x8", "5 × 8 in", 5 * in, 8 * in},
                                              {"5.25x8", "5.25 × 8 in", 5.25 * in, 8 * in},
                                              {"5.5x8.5", "5.5 × 8.5 in", 5.5 * in, 8.5 * in},
                                              {"6x9", "6 × 9 in", 6 * in, 9 * in},
                                              {"7x10", "7 × 10 in", 7 * in, 10 * in},
                                              {"a5", "A5", 148 * mm, 210 * mm},
                                              {"b5", "B5", 176 * mm, 250 * mm}};
  return sizes;
}

const TrimSize& trimSizeOf(const std::string& id) {
  for (const TrimSize& t : trimSizes())
    if (id == t.id) return t;
  return trimSizes()[3];
}

double gutterInches(int pages) {
  if (pages <= 150) return 0.375;
  if (pages <= 300) return 0.5;
  if (pages <= 500) return 0.625;
  if (pages <= 700) return 0.75;
  return 0.875;
}

namespace {

constexpr double kInch = 72;
constexpr double kOutside = 0.5 * kInch;  // outside margin; the inside adds the gutter to it
constexpr double kTop = 0.85 * kInch;     // to the top of the text block
constexpr double kBottom = 0.85 * kInch;
constexpr double kHeadBaseline = 0.58 * kInch;  // from the top edge
constexpr double kFolioBaseline = 0.5 * kInch;  // from the bottom edge
constexpr double kLeading = 1.3;                // times the body size
constexpr const char* kOrnament = "*    *    *";

bool isLetter(char32_t cp) {
  return u_isalpha(static_cast<UChar32>(cp)) != 0;
}

// One set line of a block: bytes [begin, end) of one of its pieces.
struct Line {
  int piece;
  std::size_t begin, end;
  bool hyphen = false;
  bool justify = false;
  double natural = 0;  // points, the hyphen included
  int spaces = 0;
  double left = 0;  // from the text block's left edge
  double width = 0;
  TextAlign align = TextAlign::None;
  bool marker = false;  // the list item's marker goes before this line
};

struct SetBlock {
  std::vector<pdf::Piece> pieces;
  std::vector<std::vector<uint32_t>> units;  // by piece: prefix sums in 1/1000 em
  std::vector<Line> lines;
  double size = 0;
  double gridLines = 1;  // grid lines per set line
  int spaceBefore = 0;   // empty grid lines before it
  bool keepWithNext = false;
  bool ornament = false;
  std::string marker;
};

class Typesetter {
 public:
  Typesetter(const StoryContent& content, const ExportOptions& options, const FaceSet& faces,
             const Hyphenator* hyphenator, double gutter)
      : content_(content), o_(options), faces_(faces), hyph_(hyphenator) {
    const TrimSize& trim = trimSizeOf(options.settings.book.trimSize);
    out_.widthPt = trim.widthPt;
    out_.heightPt = trim.heightPt;
    out_.gutter = gutter;
    size_ = std::clamp(options.settings.book.bodySize, 10, 13);
    leading_ = size_ * kLeading;
    inside_ = kOutside + gutter * kInch;
    textWidth_ = out_.widthPt - inside_ - kOutside;
    linesPerPage_ = std::max(
        4, static_cast<int>(std::floor((out_.heightPt - kTop - kBottom - size_) / leading_)) + 1);
  }

  BookLayout run() {
    const Story& story = content_.story;
    const std::vector<OutlineChapter> outline = outlineOf(content_);
    frontMatter();
    int contentsFirst = 0, contentsPages = 0;
    if (o_.settings.book.contentsPage && !outline.empty()) {
      // Its length is known before the chapters are set: one line an entry.
      contentsFirst = static_cast<int>(out_.pages.size()) + 1;
      int onFirst = linesPerPage_ - sinkLines() - 3;
      int rest = std::max(0, static_cast<int>(outline.size()) - onFirst);
      contentsPages = 1 + (rest + linesPerPage_ - 1) / linesPerPage_;
      for (int i = 0; i < contentsPages; ++i) newPage(PageKind::Front);
    }
    std::optional<std::string> lastPart;
    for (const OutlineChapter& chapter : outline) {
      std::optional<std::string> part = o_.settings.showParts ? chapter.partTitle : std::nullopt;
      chapterOpening(chapter.chapter->title, part && part != lastPart ? part : std::nullopt);
      lastPart = part;
      bool first = true;
      for (const Scene* scene : chapter.scenes) {
        if (!scene->content) continue;
        std::vector<TextBlock> blocks = readFormattedText(*scene->content);
        if (std::none_of(blocks.begin(), blocks.end(), pdf::printed)) continue;
        if (!first) sceneBreak();
        first = false;
        flushNext_ = true;
        setBlocks(blocks);
      }
      flushPending();
    }
    if (contentsPages) drawContents(outline, contentsFirst, contentsPages);
    headsAndFolios(story);
    return std::move(out_);
  }

 private:
  // ---- Measuring ----

  const Face& face(Style s) const { return faces_.face(s); }

  uint32_t unitsOf(char32_t cp, Style s) const {
    const Face& f = face(s);
    uint16_t g = f.glyph(cp);
    return f.advance(g ? g : f.glyph(U'?'));
  }

  double widthPt(std::string_view text, Style s, double size) const {
    uint64_t u = 0;
    for (std::size_t i = 0, len = 0; i < text.size(); i += len)
      u += unitsOf(utf8::decodeAt(text, i, len), s);
    return static_cast<double>(u) * size / 1000.0;
  }

  void measure(const pdf::Piece& piece, std::vector<uint32_t>& out) const {
    const std::string& t = piece.text.text;
    const auto& spans = piece.text.spans;
    out.assign(t.size() + 1, 0);
    std::size_t span = 0;
    uint32_t sum = 0;
    for (std::size_t i = 0, len = 0; i < t.size(); i += len) {
      while (span + 1 < spans.size() && spans[span + 1].begin <= i) ++span;
      Style s = spans.empty() ? Style::Regular : static_cast<Style>(spans[span].style);
      char32_t cp = utf8::decodeAt(t, i, len);
      for (std::size_t k = 1; k < len; ++k) out[i + k] = sum;
      sum += unitsOf(cp, s);
      out[i + len] = sum;
    }
  }

  static Style styleAt(const pdf::Piece& piece, std::size_t at) {
    const auto& spans = piece.text.spans;
    auto it =
        std::upper_bound(spans.begin(), spans.end(), at,
                         [](std::size_t a, const pdf::StyledText::Span& s) { return a < s.begin; });
    return it == spans.begin() ? Style::Regular : static_cast<Style>((it - 1)->style);
  }

  // ---- Setting a block into lines ----

  // Fills the lines of one piece; `indent` is the first line's.
  void breakPiece(SetBlock& b, int index, double left, double width, double indent, TextAlign align,
                  bool justify) {
    const pdf::Piece& piece = b.pieces[index];
    const std::vector<uint32_t>& u = b.units[index];
    const std::string& s = piece.text.text;
    const double scale = b.size / 1000.0;
    auto units = [&](std::size_t from, std::size_t to) {
      return static_cast<double>(u[to] - u[from]);
    };
    std::vector<Line> lines;
    std::size_t lineBegin = 0, lineEnd = 0;
    double lineUnits = 0;
    int spaces = 0;
    bool has = false;
    auto limit = [&] { return ((lines.empty() ? width - indent : width) / scale); };
    auto emit = [&](std::size_t end, bool hyphen, double natural) {
      Line l{index, lineBegin, end};
      l.hyphen = hyphen;
      l.natural = natural * scale;
      l.spaces = spaces;
      l.left = left + (lines.empty() ? indent : 0);
      l.width = lines.empty() ? width - indent : width;
      l.align = align;
      l.justify = justify;
      lines.push_back(l);
    };
    std::size_t wordBegin = 0;
    while (true) {
      std::size_t sp = s.find(' ', wordBegin);
      std::size_t wordEnd = sp == std::string::npos ? s.size() : sp;
      double word = units(wordBegin, wordEnd);
      double space = wordBegin > 0 ? units(wordBegin - 1, wordBegin) : 0;
      if (word > width / scale) {
        // A word wider than a line (an address, say) is cut between characters: its pieces
        // fill whole lines and the last one starts the next.
        if (has) emit(lineEnd, false, lineUnits);
        std::size_t from = wordBegin;
        while (true) {
          std::size_t at = from, len = 0;
          while (at < wordEnd) {
            utf8::decodeAt(s, at, len);
            if (at > from && units(from, at + len) > limit()) break;
            at += len;
          }
          if (at >= wordEnd) break;
          lineBegin = from;
          spaces = 0;
          emit(at, false, units(from, at));
          lines.back().justify = false;
          from = at;
        }
        lineBegin = from;
        lineEnd = wordEnd;
        lineUnits = units(from, wordEnd);
        spaces = 0;
        has = true;
      } else if (!has) {
        lineBegin = wordBegin;
        lineEnd = wordEnd;
        lineUnits = word;
        spaces = 0;
        has = true;
      } else if (lineUnits + space + word <= limit()) {
        lineEnd = wordEnd;
        lineUnits += space + word;
        ++spaces;
      } else {
        std::size_t cut = 0;
        double head = 0;
        // A line that would stand loose takes the head of the next word, hyphenated.
        // Never three hyphens in a row down the edge.
        bool ladder = lines.size() >= 2 && lines.back().hyphen && lines[lines.size() - 2].hyphen;
        if (hyph_ && !ladder && limit() - lineUnits > 3 * space)
          cut = hyphenCut(piece, u, wordBegin, wordEnd, limit() - lineUnits - space, head);
        if (cut) {
          ++spaces;
          emit(cut, true, lineUnits + space + head);
          lineBegin = cut;
        } else {
          emit(lineEnd, false, lineUnits);
          lineBegin = wordBegin;
        }
        lineEnd = wordEnd;
        lineUnits = units(lineBegin, wordEnd);
        spaces = 0;
      }
      if (sp == std::string::npos) break;
      wordBegin = sp + 1;
    }
    emit(lineEnd, false, lineUnits);
    lines.back().justify = false;  // a paragraph's last line, or the line before a break
    if (lines.size() == 1 && s.empty()) lines.back().natural = 0;
    b.lines.insert(b.lines.end(), lines.begin(), lines.end());
  }

  // The latest break in the word whose head and hyphen fit in `room` (1/1000 em); 0 for none.
  std::size_t hyphenCut(const pdf::Piece& piece, const std::vector<uint32_t>& u, std::size_t begin,
                        std::size_t end, double room, double& head) const {
    const std::string& s = piece.text.text;
    // The letters of the word, without the punctuation around it.
    std::size_t coreBegin = begin, coreEnd = end;
    for (std::size_t len = 0; coreBegin < end; coreBegin += len)
      if (isLetter(utf8::decodeAt(s, coreBegin, len))) break;
    while (coreEnd > coreBegin) {
      std::size_t at = coreEnd - 1;
      while (at > coreBegin && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
      std::size_t len;
      if (isLetter(utf8::decodeAt(s, at, len))) break;
      coreEnd = at;
    }
    if (coreEnd <= coreBegin) return 0;
    for (std::size_t i = coreBegin, len = 0; i < coreEnd; i += len)
      if (!isLetter(utf8::decodeAt(s, i, len))) return 0;
    std::vector<std::size_t> breaks =
        hyph_->breaks(std::string_view(s).substr(coreBegin, coreEnd - coreBegin));
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
      std::size_t cut = coreBegin + *it;
      double w = static_cast<double>(u[cut] - u[begin]) + unitsOf(U'-', styleAt(piece, cut - 1));
      if (w <= room) {
        head = w;
        return cut;
      }
    }
    return 0;
  }

  SetBlock setText(std::vector<pdf::Piece> pieces, double size, double left, double width,
                   double indent, TextAlign align, bool justify) {
    SetBlock b;
    b.size = size;
    b.pieces = std::move(pieces);
    b.units.resize(b.pieces.size());
    for (std::size_t i = 0; i < b.pieces.size(); ++i) {
      measure(b.pieces[i], b.units[i]);
      breakPiece(b, static_cast<int>(i), left, width, i == 0 ? indent : 0, align, justify);
    }
    return b;
  }

  static std::vector<pdf::Piece> plainPieces(const std::string& text, Style style) {
    std::vector<pdf::Piece> out;
    std::size_t from = 0;
    while (true) {
      std::size_t cut = text.find('\n', from);
      pdf::Piece p;
      p.text.text = pdf::printable(text.substr(from, cut == std::string::npos ? cut : cut - from));
      std::replace(p.text.text.begin(), p.text.text.end(), '\r', ' ');
      p.text.spans.push_back({0, static_cast<pdf::FontStyle>(style)});
      p.decorations.push_back(0);
      out.push_back(std::move(p));
      if (cut == std::string::npos) break;
      from = cut + 1;
    }
    return out;
  }

  // ---- Pages ----

  bool oddPage() const { return out_.pages.size() % 2 == 1; }  // of the current page
  double blockLeft() const { return oddPage() ? inside_ : kOutside; }
  double baseline(double line) const { return kTop + size_ + line * leading_; }
  int sinkLines() const { return linesPerPage_ / 3; }

  void newPage(PageKind kind) {
    out_.pages.emplace_back();
    out_.kinds.push_back(kind);
    line_ = 0;
  }

  void drawLine(const SetBlock& b, const Line& l, double y) {
    Page& page = out_.pages.back();
    const pdf::Piece& piece = b.pieces[l.piece];
    const std::vector<uint32_t>& u = b.units[l.piece];
    double x = blockLeft() + l.left;
    double free = l.width - l.natural;
    if (l.align == TextAlign::Center) x += free / 2;
    if (l.align == TextAlign::Right) x += free;
    const double wordSpace = l.justify && l.spaces > 0 && free > 0 ? free / l.spaces : 0;
    if (l.marker) {
      double w = widthPt(b.marker, Style::Regular, b.size);
      page.texts.push_back({b.marker, Style::Regular, static_cast<float>(b.size),
                            static_cast<float>(x - w - size_ * 0.4), static_cast<float>(y), 0});
    }
    const auto& spans = piece.text.spans;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      std::size_t begin = std::max(spans[i].begin, l.begin);
      std::size_t end =
          std::min(i + 1 < spans.size() ? spans[i + 1].begin : piece.text.text.size(), l.end);
      if (begin >= end) continue;
      std::string text = piece.text.text.substr(begin, end - begin);
      const Style style = static_cast<Style>(spans[i].style);
      int spaces = static_cast<int>(std::count(text.begin(), text.end(), ' '));
      double w = (u[end] - u[begin]) * b.size / 1000.0 + spaces * wordSpace;
      if (l.hyphen && end == l.end) {
        text += '-';
        w += unitsOf(U'-', style) * b.size / 1000.0;
      }
      page.texts.push_back({std::move(text), style, static_cast<float>(b.size),
                            static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(wordSpace)});
      if (uint8_t marks = piece.decorations[i]) {
        const double em = b.size;
        if (marks & kMarkUnderline)
          page.rules.push_back({static_cast<float>(x), static_cast<float>(y + 0.12 * em),
                                static_cast<float>(x + w), static_cast<float>(y + 0.12 * em),
                                static_cast<float>(0.05 * em)});
        if (marks & kMarkStrike)
          page.rules.push_back({static_cast<float>(x), static_cast<float>(y - 0.28 * em),
                                static_cast<float>(x + w), static_cast<float>(y - 0.28 * em),
                                static_cast<float>(0.05 * em)});
      }
      x += w;
    }
  }

  // Lines [from, to) of the block at the current position.
  void place(const SetBlock& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      drawLine(b, b.lines[i], baseline(line_ + b.gridLines - 1));
      line_ += b.gridLines;
    }
  }

  int room() const { return linesPerPage_ - static_cast<int>(std::ceil(line_ - 1e-9)); }

  void continuePage() { newPage(PageKind::Text); }

  // A block onto the pages: whole when it fits; otherwise split with two lines or more on
  // either side and no hyphen before the break, else moved whole to the next page (that page
  // ends short). A heading or scene break keeps the next block's first lines with it.
  void flow(const SetBlock& b, int keepAfter) {
    const std::size_t n = b.lines.size();
    const int grid = static_cast<int>(std::ceil(b.gridLines));
    if (line_ > 0) {
      int before = b.spaceBefore;
      if (room() < before + grid * static_cast<int>(std::min<std::size_t>(n, 2)) + keepAfter ||
          (b.keepWithNext && room() < before + grid * static_cast<int>(n) + keepAfter)) {
        continuePage();
      } else {
        line_ += before;
      }
    }
    std::size_t done = 0;
    while (done < n) {
      std::size_t left = n - done;
      std::size_t fits = static_cast<std::size_t>(std::max(0, room() / grid));
      if (left <= fits) {
        place(b, done, n);
        return;
      }
      std::size_t k = 0;
      if (left >= 4) {
        k = std::min(fits, left - 2);
        while (k >= 2 && b.lines[done + k - 1].hyphen) --k;
        if (k < 2) k = 0;
      }
      if (k == 0 && line_ == 0) {
        // A page too short for the rule: it takes what it holds.
        k = std::max<std::size_t>(1, fits);
        while (k > 1 && b.lines[done + k - 1].hyphen) --k;
      }
      place(b, done, done + k);
      done += k;
      continuePage();
    }
  }

  // ---- The story ----

  void frontMatter() {
    const Story& story = content_.story;
    // Half title, its blank back, the title page and the copyright page.
    newPage(PageKind::Front);
    centred(story.title, Style::Regular, size_ * 1.4, sinkLines());
    newPage(PageKind::Blank);
    newPage(PageKind::Front);
    double next = centred(story.title, Style::Bold, size_ * 2.2, linesPerPage_ / 5);
    if (!o_.authorName.empty()) centred(o_.authorName, Style::Regular, size_ * 1.3, next + 3);
    newPage(PageKind::Front);
    copyright();
  }

  // Lines of text centred from grid line `at`; returns the grid line after them.
  double centred(const std::string& text, Style style, double size, double at) {
    SetBlock b =
        setText(plainPieces(text, style), size, 0, textWidth_, 0, TextAlign::Center, false);
    double step = std::ceil(size * kLeading / leading_ - 1e-9);
    for (const Line& l : b.lines) {
      drawLine(b, l, baseline(at + step - 1));
      at += step;
    }
    return at;
  }

  void copyright() {
    std::string text = o_.copyrightText;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      std::time_t t = std::chrono::system_clock::to_time_t(o_.stamp);
      std::tm tm{};
      gmtime_r(&t, &tm);
      text = "Copyright \u00A9 " + std::to_string(1900 + tm.tm_year) +
             (o_.authorName.empty() ? "" : " " + o_.authorName) + "\nAll rights reserved.";
    }
    const double size = size_ * 0.85;
    SetBlock b =
        setText(plainPieces(text, Style::Regular), size, 0, textWidth_, 0, TextAlign::Left, false);
    const double step = size * kLeading;
    // Set at the foot of the page, as copyright pages are.
    double y = baseline(linesPerPage_ - 1) - step * (static_cast<double>(b.lines.size()) - 1);
    for (const Line& l : b.lines) {
      drawLine(b, l, y);
      y += step;
    }
  }

  void chapterOpening(const std::string& title, const std::optional<std::string>& part) {
    if (o_.settings.book.chaptersOnRight && out_.pages.size() % 2 == 1) newPage(PageKind::Blank);
    newPage(PageKind::Opening);
    out_.openingPages.push_back(static_cast<int>(out_.pages.size()));
    double at = sinkLines();
    if (part) {
      smallCaps(*part, size_, baseline(at), TextAlign::Center);
      at += 2;
    }
    at = centred(title, Style::Regular, size_ * 1.6, at);
    line_ = at + 2;
    flushNext_ = true;
  }

  void sceneBreak() {
    flushPending();
    SetBlock b = setText(plainPieces(kOrnament, Style::Regular), size_, 0, textWidth_, 0,
                         TextAlign::Center, false);
    b.spaceBefore = 1;
    b.keepWithNext = true;
    b.ornament = true;
    pending_ = std::move(b);
  }

  // A heading or scene break waits for the block after it, which it stays with.
  void flushPending() {
    if (!pending_) return;
    SetBlock b = std::move(*pending_);
    pending_.reset();
    flow(b, 0);
    if (b.ornament) line_ += 1;
  }

  void setBlocks(const std::vector<TextBlock>& blocks) {
    const double em = size_;
    for (const TextBlock& tb : blocks) {
      if (!pdf::printed(tb)) continue;
      if (tb.kind == BlockKind::Rule) {
        sceneBreak();
        flushNext_ = true;
        continue;
      }
      const bool heading = tb.kind == BlockKind::Heading;
      double leftIndent = 2 * em * tb.quoteDepth + 1.5 * em * tb.listLevel;
      double rightIndent = 2 * em * tb.quoteDepth;
      double width = std::max(textWidth_ / 3, textWidth_ - leftIndent - rightIndent);
      bool plainParagraph = tb.kind == BlockKind::Paragraph && tb.listLevel == 0 &&
                            (tb.align == TextAlign::None || tb.align == TextAlign::Justify ||
                             tb.align == TextAlign::Left);
      double indent = plainParagraph && !flushNext_ && tb.quoteDepth == 0 ? em : 0;
      bool justify = !heading && (tb.align == TextAlign::None || tb.align == TextAlign::Justify);
      SetBlock b =
          setText(pdf::piecesOf(tb, heading ? pdf::FontStyle::Bold : pdf::FontStyle::Regular),
                  size_, leftIndent, width, indent, tb.align, justify);
      if (tb.kind == BlockKind::ListItem) {
        b.marker = pdf::listMarker(tb);
        b.lines.front().marker = true;
      }
      if (heading) {
        b.spaceBefore = 1;
        b.keepWithNext = true;
        flushPending();
        pending_ = std::move(b);
        flushNext_ = true;
        continue;
      }
      int keep = 0;
      if (pending_) {
        // Lines of fewer than four are never split, so all of them stay with it.
        keep = static_cast<int>(b.lines.size() < 4 ? b.lines.size() : 2);
        SetBlock head = std::move(*pending_);
        pending_.reset();
        flow(head, keep);
        if (head.ornament) line_ += 1;
      }
      flow(b, 0);
      flushNext_ = false;
    }
  }

  // Capitals at the size, small letters as capitals a size smaller.
  void smallCaps(const std::string& text, double size, double y, TextAlign align) {
    std::string t = pdf::printable(text);
    std::replace(t.begin(), t.end(), '\n', ' ');
    std::replace(t.begin(), t.end(), '\r', ' ');
    struct Run {
      std::string text;
      double size;
    };
    std::vector<Run> runs;
    double total = 0;
    for (std::size_t i = 0, len = 0; i < t.size(); i += len) {
      utf8::decodeAt(t, i, len);
      std::string ch = t.substr(i, len);
      std::string upper = toUpperFull(ch);
      double s = upper != ch ? size * 0.78 : size;
      if (runs.empty() || runs.back().size != s) runs.push_back({"", s});
      runs.back().text += upper;
    }
    for (const Run& r : runs) total += widthPt(r.text, Style::Regular, r.size);
    double x = blockLeft() + (align == TextAlign::Center ? (textWidth_ - total) / 2 : 0);
    for (const Run& r : runs) {
      out_.pages.back().texts.push_back({r.text, Style::Regular, static_cast<float>(r.size),
                                         static_cast<float>(x), static_cast<float>(y), 0});
      x += widthPt(r.text, Style::Regular, r.size);
    }
  }

  void drawContents(const std::vector<OutlineChapter>& outline, int first, int pages) {
    std::vector<Page> opened;
    std::size_t entry = 0;
    const double size = size_;
    for (int p = 0; p < pages; ++p) {
      // Drawn onto the reserved pages: the page's parity decides the block's place.
      std::vector<Page> later(out_.pages.begin() + first + p, out_.pages.end());
      std::vector<PageKind> laterKinds(out_.kinds.begin() + first + p, out_.kinds.end());
      out_.pages.resize(first + p);
      out_.kinds.resize(first + p);
      double at = 0;
      if (p == 0) {
        at = centred("Contents", Style::Regular, size_ * 1.6, sinkLines());
        at += 1;
      }
      for (; entry < outline.size() && at < linesPerPage_; ++entry, at += 1) {
        std::string number = std::to_string(out_.openingPages[entry]);
        double numberWidth = widthPt(number, Style::Regular, size);
        std::string title = pdf::printable(outline[entry].chapter->title);
        std::replace(title.begin(), title.end(), '\n', ' ');
        double room = textWidth_ - numberWidth - size * 2;
        if (widthPt(title, Style::Regular, size) > room) {
          // Cut to the room left, at a character, with an ellipsis.
          std::string cut;
          for (std::size_t i = 0, len = 0; i < title.size(); i += len) {
            utf8::decodeAt(title, i, len);
            if (widthPt(cut + title.substr(i, len) + "\u2026", Style::Regular, size) > room) break;
            cut += title.substr(i, len);
          }
          title = cut + "\u2026";
        }
        Page& page = out_.pages.back();
        float y = static_cast<float>(baseline(at));
        page.texts.push_back({title, Style::Regular, static_cast<float>(size),
                              static_cast<float>(blockLeft()), y, 0});
        page.texts.push_back({number, Style::Regular, static_cast<float>(size),
                              static_cast<float>(blockLeft() + textWidth_ - numberWidth), y, 0});
      }
      out_.pages.insert(out_.pages.end(), later.begin(), later.end());
      out_.kinds.insert(out_.kinds.end(), laterKinds.begin(), laterKinds.end());
    }
  }

  // The author on left-hand pages, the title on right-hand ones; the number at the outside
  // corner of the foot. Openings carry the number only; blank and front pages neither.
  void headsAndFolios(const Story& story) {
    std::vector<Page> pages = std::move(out_.pages);
    out_.pages.clear();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      out_.pages.push_back(std::move(pages[i]));
      PageKind kind = out_.kinds[i];
      if (kind == PageKind::Blank || kind == PageKind::Front) continue;
      const bool odd = oddPage();
      if (kind == PageKind::Text) {
        const std::string& head = odd || o_.authorName.empty() ? story.title : o_.authorName;
        smallCaps(head, size_ * 0.9, kHeadBaseline, TextAlign::Center);
      }
      std::string number = std::to_string(i + 1);
      double w = widthPt(number, Style::Regular, size_ * 0.9);
      double x = odd ? blockLeft() + textWidth_ - w : blockLeft();
      out_.pages.back().texts.push_back({number, Style::Regular, static_cast<float>(size_ * 0.9),
                                         static_cast<float>(x),
                                         static_cast<float>(out_.heightPt - kFolioBaseline), 0});
    }
  }

  const StoryContent& content_;
  const ExportOptions& o_;
  const FaceSet& faces_;
  const Hyphenator* hyph_;
  BookLayout out_;
  double size_ = 11, leading_ = 14.3, inside_ = 0, textWidth_ = 0;
  int linesPerPage_ = 30;
  double line_ = 0;  // grid lines used on the current page
  bool flushNext_ = true;
  std::optional<SetBlock> pending_;
};

}  // namespace

BookLayout layOutWithGutter(const StoryContent& content, const ExportOptions& options,
                            const FaceSet& faces, const Hyphenator* hyphenator, double gutter) {
  return Typesetter(content, options, faces, hyphenator, gutter).run();
}

double settleGutter(const std::function<int(double gutter)>& pagesWith) {
  double gutter = gutterInches(0);
  // A wider gutter makes more pages, which may ask for a wider gutter still; steps only widen,
  // so this ends.
  for (int round = 0; round < 5; ++round) {
    double wanted = gutterInches(pagesWith(gutter));
    if (wanted <= gutter) break;
    gutter = wanted;
  }
  return gutter;
}

BookLayout layOutBook(const StoryContent& content, const ExportOptions& options,
                      const FaceSet& faces, const Hyphenator* hyphenator) {
  std::optional<BookLayout> last;
  double gutter = settleGutter([&](double g) {
    last = layOutWithGutter(content, options, faces, hyphenator, g);
    return static_cast<int>(last->pages.size());
  });
  // The last layout made is the one with the settled gutter, unless the loop ran out of rounds.
  if (last->gutter != gutter) last = layOutWithGutter(content, options, faces, hyphenator, gutter);
  return std::move(*last);
}

}  // namespace velnor::book
