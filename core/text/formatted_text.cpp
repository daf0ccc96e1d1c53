// The formatted reading of scene HTML: one walk over the tags with a stack of open elements.
// Block elements end the textblock being gathered; inline elements add or clear marks.
#include "core/text/formatted_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "core/text/html_entities.h"
#include "core/text/html_scan.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

using html::isHtmlSpace;

// Elements that begin and end a block when the editor parses HTML; text inside those without a
// meaning of their own (div, section…) becomes paragraphs.
bool isBlockElement(std::string_view name) {
  static constexpr std::array<std::string_view, 33> kBlocks = {
      "address", "article", "aside",    "blockquote", "body",   "canvas", "dd",
      "div",     "dl",      "fieldset", "figcaption", "figure", "footer", "form",
      "h1",      "h2",      "h3",       "h4",         "h5",     "h6",     "header",
      "hgroup",  "hr",      "li",       "noscript",   "ol",     "output", "p",
      "pre",     "section", "table",    "tfoot",      "ul"};
  return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

// What an inline element does to the marks: adds some, clears some.
struct MarkChange {
  uint8_t add = 0;
  uint8_t clear = 0;
};

// The tag name gives a first answer and the style attribute refines it. A mark that the element
// says nothing about is left out of both fields, so it carries over from the elements around it.
MarkChange markChangeOf(const html::Tag& tag) {
  MarkChange m;
  const std::string& n = tag.name;
  std::string weight = html::styleValue(tag.style, "font-weight");
  std::string fontStyle = html::styleValue(tag.style, "font-style");
  if (n == "strong" || (n == "b" && weight != "normal")) m.add |= kMarkBold;
  if (n == "em" || (n == "i" && fontStyle != "normal")) m.add |= kMarkItalic;
  if (n == "u") m.add |= kMarkUnderline;
  if (n == "s" || n == "del" || n == "strike") m.add |= kMarkStrike;
  if (!weight.empty()) {
    int number = 0;
    // The whole value must be a number: "700" adds bold and "300" clears it, while "12px" changes
    // nothing here.
    auto [end, ec] = std::from_chars(weight.data(), weight.data() + weight.size(), number);
    bool numeric = ec == std::errc() && end == weight.data() + weight.size();
    if (weight == "bold" || weight == "bolder" || (numeric && number >= 500))
      m.add |= kMarkBold;
    else if (n != "strong" && (weight == "normal" || (numeric && number < 500)))
      m.clear |= kMarkBold;
  }
  if (fontStyle == "italic" || fontStyle == "oblique") m.add |= kMarkItalic;
  std::string decoration = html::styleValue(tag.style, "text-decoration");
  // The longhand is read only when the shorthand is absent or empty. The value is searched rather
  // than compared because it can list several lines: "underline line-through" sets both marks.
  if (decoration.empty()) decoration = html::styleValue(tag.style, "text-decoration-line");
  if (decoration.find("underline") != std::string::npos) m.add |= kMarkUnderline;
  if (decoration.find("line-through") != std::string::npos) m.add |= kMarkStrike;
  return m;
}

TextDirection dirOf(const html::Tag& tag) {
  if (tag.dir == "rtl") return TextDirection::Rtl;
  if (tag.dir == "ltr") return TextDirection::Ltr;
  return TextDirection::Auto;
}

TextAlign alignOf(const html::Tag& tag) {
  std::string a = html::styleValue(tag.style, "text-align");
  if (a == "left") return TextAlign::Left;
  if (a == "center") return TextAlign::Center;
  if (a == "right") return TextAlign::Right;
  if (a == "justify") return TextAlign::Justify;
  return TextAlign::None;
}

// Reads the leading number and ignores what follows, so " 7x" gives 7. Text without a number, or
// with one too large for an int, gives 1.
int startOf(const std::string& text) {
  int value = 1;
  std::string_view s = text;
  while (!s.empty() && isHtmlSpace(s.front())) s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end == s.data()) return 1;
  // The clamp leaves room for contextBlock to add the item count without overflowing an int:
  // 2000000 becomes 1000000.
  return std::clamp(value, -1000000, 1000000);
}

// Builds the blocks from text and tag calls made in document order. Inline elements sit on a stack
// that block tags do not touch, so a b element around two paragraphs makes both bold. finish ends
// the last block and moves the list out, so it comes once, after the walk.
class Reader {
 public:
  std::vector<TextBlock> finish() {
    endTextblock();
    return std::move(blocks_);
  }

  void text(std::string_view raw) {
    // Decoding comes before collapsing, so a space or line end written as a reference collapses
    // too. A no-break space is not HTML white space and stays.
    std::string decoded = html::decodeText(raw);
    // Source white space collapses to one space, as the editor's reader makes it.
    std::string collapsed;
    collapsed.reserve(decoded.size());
    for (char c : decoded) {
      if (isHtmlSpace(c)) {
        if (collapsed.empty() || collapsed.back() != ' ') collapsed += ' ';
      } else {
        collapsed += c;
      }
    }
    if (collapsed.empty()) return;
    if (!open_) {
      if (collapsed == " ") return;  // white space between blocks
      beginTextblock(BlockKind::Paragraph, 0, TextAlign::None);
    }
    // The space may already stand at the end of the previous run: "a " followed by a bold " b"
    // gives "a " and "b".
    if (collapsed.front() == ' ' && atLineStart()) collapsed.erase(0, 1);
    if (collapsed.empty()) return;
    append(collapsed, false);
  }

