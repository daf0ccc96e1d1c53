/*
 * Checks how scene HTML is read into a flat list of text blocks, each holding runs of text with
 * their marks. Every test passes literal HTML to readFormattedText. The broad table of cases turns
 * the result into one compact line through describe, so a row can state a whole document as a
 * short string. The other tests look at fields which that line leaves out: comment ids, list ids
 * and blankness. A change to the notation in describe therefore means changing the expected
 * strings in the table as well.
 */
#include "core/text/formatted_text.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

// One line per block: quote marks, the kind (with list details), then the runs, marks written
// as b( ) i( ) u( ) s( ) from the outside in and a line break as "/".
std::string describe(const std::vector<TextBlock>& blocks) {
  std::string out;
  for (const TextBlock& b : blocks) {
    if (!out.empty()) out += " | ";
    out += std::string(static_cast<std::size_t>(b.quoteDepth), '>');
    switch (b.kind) {
      case BlockKind::Paragraph:
        out += "p";
        break;
      case BlockKind::Heading:
        out += "h" + std::to_string(b.headingLevel);
        break;
      case BlockKind::ListItem:
        out += "li";
        break;
      case BlockKind::Rule:
        out += "hr";
        break;
    }
    // Any block inside a list gets the bracket, not only items: a second paragraph of an item
    // reads "p[1b]:more". An item numbered 4 in a first-level list of type a reads "[1n4a]".
    if (b.listLevel > 0) {
      out += "[" + std::to_string(b.listLevel) + (b.listKind == ListKind::Numbered ? "n" : "b");
      // Only the item itself shows a number, so a later paragraph of a numbered item gives the
      // level and "n" alone.
      if (b.kind == BlockKind::ListItem && b.listKind == ListKind::Numbered)
        out += std::to_string(b.itemNumber);
      // A zero listType means the list named no type, and nothing is added.
      if (b.listType) out += b.listType;
      out += "]";
    }
    // Any other alignment adds nothing, so most expected strings carry no brace.
    if (b.align == TextAlign::Center) out += "{c}";
    if (b.align == TextAlign::Right) out += "{r}";
    if (b.align == TextAlign::Justify) out += "{j}";
    out += ":";
    for (const TextRun& r : b.runs) {
      // A break is a run of its own and is written without marks, so an italic "one", a break and
      // "two" read "i(one)/i(two)".
      if (r.lineBreak) {
        out += "/";
        continue;
      }
      std::string t = r.text;
      // Wrapping starts with the innermost mark, so the order is fixed whatever the nesting in the
      // source. Underlined and struck text "t" becomes "s(t)", then "u(s(t))".
      if (r.marks & kMarkStrike) t = "s(" + t + ")";
      if (r.marks & kMarkUnderline) t = "u(" + t + ")";
      if (r.marks & kMarkItalic) t = "i(" + t + ")";
      if (r.marks & kMarkBold) t = "b(" + t + ")";
      out += t;
    }
  }
  return out;
}

// Runs split where marks or comment change and join where neither does. "left " and "the" share c1
// but differ in bold, so they stay apart; " door" and the "." from a bare span become one run.
TEST(FormattedText, RunsCarryTheCommentTheirWordsAreMarkedWith) {
  auto blocks = readFormattedText(
      "<p>She <span data-comment=\"c1\">left <strong>the</strong></span> door<span>.</span></p>"
      "<p><span data-comment=\"c2\">a<br>b</span></p>");
  ASSERT_EQ(blocks.size(), 2u);
  std::vector<std::pair<std::string, std::string>> runs;
  for (const TextBlock& b : blocks)
    for (const TextRun& r : b.runs) runs.emplace_back(r.lineBreak ? "/" : r.text, r.commentId);
  // The line break inside the commented span carries c2 too, so the comment's range has no gap.
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::string>>{{"She ", ""},
                                                                    {"left ", "c1"},
                                                                    {"the", "c1"},
                                                                    {" door.", ""},
                                                                    {"a", "c2"},
                                                                    {"/", "c2"},
                                                                    {"b", "c2"}}));
  // Run 2 is "the", the only bold word; its mark and its comment are held side by side.
  EXPECT_EQ(blocks[0].runs[2].marks, kMarkBold);
  EXPECT_EQ(blocks[0].plainText(), "She left the door.");
}

