#pragma once
// Text for the PDF: the layout works on UTF-8 made printable, measured with the standard
// Helvetica widths for every character their WinAnsi encoding holds and with the shipped
// fonts' widths for the others (pdf_fonts.h), so Latin text lays out the same in either font
// set. Internal to the exports.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
uint16_t charUnits(char32_t cp, bool bold);

// Width in millimetres of printable UTF-8 `text` in the style (bold or normal) at `sizePt`.
double textWidthMm(std::string_view text, bool bold, double sizePt);

// Lines of printable UTF-8 `text` no wider than `widthMm`: cut at every line feed (a carriage
// return before it dropped), then filled greedily word by word (words are separated by single
// spaces); a word wider than a line is cut between characters, its first piece filling the
// current line. An empty piece gives an empty line.
std::vector<std::string> wrapText(std::string_view text, double widthMm, bool bold, double sizePt);

constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace velnor::pdf