  void tag(const html::Tag& tag) {
    const std::string& n = tag.name;
    if (n == "br") {
      // "</br>" is a line break too, as browsers read it.
      if (!open_) beginTextblock(BlockKind::Paragraph, 0, TextAlign::None);
      append({}, true);
      return;
    }
    if (n == "hr") {
      endTextblock();
      // The rule takes the quotes and lists around it but is not left open, so text after it
      // starts a new paragraph. A pending list marker waits for the item's next textblock.
      TextBlock rule = contextBlock();
      rule.kind = BlockKind::Rule;
      blocks_.push_back(std::move(rule));
      return;
    }
    if (isBlockElement(n)) {
      blockTag(tag);
      return;
    }
    if (html::isVoid(n)) return;
    if (tag.end) {
      closeInline(n);
    } else {
      inline_.push_back({n, markChangeOf(tag), n == "span" ? tag.comment : std::string()});
      recomputeMarks();
    }
  }

 private:
  struct OpenInline {
    std::string name;
    MarkChange change;
    std::string comment;
  };
  struct OpenList {
    ListKind kind;
    int start;
    char type;
    int id;
    int items = 0;
    bool inItem = false;
    bool itemMarkerPending = false;               // the item's first textblock is still to come
    TextDirection itemDir = TextDirection::Auto;  // the open item's own direction
  };

  int depth() const { return static_cast<int>(lists_.size()); }

  // Start and end tags alike end the open textblock first, so a p without an end tag is closed by
  // the next block tag.
  void blockTag(const html::Tag& tag) {
    const std::string& n = tag.name;
    endTextblock();
    if (n == "blockquote") {
      quoteDepth_ = std::max(0, quoteDepth_ + (tag.end ? -1 : 1));
      return;
    }
    if (n == "ul" || n == "ol") {
      if (tag.end) {
        if (!lists_.empty()) lists_.pop_back();
      } else {
        char type = 0;
        if (n == "ol" && tag.type.size() == 1 &&
            std::string_view("1aAiI").find(tag.type[0]) != std::string_view::npos)
          type = tag.type[0];
        lists_.push_back({n == "ol" ? ListKind::Numbered : ListKind::Bullet,
                          n == "ol" ? startOf(tag.start) : 1, type, ++listCount_});
      }
      return;
    }
    if (n == "li") {
      if (lists_.empty()) return;  // an item outside any list reads as plain paragraphs
      OpenList& list = lists_.back();
      if (tag.end) {
        list.inItem = false;
        // An item that held no textblock gives up its marker here, so text after it does not take
        // it. Its number stays used.
        list.itemMarkerPending = false;
        list.itemDir = TextDirection::Auto;
      } else {
        ++list.items;
        list.inItem = true;
        list.itemMarkerPending = true;
        list.itemDir = dirOf(tag);
      }
      return;
    }
    if (tag.end) return;
    if (n == "p") {
      beginTextblock(BlockKind::Paragraph, 0, alignOf(tag), dirOf(tag));
    } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
      if (n[1] <= '3')
        beginTextblock(BlockKind::Heading, n[1] - '0', alignOf(tag), dirOf(tag));
      else
        beginTextblock(BlockKind::Paragraph, 0, TextAlign::None);
    }
    // Any other block element only separates: text inside it opens a paragraph of its own.
  }

  // A block placed where the reader stands: its quotes and lists.
  TextBlock contextBlock() const {
    TextBlock b;
    b.quoteDepth = quoteDepth_;
    if (!lists_.empty()) {
      const OpenList& list = lists_.back();
      b.listLevel = depth();
      b.listKind = list.kind;
      b.listStart = list.start;
      // With a start of 5, the third item gets 5 + 3 - 1 = 7. Before the first li the count is 0,
      // and max keeps the number at the start.
      b.itemNumber = list.start + std::max(0, list.items - 1);
      b.listType = list.type;
      b.listId = list.id;
      b.outerListId = lists_.front().id;
    }
    return b;
  }

  // The previous textblock must have ended: text and tag call this only when none is open, and
  // blockTag calls endTextblock first.
  void beginTextblock(BlockKind kind, int level, TextAlign align,
                      TextDirection dir = TextDirection::Auto) {
    TextBlock b = contextBlock();
    b.kind = kind;
    b.headingLevel = level;
    b.align = align;
    // A block inside a list item without a direction of its own takes the item's.
    b.dir = dir == TextDirection::Auto && !lists_.empty() ? lists_.back().itemDir : dir;
    if (!lists_.empty()) {
      OpenList& list = lists_.back();
      // Only the first textblock of an item carries the marker, so the flag is spent here. A
      // heading in that place becomes a ListItem and loses its level.
      if (list.itemMarkerPending) {
        b.kind = BlockKind::ListItem;
        b.headingLevel = 0;
        list.itemMarkerPending = false;
      }
    }
    blocks_.push_back(std::move(b));
    open_ = true;
  }

  void endTextblock() {
    if (!open_) return;
    dropTrailingSpace();
    open_ = false;
  }

  // Reads blocks_.back(), so a textblock must be open. A run ending in a space counts as well,
  // which keeps two spaces from meeting across runs.
  bool atLineStart() const {
    const std::vector<TextRun>& runs = blocks_.back().runs;
    if (runs.empty()) return true;
    const TextRun& last = runs.back();
    return last.lineBreak || (!last.text.empty() && last.text.back() == ' ');
  }

  // One removal is enough, since text collapses white space and does not add a space after
  // another. A run left empty goes too, as when "a" is followed by a lone bold space.
  void dropTrailingSpace() {
    std::vector<TextRun>& runs = blocks_.back().runs;
    if (runs.empty() || runs.back().lineBreak) return;
    std::string& t = runs.back().text;
    if (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) runs.pop_back();
  }

  void append(const std::string& text, bool lineBreak) {
    std::vector<TextRun>& runs = blocks_.back().runs;
    // Text with the same marks and comment joins the previous run, which keeps neighbouring text
    // runs distinct. A line break gets a run of its own.
    if (!lineBreak && !runs.empty() && !runs.back().lineBreak && runs.back().marks == marks_ &&
        runs.back().commentId == comment_) {
      runs.back().text += text;
      return;
    }
    runs.push_back({text, marks_, lineBreak, comment_});
  }

  // Closes the innermost open element of that name together with those opened inside it: with b
  // and then i open, the end of b closes both. An end tag that matches nothing is ignored.
  void closeInline(const std::string& name) {
    auto it = std::find_if(inline_.rbegin(), inline_.rend(),
                           [&](const OpenInline& o) { return o.name == name; });
    if (it == inline_.rend()) return;
    // A reverse iterator's base() is one past its element, so next(it).base() points at the
    // element itself.
    inline_.erase(std::next(it).base(), inline_.end());
    recomputeMarks();
  }

  // Replays the stack from the outermost element inwards, so an inner element overrides an outer
  // one. A span of weight 400 inside b takes the marks from 1 to 0, and once it closes the replay
  // gives 1 again. The innermost comment id wins.
  void recomputeMarks() {
    uint8_t m = 0;
    comment_.clear();
    for (const OpenInline& o : inline_) {
      m = static_cast<uint8_t>((m & ~o.change.clear) | o.change.add);
      if (!o.comment.empty()) comment_ = o.comment;
    }
    marks_ = m;
  }

  std::vector<TextBlock> blocks_;
  bool open_ = false;  // blocks_.back() is a textblock still gathering runs
  std::vector<OpenInline> inline_;
  uint8_t marks_ = 0;
  std::string comment_;
  int quoteDepth_ = 0;
  std::vector<OpenList> lists_;
  // Only grows, so a list's id is not given out again after the list closes.
  int listCount_ = 0;
};

}  // namespace

