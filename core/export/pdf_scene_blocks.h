#pragma once
// Scene blocks (core/text/formatted_text.h) as the PDF prints them: which blocks print, a list
// item's marker, and a block's text cut at its line breaks into lines of styled spans. Pure
// functions; internal to the exports.
#include <cstdint>
#include <string>
#include <vector>

#include "core/export/pdf_text.h"
#include "core/text/formatted_text.h"

namespace velnor::pdf {

// Text or a rule. A block of nothing but white space and line breaks prints nothing, as in the
// plain reading.
bool printed(const TextBlock& b);

// "•", or the item's number in its list's type and a full stop ("3.", "c.", "iii."); a number
// that letters or Roman numerals cannot write (below 1, or from 4000 in Roman) is decimal.
std::string listMarker(const TextBlock& b);

// One line of a block between line breaks, printable, with the underline and strike-through
// marks of each span (parallel to its spans).
struct Piece {
  StyledText text;
  std::vector<uint8_t> decorations;
};

// The block's lines between its line breaks, each run in `base` plus its own bold and italic; a
// line break that ends the block adds no line, as in the editor. At least one piece.
std::vector<Piece> piecesOf(const TextBlock& b, FontStyle base);

}  // namespace velnor::pdf
