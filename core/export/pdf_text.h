#pragma once
// Text for the PDF: the layout works on UTF-8 made printable, measured with the standard
// Helvetica widths for every character their WinAnsi encoding holds (the oblique faces have the
// upright faces' widths) and with the shipped fonts' widths for the others (pdf_fonts.h), so
// Latin text lays out the same in either font set. Internal to the exports.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/pdf_canvas.h"

namespace velnor::pdf {

// UTF-8 to WinAnsi bytes. A character the encoding lacks becomes "?"; a tab becomes a space;
// line feeds and carriage returns stay for the wrapping.
std::string toWinAnsi(std::string_view utf8);

// UTF-8 as the layout draws it: a tab becomes a space, control characters and malformed bytes
// become "?"; line feeds and carriage returns stay for the wrapping.
std::string printable(std::string_view utf8);

// Whether the standard fonts' WinAnsi encoding holds the character.
bool fitsStandardFonts(char32_t cp);

// Advance of one printable character in 1/1000 em in the style.
uint16_t charUnits(char32_t cp, FontStyle style);

// Width in millimetres of printable UTF-8 `text` in the style at `sizePt`.
double textWidthMm(std::string_view text, FontStyle style, double sizePt);

// Lines of printable UTF-8 `text` no wider than `widthMm`: cut at every line feed (a carriage
// return before it dropped), then filled greedily word by word (words are separated by single
// spaces); a word wider than a line is cut between characters, its first piece filling the
// current line. An empty piece gives an empty line.
std::vector<std::string> wrapText(std::string_view text, double widthMm, FontStyle style,
                                  double sizePt);

// One line of printable UTF-8 (no line feed) whose characters change style along the way: each
// span starts at a byte offset (the first at 0, offsets rising) and runs to the next one.
struct StyledText {
  struct Span {
    std::size_t begin;
    FontStyle style;
  };
  std::string text;
  std::vector<Span> spans;
};

// A wrapped line: bytes [begin, end) of the text, the separating space at a break left out.
struct LineRange {
  std::size_t begin, end;
};

// The advances of `text` in 1/1000 em, each character in its span's style, summed over every
// byte prefix: entry i holds bytes [0, i), so whole characters [b, e) measure entry e less
// entry b. Fills `units` (text size + 1 entries), reusing its storage.
void measure(const StyledText& text, std::vector<uint64_t>& units);

// The lines of `text` by the rule of wrapText, each character measured in its own span's style
// (`units` from measure), so a word may be made of several spans. Always at least one line.
std::vector<LineRange> wrapStyled(const StyledText& text, const std::vector<uint64_t>& units,
                                  double widthMm, double sizePt);

constexpr double kPointsPerMm = 72.0 / 25.4;

// Millimetres of `units` (1/1000 em) at `sizePt`.
constexpr double unitsToMm(uint64_t units, double sizePt) {
  return static_cast<double>(units) / 1000.0 * sizePt / kPointsPerMm;
}

}  // namespace velnor::pdf
