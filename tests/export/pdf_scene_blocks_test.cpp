// Scene blocks as the PDF prints them: markers, blocks that print nothing, lines of styled spans.
#include "core/export/pdf_scene_blocks.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

TextBlock item(char type, int number, ListKind kind = ListKind::Numbered) {
  TextBlock b;
  b.kind = BlockKind::ListItem;
  b.listLevel = 1;
  b.listKind = kind;
  b.listType = type;
  b.itemNumber = number;
  return b;
}

TEST(PdfSceneBlocks, ListMarkersWriteTheNumberInTheListsType) {
  struct Case {
    TextBlock block;
    const char* marker;
  } cases[] = {
      {item(0, 3), "3."},         {item('1', -2), "-2."},
      {item('a', 1), "a."},       {item('a', 27), "aa."},
      {item('A', 52), "AZ."},     {item('a', 0), "0."},  // letters start at 1
      {item('i', 4), "iv."},      {item('I', 3999), "MMMCMXCIX."},
      {item('i', 4000), "4000."}, {item(0, 7, ListKind::Bullet), "\u2022"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    EXPECT_EQ(pdf::listMarker(c.block), c.marker);
  }
}

TEST(PdfSceneBlocks, BlocksOfWhiteSpaceAndLineBreaksPrintNothingButRulesDo) {
  struct Case {
    const char* html;
    bool printed;
  } cases[] = {
      {"<p>a</p>", true},
      {"<p> &nbsp; </p>", false},
      {"<p><br><br></p>", false},
      {"<p><em> </em><br></p>", false},
      {"<hr>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    std::vector<TextBlock> blocks = readFormattedText(c.html);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(pdf::printed(blocks[0]), c.printed);
  }
}

TEST(PdfSceneBlocks, PiecesAreTheLinesBetweenBreaksInStyledSpans) {
  using pdf::FontStyle;
  std::vector<TextBlock> blocks =
      readFormattedText("<h2>a <em>b</em><u>c</u><br><br><strong>d</strong>\te<br></h2>");
  ASSERT_EQ(blocks.size(), 1u);
  std::vector<pdf::Piece> pieces = pdf::piecesOf(blocks[0], FontStyle::Bold);
  // The break that ends the block adds no piece; the one before "d" leaves an empty one.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].text.text, "a bc");
  ASSERT_EQ(pieces[0].text.spans.size(), 3u);
  EXPECT_EQ(pieces[0].text.spans[1].begin, 2u);
  EXPECT_EQ(pieces[0].text.spans[1].style, FontStyle::BoldItalic);  // on the heading's bold
  EXPECT_EQ(pieces[0].text.spans[2].begin, 3u);
  EXPECT_EQ(pieces[0].text.spans[2].style, FontStyle::Bold);
  EXPECT_EQ(pieces[0].decorations, (std::vector<uint8_t>{0, 0, kMarkUnderline}));
  EXPECT_EQ(pieces[1].text.text, "");
  EXPECT_EQ(pieces[2].text.text, "d e");
  // Runs that differ only in a mark the base style already has share one span.
  EXPECT_EQ(pieces[2].text.spans.size(), 1u);
}

}  // namespace
}  // namespace velnor