// Some rows pin down finer rules. Neighbouring del and strike text joins into one run, "s(dk)".
// White space is dropped at the start of a paragraph and after a break but kept as one space
// before it, giving "a b /c". A paragraph holding only a space still yields an empty block, while
// the newline between paragraphs yields none.
TEST(FormattedText, ReadsEveryMarkAndBlockOfTheSceneFormat) {
  struct Case {
    const char* name;
    const char* html;
    const char* expected;
  } cases[] = {
      {"marks in a paragraph",
       "<p>The <em>ship</em> was <strong>bold</strong> and <s>gone</s>.</p>",
       "p:The i(ship) was b(bold) and s(gone)."},
      {"marks nested in the editor's order",
       "<p><strong><em><u><s>all</s></u></em></strong> none</p>", "p:b(i(u(s(all)))) none"},
      {"a numbered list and a quote",
       "<ol><li><p>first</p></li></ol><blockquote><p>quoted</p></blockquote>",
       "li[1n1]:first | >p:quoted"},
      {"a numbered list keeps its start and type",
       "<ol start=\"4\" type=\"a\"><li><p>d</p></li><li><p>e</p></li></ol>",
       "li[1n4a]:d | li[1n5a]:e"},
      {"nested lists and a later paragraph of an item",
       "<ul><li><p>a</p><ol><li><p>b</p></li></ol><p>more</p></li><li><p>c</p></li></ul>",
       "li[1b]:a | li[2n1]:b | p[1b]:more | li[1b]:c"},
      {"an item without a paragraph", "<ul><li>bare</li></ul>", "li[1b]:bare"},
      {"a list right after a heading", "<h2>Head</h2><ul><li><p>x</p></li></ul>",
       "h2:Head | li[1b]:x"},
      {"headings 4 to 6 are paragraphs", "<h1>one</h1><h3>three</h3><h5>five</h5>",
       "h1:one | h3:three | p:five"},
      {"a mark across a line break", "<p><em>one<br>two</em></p>", "p:i(one)/i(two)"},
      {"an empty italic run leaves nothing", "<p>a<em></em>b</p>", "p:ab"},
      {"marks at the edges of a paragraph", "<p><strong>Bold</strong> mid <em>end</em></p>",
       "p:b(Bold) mid i(end)"},
      {"rules and alignment",
       "<p style=\"text-align: center\">c</p><hr><p style=\"text-align: right\">r</p>",
       "p{c}:c | hr: | p{r}:r"},
      {"other spellings of the marks",
       "<p><b>b</b><i>i</i><del>d</del><strike>k</strike>"
       "<span style=\"font-weight: 700\">w</span><span style=\"font-style: italic\">f</span>"
       "<span style=\"text-decoration: underline line-through\">t</span></p>",
       "p:b(b)i(i)s(dk)b(w)i(f)u(s(t))"},
      {"a normal weight clears bold",
       "<p><b style=\"font-weight: normal\">n</b>"
       "<strong>x<span style=\"font-weight:400\">y</span></strong></p>",
       "p:nb(x)y"},
      {"source white space collapses as the editor reads it",
       "<p>  a \n\t b  <br>  c  </p>\n<p> </p>", "p:a b /c | p:"},
      {"references are decoded once", "<p>&amp;lt; &lt;b&gt; a&nbsp;b</p>",
       "p:&lt; <b> a\xC2\xA0"
       "b"},
      {"text outside any block is a paragraph", "loose <em>text</em><div>in div</div>",
       "p:loose i(text) | p:in div"},
      {"an end tag for a line break breaks", "<p>a</br>b</p>", "p:a/b"},
      {"a quote in a quote", "<blockquote><blockquote><p>deep</p></blockquote></blockquote>",
       ">>p:deep"},
      {"scripts and comments are not text", "<p>a<!-- x --><script>y</script>b</p>", "p:ab"},
      {"unclosed marks end with the scene", "<p><em>open", "p:i(open)"},
      {"empty html gives no blocks", "", ""},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(readFormattedText(c.html)), c.expected);
  }
}

// Ids follow the order in which lists open: the outer list is 1, the bulleted one inside it 2, and
// the list after the paragraph 3. Its own id is what lets that last list begin at 1 again.
TEST(FormattedText, ListsAreNumberedApartSoEachCanRestart) {
  std::vector<TextBlock> blocks = readFormattedText(
      "<ol><li><p>a</p><ul><li><p>b</p></li></ul></li></ol><p>x</p><ol><li><p>c</p></li></ol>");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].listId, 1);
  EXPECT_EQ(blocks[1].listId, 2);
  EXPECT_EQ(blocks[1].outerListId, 1);
  // Zero marks a block outside any list.
  EXPECT_EQ(blocks[2].listId, 0);
  EXPECT_EQ(blocks[3].listId, 3);
  // A top-level list is its own outer list, so 3 appears in both fields; the nested list above
  // names 1 instead.
  EXPECT_EQ(blocks[3].outerListId, 3);
  EXPECT_EQ(blocks[3].itemNumber, 1);
}

// A non-breaking space alone counts as blank, but a line break or a rule does not, although
// neither holds any words.
TEST(FormattedText, BlankParagraphsAreKnownAsBlank) {
  std::vector<TextBlock> blocks = readFormattedText("<p></p><p>&nbsp;</p><p><br></p><hr><p>a</p>");
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_TRUE(blocks[0].blank());
  EXPECT_TRUE(blocks[1].blank());
  EXPECT_FALSE(blocks[2].blank());
  EXPECT_FALSE(blocks[3].blank());
  EXPECT_EQ(blocks[4].plainText(), "a");
}

}  // namespace
}  // namespace velnor