std::string TextBlock::plainText() const {
  std::string out;
  for (const TextRun& r : runs) out += r.lineBreak ? std::string("\n") : r.text;
  return out;
}

int firstStrongDirection(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) c = utf8::decodeAt(text, i, len);
    i += len;
    if (c < 0x41 || c == utf8::kInvalid) continue;  // ASCII below the letters is never strong
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_LEFT_TO_RIGHT:
        return 1;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        return -1;
      default:
        break;
    }
  }
  return 0;
}

// Looks past left-to-right letters: for Latin letters followed by Hebrew ones firstStrongDirection
// gives 1, while this gives true.
bool holdsRightToLeftLetter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) c = utf8::decodeAt(text, i, len);
    i += len;
    if (c < 0x590 || c == utf8::kInvalid) continue;
    UCharDirection d = u_charDirection(static_cast<UChar32>(c));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

bool TextBlock::rightToLeft() const {
  if (dir != TextDirection::Auto) return dir == TextDirection::Rtl;
  // A run without a strong character gives 0 and leaves the answer to the next run. A block with
  // none at all reads left to right.
  for (const TextRun& r : runs)
    if (int d = firstStrongDirection(r.text)) return d < 0;
  return false;
}

bool TextBlock::blank() const {
  for (const TextRun& r : runs) {
    if (r.lineBreak) return false;
    const std::string& t = r.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (isHtmlSpace(t[i])) continue;
      // A no-break space is blank too: the plain reading turns it into a space.
      if (t[i] == '\xC2' && i + 1 < t.size() && t[i + 1] == '\xA0') {
        ++i;
        continue;
      }
      return false;
    }
  }
  // A rule has no runs, so the loop finds nothing in it, yet it is visible content and must not
  // count as blank.
  return kind != BlockKind::Rule;
}

std::vector<TextBlock> readFormattedText(std::string_view s) {
  Reader reader;
  html::scanHtml(
      s, [&](std::size_t begin, std::size_t end) { reader.text(s.substr(begin, end - begin)); },
      [&](const html::Tag& tag) { reader.tag(tag); });
  return reader.finish();
}

}  // namespace velnor
