#pragma once
// The formatted reading of scene text that every formatted export maps (Word document,
// manuscript, OpenDocument, Markdown, PDF, EPUB): a scene's HTML as a list of blocks, each
// holding runs of text with their marks. It reads the HTML as the editor loads it, so what a
// writer sees in the editor is what the writers get: paragraphs, headings 1 to 3 (h4 to h6 are
// paragraphs), block quotes, bullet and numbered lists (nested, with a numbered list's start),
// horizontal rules, line breaks; a block's direction from a dir attribute; bold from strong, b or a
// bold font weight, italic from em, i or an italic font style, underline from u or an underline
// decoration, strike-through from s, del, strike or a line-through decoration; alignment from a
// text-align style. Source white space is collapsed as the editor's reader does (a run of spaces,
// tabs and line ends is one space; none at the start or end of a block or after a line break);
// references are decoded.
//
// A `span` with a `data-comment` id marks the text a comment is on: its runs carry the id, and
// a writer that leaves comments out (all but the Word document when asked) simply ignores it.
//
// Plain text keeps its own exact rules (htmlToPlainText); nothing here changes them.
//
// Pure functions, no state; safe on any thread. Malformed HTML never fails: it reads as the
// blocks and text a parser would make of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velnor {

// Character formatting; a run may carry several. The values are shared with the importer.
enum TextMark : uint8_t { kMarkBold = 1, kMarkItalic = 2, kMarkUnderline = 4, kMarkStrike = 8 };

struct TextRun {
  std::string text;  // UTF-8; empty for a line break
  uint8_t marks = 0;
  bool lineBreak = false;
  std::string commentId;  // the innermost comment mark around the run; empty outside any
};

enum class BlockKind {
  Paragraph,
  Heading,   // an in-scene heading, `headingLevel` 1 to 3
  ListItem,  // the first block of a list item: the one that carries its bullet or number
  Rule,      // a horizontal rule; no runs
};

enum class TextAlign { None, Left, Center, Right, Justify };
enum class ListKind { Bullet, Numbered };
// A block's writing direction: set by the writer (a dir attribute of "rtl" or "ltr" on the
// block, or on the list item holding it), or Auto, following the first strong character.
enum class TextDirection { Auto, Ltr, Rtl };

struct TextBlock {
  BlockKind kind = BlockKind::Paragraph;
  int headingLevel = 0;  // 1 to 3 for a heading
  int quoteDepth = 0;    // block quotes around the block; 0 outside any
  // Lists. `listLevel` is the depth of the innermost list holding the block (1 for a list that
  // is in no other list, 0 outside lists). A ListItem carries the marker; a paragraph or heading
  // with a level is a later block of the same item, indented to the item's text, no marker.
  int listLevel = 0;
  ListKind listKind = ListKind::Bullet;  // the innermost list's kind
  int listStart = 1;                     // the innermost list's first number
  int itemNumber = 1;   // this item's number: the list's start plus the items before it
  char listType = 0;    // a numbered list's type attribute ('1', 'a', 'A', 'i' or 'I'); 0 unset
  int listId = 0;       // the innermost list, numbered 1, 2, … in reading order; 0 outside lists
  int outerListId = 0;  // the outermost list holding the block (restarts numbering); 0 outside
  TextAlign align = TextAlign::None;
  TextDirection dir = TextDirection::Auto;
  std::vector<TextRun> runs;  // neighbouring runs never share the same marks and comment

  // The text of the runs, a line break as "\n".
  std::string plainText() const;
  // Nothing but white space (no line break either): writers leave such paragraphs out, as the
  // plain reading of a scene does.
  bool blank() const;
  // Right to left: set so, or Auto with a right-to-left first strong character (Hebrew,
  // Arabic…), as the editor shows it.
  bool rightToLeft() const;
};

// The direction of the first strong character of UTF-8 text: -1 right to left, 1 left to right,
// 0 when it has none (digits, punctuation, spaces only).
int firstStrongDirection(std::string_view text);
// Whether the text holds a letter of a right-to-left script.
bool holdsRightToLeftLetter(std::string_view text);

// The blocks of one scene's stored HTML; empty HTML gives no blocks.
std::vector<TextBlock> readFormattedText(std::string_view html);

}  // namespace velnor
