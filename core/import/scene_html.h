#pragma once
// Scene text in exactly the form the editor stores it (page/editor/content-format.ts): top-level
// blocks with nothing between them; <p>, <h3>, <blockquote>, <ul>/<ol> with <li> holding a
// paragraph first, <hr>, <br>; a paragraph's or heading's alignment as
// ` style="text-align: center"` (left, right, justify), nothing for none; marks nested
// <strong><em><u><s> from the outside in, a mark shared with the previous run staying open; "&",
// "<", ">" and the no-break space as entities; white space as the editor's reader leaves it (runs
// of spaces, tabs and line ends as one space, none at the start or end of a block or after a line
// break), so that loading the HTML into the editor and writing it back gives the same text.
//
// Not thread-safe; one writer per scene.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/formatted_text.h"

namespace velnor::import {

// The marks of the formatted reading of scene text, by shorter names.
enum Mark : uint8_t {
  kBold = kMarkBold,
  kItalic = kMarkItalic,
  kUnderline = kMarkUnderline,
  kStrike = kMarkStrike
};

// One textblock's inline content, gathered run by run.
class InlineText {
 public:
  void text(std::string_view text, uint8_t marks);
  void lineBreak(uint8_t marks);
  bool empty() const;
  // The plain text, for recognising scene breaks and detail lines.
  std::string plain() const;
  // The runs as stored HTML; white space at the end is dropped first.
  std::string html();

 private:
  struct Run {
    std::string text;  // empty for a line break
    uint8_t marks = 0;
    bool lineBreak = false;
  };
  std::vector<Run> runs_;
};

enum class ListKind { Bullet, Ordered };

// The blocks of one scene. Lists nest by level; a level deeper than one past the open lists is
// taken as one past them (an item cannot begin inside a list that has no item yet).
class SceneHtml {
 public:
  void paragraph(InlineText& text, bool quoted = false, TextAlign align = TextAlign::None);
  // A heading inside the scene, level 1 to 3 (the editor's levels; others are taken as 3).
  void heading(InlineText& text, int level = 3, TextAlign align = TextAlign::None);
  // `align` is the alignment of the item's paragraph.
  void listItem(InlineText& text, int level, ListKind kind, int start = 1, char type = 0,
                TextAlign align = TextAlign::None);
  void rule();
  // A block already in the stored form (a reader that renders nested blocks itself).
  void raw(const std::string& html);
  void endLists();
  bool empty() const { return html_.empty() && lists_.empty(); }
  // The finished HTML; "<p></p>" for a scene without blocks, as the editor writes one.
  std::string finish();

 private:
  void openQuote(bool quoted);
  struct OpenList {
    ListKind kind;
    bool itemOpen = false;
  };
  std::string html_;
  std::vector<OpenList> lists_;
  bool inQuote_ = false;
};

}  // namespace velnor::import
