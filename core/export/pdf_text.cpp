/*
 * Cleans, measures and wraps UTF-8 text for the PDF. Widths are whole thousandths of an em, taken
 * from the built-in tables where WinAnsi has the character and otherwise from the shipped fonts,
 * if present. A running sum over the bytes makes the width of a stretch one subtraction, and the
 * greedy wrapper works on that sum alone. Styled text must go through measure() before
 * wrapStyled(), with the text and spans unchanged in between; wrapText() does both steps itself.
 */
#include "core/export/pdf_text.h"

#include <cstdint>

#include "core/export/pdf_fonts.h"
#include "core/text/utf8.h"

namespace velnor::pdf {
namespace {

// Advance widths in 1/1000 em of the standard Helvetica metrics, WinAnsi codes 32 to 255.
constexpr uint16_t kHelvetica[224] = {
    278,  278, 355, 556, 556,  889, 667, 191, 333, 333, 389, 584,  278, 333,  278,  278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584,  584, 556,  1015, 667,  667, 722,
    722,  667, 611, 778, 722,  278, 500, 667, 556, 833, 722, 778,  667, 778,  722,  667,  611, 722,
    667,  944, 667, 667, 611,  278, 278, 278, 469, 556, 333, 556,  556, 500,  556,  556,  278, 556,
    556,  222, 222, 500, 222,  833, 556, 556, 556, 556, 333, 500,  278, 556,  500,  722,  500, 500,
    500,  334, 260, 334, 584,  278, 556, 278, 222, 556, 333, 1000, 556, 556,  333,  1000, 667, 333,
    1000, 278, 611, 278, 278,  222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500,  333,  944, 278,
    500,  667, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556,  584,  278,  737, 333,
    400,  584, 333, 333, 333,  556, 537, 278, 333, 333, 365, 556,  834, 834,  834,  611,  667, 667,
    667,  667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722,  722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556,  556,  556, 556,
    889,  500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556,  556,  556,  556, 584,
    611,  556, 556, 556, 556,  500, 556, 500,
};
constexpr uint16_t kHelveticaBold[224] = {
    278,  333, 474, 556, 556,  889, 722, 238, 333, 333, 389, 584,  278, 333,  278, 278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 333, 333, 584, 584,  584, 611,  975, 722,  722, 722,
    722,  667, 611, 778, 722,  278, 556, 722, 611, 833, 722, 778,  667, 778,  722, 667,  611, 722,
    667,  944, 667, 667, 611,  333, 278, 333, 584, 556, 333, 556,  611, 556,  611, 556,  333, 611,
    611,  278, 278, 556, 278,  889, 611, 611, 611, 611, 389, 556,  333, 611,  556, 778,  556, 556,
    500,  389, 280, 389, 584,  278, 556, 278, 278, 556, 500, 1000, 556, 556,  333, 1000, 667, 333,
    1000, 278, 611, 278, 278,  278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333,  944, 278,
    500,  667, 278, 333, 556,  556, 556, 556, 280, 556, 333, 737,  370, 556,  584, 278,  737, 333,
    400,  584, 333, 333, 333,  611, 556, 278, 333, 333, 365, 556,  834, 834,  834, 611,  722, 722,
    722,  722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722, 722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556, 556,  556, 556,
    889,  556, 556, 556, 556,  556, 278, 278, 278, 278, 611, 611,  611, 611,  611, 611,  611, 584,
    611,  611, 611, 611, 611,  556, 611, 556,
};

// Code points of WinAnsi bytes 0x80 to 0x9F (0 where the byte is unassigned).
constexpr char32_t kHighCodes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns "?" both for a question mark and for a character WinAnsi lacks, so callers that need to
// tell them apart must also compare cp with "?".
char winAnsiByte(char32_t cp) {
  if (cp == '\t') return ' ';
  if (cp == '\n' || cp == '\r') return static_cast<char>(cp);  // kept for line wrapping
  if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // Slot i stands for byte 0x80 + i, so U+20AC in slot 0 becomes 0x80. Unassigned slots hold 0 and
  // are skipped, or code point 0 would match one of them.
  for (int i = 0; i < 32; ++i)
    if (kHighCodes[i] != 0 && kHighCodes[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// Control characters and broken bytes print as "?" in either font set.
bool unprintable(char32_t cp) {
  return cp == utf8::kInvalid || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') ||
         (cp >= 0x7F && cp < 0xA0);
}

uint16_t unitsOf(char32_t cp, FontStyle style) {
  const uint16_t* widths = isBold(style) ? kHelveticaBold : kHelvetica;
  if (cp >= 0x20 && cp < 0x7F) return widths[cp - 32];
  // Control characters have no entry in the tables, and subtracting 32 from them would index
  // before the start.
  if (cp < 0x20) return 0;
  char b = winAnsiByte(cp);
  // The cast keeps bytes from 0x80 up from turning into negative indexes where char is signed.
  // U+2022 is byte 149, so entry 117 gives 350 in the regular table.
  if (b != '?' || cp == '?') return widths[static_cast<unsigned char>(b) - 32];
  if (const ShippedFonts* fonts = ShippedFonts::get()) return fonts->glyph(cp, style).units;
  // Without shipped fonts the character is measured as the "?" that toWinAnsi() puts in its place.
  return widths['?' - 32];
}

// A character's advance is counted at its last byte, so the width of any run of whole
// characters is the difference of two entries.
void prefixUnits(std::string_view text, const std::vector<StyledText::Span>& spans,
                 std::vector<uint64_t>& out) {
  // One entry more than there are bytes: entry i is the width of everything before byte i, and the
  // last one is the total.
  out.assign(text.size() + 1, 0);
  std::size_t span = 0;
  uint64_t sum = 0;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    while (span + 1 < spans.size() && spans[span + 1].begin <= i) ++span;
    // The loop above has moved to the last span starting at or before this byte, so a new style
    // applies from its first byte. Spans must be in ascending order of begin; with no spans the
    // text is regular.
    FontStyle style = spans.empty() ? FontStyle::Regular : spans[span].style;
    auto byte = static_cast<unsigned char>(text[i]);
    char32_t cp = byte < 0x80 ? (len = 1, byte) : utf8::decodeAt(text, i, len);
    // Bytes inside a character repeat the sum before it. Regular "aé" is three bytes and gives 0,
    // 556, 556, 1112.
    for (std::size_t k = 1; k < len; ++k) out[i + k] = sum;
    sum += unitsOf(cp, style);
    out[i + len] = sum;
  }
}

// Greedy filling over measured text (see wrapText); widths are summed in 1/1000 em, exactly,
// and compared with the line width in those units. Words are cut only between whole characters.
std::vector<LineRange> wrapMeasured(std::string_view s, const std::vector<uint64_t>& prefix,
                                    double limit) {
  // Both ends must lie on character boundaries, or a character's width falls on the wrong side of
  // the cut.
  auto units = [&](std::size_t b, std::size_t e) { return prefix[e] - prefix[b]; };
  auto charEnd = [&](std::size_t at) {
    std::size_t len;
    utf8::decodeAt(s, at, len);
    return at + len;
  };
  std::vector<LineRange> lines;
  // The open line is the byte range from lineBegin to lineEnd, lineUnits wide. It is added to
  // lines only once the next word does not fit or the text ends.
  std::size_t lineBegin = 0, lineEnd = 0;
  uint64_t lineUnits = 0;
  bool lineHasWord = false;
  std::size_t wordBegin = 0;
  while (true) {
    // A word runs to the next space or the end of the text. Two spaces in a row enclose an empty
    // word of width 0, so repeated spaces within a line are kept.
    std::size_t sp = s.find(' ', wordBegin);
    std::size_t wordEnd = sp == std::string_view::npos ? s.size() : sp;
    uint64_t wordUnits = units(wordBegin, wordEnd);
    // The space before this word, measured in its own style. It counts only if the word joins the
    // open line.
    uint64_t space = wordBegin > 0 ? units(wordBegin - 1, wordBegin) : 0;
    if (wordUnits > limit) {
      // A word wider than a line: its head fills what is left of the current line (or a whole
      // line), whole lines follow, and the tail starts the next line.
      uint64_t used = lineHasWord ? lineUnits + space : 0;
      // With a limit of 2000, regular "aa aaaaaaa" starts with 1112 + 278 = 1390 used. One more
      // "a" makes 1946 and a second would pass the limit, so the first line is "aa a". Of the six
      // left, three (1668) make a full line and the last three become the open line.
      std::size_t taken = wordBegin;
      while (taken < wordEnd) {
        std::size_t next = charEnd(taken);
        if (used + units(taken, next) > limit) break;
        used += units(taken, next);
        taken = next;
      }
      if (taken == wordBegin && !lineHasWord) taken = charEnd(wordBegin);  // always progress
      // Not even one character fitted after the words already there, so the open line is closed as
      // it is and the long word starts on a fresh line.
      if (taken == wordBegin)
        lines.push_back({lineBegin, lineEnd});
      else
        lines.push_back({lineHasWord ? lineBegin : wordBegin, taken});
      std::size_t rest = taken;
      while (units(rest, wordEnd) > limit) {
        std::size_t n = rest;
        while (n < wordEnd) {
          std::size_t next = charEnd(n);
          if (units(rest, next) > limit) break;
          n = next;
        }
        // A character wider than the whole line still gets a line of its own; otherwise rest would
        // never advance and the loop would not end.
        if (n == rest) n = charEnd(rest);
        lines.push_back({rest, n});
        rest = n;
      }
      // The tail stays open, so the words after it can join the same line.
      lineBegin = rest;
      lineEnd = wordEnd;
      lineUnits = units(rest, wordEnd);
      lineHasWord = true;
    } else if (!lineHasWord) {
      lineBegin = wordBegin;
      lineEnd = wordEnd;
      lineUnits = wordUnits;
      lineHasWord = true;
    } else if (lineUnits + space + wordUnits <= limit) {
      // Moving the end alone is enough, because the range then takes in the space between the
      // words too.
      lineEnd = wordEnd;
      lineUnits += space + wordUnits;
    } else {
      // The space at the break belongs to neither line, so it is not drawn and adds no width.
      lines.push_back({lineBegin, lineEnd});
      lineBegin = wordBegin;
      lineEnd = wordEnd;
      lineUnits = wordUnits;
    }
    if (sp == std::string_view::npos) break;
    wordBegin = sp + 1;
  }
  // The open line is still pending here. Empty text also arrives with the range 0 to 0, so the
  // result has at least one line.
  lines.push_back({lineBegin, lineEnd});
  return lines;
}

// Converts millimetres to points, then to thousandths of an em at this size: 100 mm is about
// 283.46 points, or about 28346 units at 10 pt. The size must not be zero.
double limitUnits(double widthMm, double sizePt) {
  return widthMm * kPointsPerMm * 1000.0 / sizePt;
}

}  // namespace

// Writes one byte for each character, so byte offsets into the UTF-8 text do not carry over to the
// result. Line feeds and carriage returns pass through.
std::string toWinAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {  // the same byte in WinAnsi
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    out += cp == utf8::kInvalid ? '?' : winAnsiByte(cp);
    i += len;
  }
  return out;
}

// The result is still UTF-8, but replacing a character can change its length, so spans and
// measurements must be made from the result and not from the input. Line feeds and carriage
// returns are kept for the callers to handle.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {  // most text: plain ASCII
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    if (cp == '\t')
      out += ' ';
    else if (unprintable(cp))
      out += '?';
    else
      out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

uint16_t charUnits(char32_t cp, FontStyle style) {
  return unitsOf(cp, style);
}

bool fitsStandardFonts(char32_t cp) {
  // The first test is needed because winAnsiByte() also answers "?" for a character it lacks.
  return cp == '?' || winAnsiByte(cp) != '?';
}

// Sums whole units and converts once at the end, so rounding does not build up over a long text.
// Regular "aa" at 10 pt is 1112 units, 11.12 points or about 3.92 mm.
double textWidthMm(std::string_view text, FontStyle style, double sizePt) {
  uint64_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    units += unitsOf(utf8::decodeAt(text, i, len), style);
    i += len;
  }
  return static_cast<double>(units) / 1000.0 * sizePt / kPointsPerMm;
}

std::vector<std::string> wrapText(std::string_view text, double widthMm, FontStyle style,
                                  double sizePt) {
  const double limit = limitUnits(widthMm, sizePt);
  const std::vector<StyledText::Span> spans{{0, style}};
  std::vector<uint64_t> prefix;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    // With no line feed left, npos as the length takes the rest of the text. A carriage return
    // before the line feed is then dropped, so both kinds of line ending give the same lines.
    std::string_view piece = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    prefixUnits(piece, spans, prefix);
    // Each piece gives at least one line, so "a\n\nb" keeps its blank line and a final line feed
    // adds an empty one.
    for (LineRange r : wrapMeasured(piece, prefix, limit))
      lines.emplace_back(piece.substr(r.begin, r.end - r.begin));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

// The sums do not depend on font size or line width, so one measurement serves for wrapping the
// same text at several widths or sizes.
void measure(const StyledText& text, std::vector<uint64_t>& units) {
  prefixUnits(text.text, text.spans, units);
}

std::vector<LineRange> wrapStyled(const StyledText& text, const std::vector<uint64_t>& units,
                                  double widthMm, double sizePt) {
  // Breaks only at spaces or inside words that are too wide. A line feed is not a break here, so
  // the text should already be cut into lines, as piecesOf() does.
  return wrapMeasured(text.text, units, limitUnits(widthMm, sizePt));
}

}  // namespace velnor::pdf
