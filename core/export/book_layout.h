#pragma once
// The book's pages: trim sizes, the gutter that grows with the page count, and the typesetting
// of a story onto mirrored pages (front matter, chapter openings, justified and hyphenated
// text, running heads and page numbers). Pure functions over the records; the faces and
// patterns are only read. Internal to the exports.
#include <functional>
#include <string>
#include <vector>

#include "core/export/book_fonts.h"
#include "core/export/book_hyphen.h"
#include "core/export/book_pdf.h"
#include "core/export/export.h"

namespace velnor::book {

struct TrimSize {
  const char* id;  // the settings value
  const char* label;
  double widthPt, heightPt;
};
// 5 × 8 in, 5.25 × 8 in, 5.5 × 8.5 in, 6 × 9 in, 7 × 10 in, A5 and B5, in that order.
const std::vector<TrimSize>& trimSizes();
// The size for a settings value; 6 × 9 in for an unknown one.
const TrimSize& trimSizeOf(const std::string& id);

// The gutter print-on-demand services ask for a page count, in inches: added to the inside
// margin (0.375 up to 150 pages, 0.5 to 300, 0.625 to 500, 0.75 to 700, 0.875 beyond).
double gutterInches(int pages);

// The gutter a book settles on, given the page count a gutter lays out to: the narrowest step
// first, then each wider step the count asks for; when a wider gutter's count would fall back to
// a narrower step, the wider one is kept.
double settleGutter(const std::function<int(double gutter)>& pagesWith);

enum class PageKind { Front, Blank, Opening, Text };

struct BookLayout {
  std::vector<Page> pages;
  std::vector<PageKind> kinds;    // by page
  std::vector<int> openingPages;  // the page (from 1) of each chapter's opening
  double gutter = 0;              // inches
  double widthPt = 0, heightPt = 0;
};

// One layout with the given gutter.
BookLayout layOutWithGutter(const StoryContent& content, const ExportOptions& options,
                            const FaceSet& faces, const Hyphenator* hyphenator, double gutter);
// Laid out, and again while the page count asks for a wider gutter (never a narrower one).
BookLayout layOutBook(const StoryContent& content, const ExportOptions& options,
                      const FaceSet& faces, const Hyphenator* hyphenator);

}  // namespace velnor::book
