/*
 * Prepares a block for printing: decides whether it shows anything, writes its list marker and
 * converts its runs to lines of styled spans. Nothing is kept between calls. Text passes through
 * printable() before span offsets are taken, so the offsets match the bytes that will be measured
 * and drawn.
 */
#include "core/export/pdf_scene_blocks.h"

#include <algorithm>

namespace velnor::pdf {

bool printed(const TextBlock& b) {
  if (b.kind == BlockKind::Rule) return true;
  for (const TextRun& r : b.runs)
    for (std::size_t i = 0; i < r.text.size(); ++i) {
      char c = r.text[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
      // A no-break space is the two bytes C2 A0 in UTF-8, so both are checked and skipped
      // together.
      if (c == '\xC2' && i + 1 < r.text.size() && r.text[i + 1] == '\xA0') {
        ++i;
        continue;
      }
      return true;
    }
  return false;
}

namespace {

// Counts without a zero digit, hence the n - 1. For 28, 27 % 26 = 1 gives "b" and 27 / 26 = 1
// leaves "a", making "ab"; 26 is "z" and 27 is "aa".
std::string letters(int n, char first) {
  std::string out;
  for (; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>(first + (n - 1) % 26));
  return out;
}

// Takes the largest value that still fits, so the table must stay in descending order with its
// subtractive pairs: 14 gives "x", then "iv".
std::string roman(int n, bool upper) {
  static constexpr struct {
    int value;
    const char* digits;
  } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                 {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                 {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string out;
  for (const auto& d : kDigits)
    for (; n >= d.value; n -= d.value) out += d.digits;
  if (upper)
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string listMarker(const TextBlock& b) {
  if (b.listKind == ListKind::Bullet) return "\u2022";
  int n = b.itemNumber;
  char type = b.listType;
  if ((type == 'a' || type == 'A') && n >= 1) return letters(n, type) + ".";
  if ((type == 'i' || type == 'I') && n >= 1 && n < 4000) return roman(n, type == 'I') + ".";
  return std::to_string(n) + ".";
}

std::vector<Piece> piecesOf(const TextBlock& b, FontStyle base) {
  // Starts with one empty piece so that pieces.back() is valid from the first run.
  std::vector<Piece> pieces(1);
  for (const TextRun& r : b.runs) {
    if (r.lineBreak) {
      pieces.emplace_back();
      continue;
    }
    std::string t = printable(r.text);
    if (t.empty()) continue;
    // Only a lineBreak run starts a new piece; newlines that printable() leaves inside a run
    // become spaces.
    std::replace_if(
        t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // The cast relies on the bold and italic mark bits having the same values as the FontStyle
    // bits.
    auto style =
        static_cast<FontStyle>(static_cast<uint8_t>(base) | (r.marks & (kMarkBold | kMarkItalic)));
    auto decoration = static_cast<uint8_t>(r.marks & (kMarkUnderline | kMarkStrike));
    Piece& p = pieces.back();
    std::vector<StyledText::Span>& spans = p.text.spans;
    // Neighbouring runs that look the same share a span. Regular "ab" followed by bold "cd" gives
    // spans starting at bytes 0 and 2, and decorations grows with them to stay parallel.
    if (spans.empty() || spans.back().style != style || p.decorations.back() != decoration) {
      spans.push_back({p.text.text.size(), style});
      p.decorations.push_back(decoration);
    }
    p.text.text += t;
  }
  // A line break that ends a block shows nothing, as in the editor.
  if (pieces.size() > 1 && pieces.back().text.text.empty()) pieces.pop_back();
  return pieces;
}

}  // namespace velnor::pdf
