#pragma once
// The order in which a line of mixed-direction text is printed: ICU's bidirectional algorithm
// (ubidi) cuts a wrapped line into runs of one direction, in the order they stand on the page
// from left to right. A right-to-left run is printed with its characters reversed and mirrored
// characters (brackets) swapped. No shaping: Hebrew prints correctly, Arabic letters print in
// the right order but in their isolated forms. Pure functions; internal to the exports.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::pdf {

// Bytes [begin, end) of a line, printed left to right when `rtl` is false and reversed when true.
struct VisualRun {
  std::size_t begin, end;
  bool rtl;
};

// The runs of bytes [begin, end) of UTF-8 `text` from left to right on the page, for a paragraph
// of base direction right to left when `rtl`. Empty for an empty range; malformed bytes are
// left to right.
std::vector<VisualRun> visualRuns(std::string_view text, std::size_t begin, std::size_t end,
                                  bool rtl);

// `utf8` as printed right to left: characters in reverse order, each keeping the combining marks
// that follow it, mirrored characters swapped ("(" for ")").
std::string reversedForPrint(std::string_view utf8);

// Whether bytes [begin, end) hold a right-to-left character, so that the line needs reordering.
bool needsReordering(std::string_view text, std::size_t begin, std::size_t end);

}  // namespace velnor::pdf
