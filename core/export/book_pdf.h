#pragma once
// The book's pages as drawing, and that drawing written out as a PDF file: every page the trim
// size, every face embedded as a CID font reduced to the glyphs drawn, with a ToUnicode map so
// the text copies out as it was written. Pure functions; internal to the exports.
#include <string>
#include <vector>

#include "core/export/book_fonts.h"

namespace velnor::book {

// Positions in points from the page's top-left corner; a text's y is its baseline.
struct TextOp {
  std::string utf8;  // printable, one line's piece in one face and size
  Style style;
  float size;
  float x, y;
  float wordSpace;  // added after each space, in points: justification
};

struct RuleOp {
  float x1, y1, x2, y2, width;
};

struct Page {
  std::vector<TextOp> texts;
  std::vector<RuleOp> rules;
};

struct DocumentInfo {
  std::string title, author;
};

// A character the face lacks is drawn as "?".
std::string writePdf(const std::vector<Page>& pages, const FaceSet& faces, double widthPt,
                     double heightPt, const DocumentInfo& info);

}  // namespace velnor::book
