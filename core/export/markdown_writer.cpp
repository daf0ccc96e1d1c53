// Markdown export: the story as one cmark-gfm node tree per stretch between scene breaks,
// written by the library's CommonMark renderer (so every escape is the library's). Only the
// front matter and the scene-break lines are written by hand.
//
// The shape the import reads back: front matter with the title and author; a part as a level-1
// heading carrying "<!-- part -->"; chapters as "#", scene titles as "##"; "* * *" after every
// scene; in-scene headings as "####" to "######"; underline as <u>; a rule inside a scene as an
// <hr> block (a Markdown rule is a scene break).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export.h"
#include "core/export/gfm.h"
#include "core/export/outline.h"
#include "core/text/formatted_text.h"

namespace velnor {
namespace {

constexpr uint8_t kMarkOrder[] = {kMarkBold, kMarkItalic, kMarkUnderline, kMarkStrike};

cmark_node* appendNew(cmark_node* parent, cmark_node_type type) {
  cmark_node* n = cmark_node_new(type);
  cmark_node_append_child(parent, n);
  return n;
}

void appendLiteral(cmark_node* parent, cmark_node_type type, const std::string& literal) {
  cmark_node* n = appendNew(parent, type);
  cmark_node_set_literal(n, literal.c_str());
}

// ---- inline content ----

// The runs as a tree of marks, nested bold, italic, underline, strike from the outside in, a
// mark shared with the next run staying open. White space and line breaks at the edge of a mark
// are moved outside it, where Markdown's delimiters need them.
struct Inline {
  enum Kind { Text, Break, Mark } kind = Text;
  std::string text;
  uint8_t mark = 0;
  std::vector<Inline> children;

  static Inline of(Kind kind, std::string text = {}, uint8_t mark = 0) {
    Inline n;
    n.kind = kind;
    n.text = std::move(text);
    n.mark = mark;
    return n;
  }
};

class InlineTree {
 public:
  InlineTree() { stack_.push_back(&root_); }

  Inline build(const std::vector<TextRun>& runs) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const TextRun& r = runs[i];
      uint8_t next = i + 1 < runs.size() ? runs[i + 1].marks : 0;
      if (r.lineBreak) {
        moveTo(open() & r.marks & next);
        current().children.push_back(Inline::of(Inline::Break));
        continue;
      }
      std::size_t begin = r.text.find_first_not_of(' ');
      if (begin == std::string::npos) {  // only spaces: no mark opens or closes for them
        moveTo(open() & r.marks);
        addText(r.text);
        continue;
      }
      std::size_t end = r.text.find_last_not_of(' ') + 1;
      if (begin > 0) {
        moveTo(open() & r.marks);
        addText(r.text.substr(0, begin));
      }
      moveTo(r.marks);
      addText(r.text.substr(begin, end - begin));
      if (end < r.text.size()) {
        moveTo(r.marks & next);
        addText(r.text.substr(end));
      }
    }
    return root_;
  }

 private:
  Inline& current() { return *stack_.back(); }
  uint8_t open() const {
    uint8_t m = 0;
    for (std::size_t i = 1; i < stack_.size(); ++i) m |= stack_[i]->mark;
    return m;
  }
  void addText(const std::string& text) {
    Inline& c = current();
    if (!c.children.empty() && c.children.back().kind == Inline::Text)
      c.children.back().text += text;
    else
      c.children.push_back(Inline::of(Inline::Text, text));
  }
  // Closes marks not in `marks` (and any opened inside them), then opens the missing ones.
  void moveTo(uint8_t marks) {
    std::size_t keep = 1;
    while (keep < stack_.size() && (stack_[keep]->mark & marks)) ++keep;
    stack_.resize(keep);
    uint8_t have = open();
    for (uint8_t m : kMarkOrder) {
      if (!(marks & m) || (have & m)) continue;
      current().children.push_back(Inline::of(Inline::Mark, "", m));
      stack_.push_back(&current().children.back());
    }
  }

  Inline root_;
  std::vector<Inline*> stack_;
};

// Characters as a delimiter run sees them. Anything outside ASCII that is not a known space is
// taken as possibly punctuation, which only ever makes the writer choose the safer HTML tag.
enum class CharClass { Edge, Space, Alnum, Punct, Other };

CharClass classOf(const std::string& text, std::size_t at) {
  if (at >= text.size()) return CharClass::Edge;
  unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {
    if (c == ' ' || c == '\t' || c == '\n') return CharClass::Space;
    if (std::isalnum(c)) return CharClass::Alnum;
    return CharClass::Punct;
  }
  if (text.compare(at, 2, "\xC2\xA0") == 0 || text.compare(at, 3, "\xE3\x80\x80") == 0 ||
      (text.compare(at, 2, "\xE2\x80") == 0 && at + 2 < text.size() &&
       static_cast<unsigned char>(text[at + 2]) <= 0x8A))
    return CharClass::Space;
  return CharClass::Other;
}

// The first or last character of the text under a node, as a class; Edge when it holds none.
CharClass edgeOf(const Inline& n, bool first) {
  if (n.kind == Inline::Text) {
    if (n.text.empty()) return CharClass::Edge;
    std::size_t at = first ? 0 : n.text.size() - 1;
    if (!first)
      while (at > 0 && (static_cast<unsigned char>(n.text[at]) & 0xC0) == 0x80) --at;
    return classOf(n.text, at);
  }
  if (n.kind == Inline::Break) return CharClass::Space;
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const Inline& c = n.children[first ? i : n.children.size() - 1 - i];
    if (CharClass k = edgeOf(c, first); k != CharClass::Edge) return k;
  }
  return CharClass::Edge;
}

// Whether "*", "**" or "~~" around this mark's text is read back as the mark: the opening
// delimiter must be left-flanking, the closing one right-flanking.
bool delimitersHold(const Inline& mark, CharClass before, CharClass after) {
  CharClass first = edgeOf(mark, true), last = edgeOf(mark, false);
  auto outerOk = [](CharClass k) {
    return k == CharClass::Edge || k == CharClass::Space || k == CharClass::Punct;
  };
  if (first == CharClass::Edge || first == CharClass::Space || last == CharClass::Space)
    return false;
  return (first == CharClass::Alnum || outerOk(before)) &&
         (last == CharClass::Alnum || outerOk(after));
}

const char* htmlTag(uint8_t mark) {
  switch (mark) {
    case kMarkBold:
      return "strong";
    case kMarkItalic:
      return "em";
    case kMarkUnderline:
      return "u";
    default:
      return "s";
  }
}

void appendInlines(cmark_node* parent, const Inline& n) {
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const Inline& c = n.children[i];
    if (c.kind == Inline::Text) {
      appendLiteral(parent, CMARK_NODE_TEXT, c.text);
    } else if (c.kind == Inline::Break) {
      appendNew(parent, CMARK_NODE_LINEBREAK);
    } else {
      CharClass before = i > 0 ? edgeOf(n.children[i - 1], false) : CharClass::Edge;
      CharClass after =
          i + 1 < n.children.size() ? edgeOf(n.children[i + 1], true) : CharClass::Edge;
      if (c.mark != kMarkUnderline && delimitersHold(c, before, after)) {
        cmark_node* m =
            c.mark == kMarkStrike
                ? cmark_node_new_with_ext(CMARK_NODE_STRIKETHROUGH, gfm::strikethroughExtension())
                : cmark_node_new(c.mark == kMarkBold ? CMARK_NODE_STRONG : CMARK_NODE_EMPH);
        cmark_node_append_child(parent, m);
        appendInlines(m, c);
      } else {
        // Underline has no Markdown syntax; a delimiter that would not hold becomes its tag.
        appendLiteral(parent, CMARK_NODE_HTML_INLINE, std::string("<") + htmlTag(c.mark) + ">");
        appendInlines(parent, c);
        appendLiteral(parent, CMARK_NODE_HTML_INLINE, std::string("</") + htmlTag(c.mark) + ">");
      }
    }
  }
}

void appendRuns(cmark_node* parent, const std::vector<TextRun>& runs) {
  appendInlines(parent, InlineTree().build(runs));
}

// ---- blocks ----

// Block quotes and lists rebuilt from the blocks' depths: a quote deeper than the open list
// item goes inside it, a list deeper than the open quotes inside the quote.
class SceneBlocks {
 public:
  explicit SceneBlocks(cmark_node* document) : document_(document) {}

  void add(const TextBlock& b) {
    if (b.blank() && b.kind != BlockKind::Rule) return;
    place(b);
    cmark_node* parent = frames_.empty() ? document_ : frames_.back().node;
    if (!frames_.empty() && frames_.back().kind == Frame::Item) ++frames_.back().blocks;
    switch (b.kind) {
      case BlockKind::Rule:
        appendLiteral(parent, CMARK_NODE_HTML_BLOCK, "<hr>");
        break;
      case BlockKind::Heading: {
        cmark_node* h = appendNew(parent, CMARK_NODE_HEADING);
        cmark_node_set_heading_level(h, 3 + std::clamp(b.headingLevel, 1, 3));
        appendRuns(h, b.runs);
        break;
      }
      default:
        appendRuns(appendNew(parent, CMARK_NODE_PARAGRAPH), b.runs);
    }
  }

  void finish() {
    while (!frames_.empty()) pop();
  }

 private:
  struct Frame {
    enum Kind { Quote, List, Item } kind;
    cmark_node* node;
    int listId = 0;
    int blocks = 0;      // an item's blocks besides nested lists
    bool loose = false;  // a list with an item of several blocks
  };

  int count(Frame::Kind kind) const {
    int n = 0;
    for (const Frame& f : frames_) n += f.kind == kind;
    return n;
  }
  int innermostList() const {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
      if (it->kind == Frame::List) return it->listId;
    return 0;
  }
  void pop() {
    Frame f = frames_.back();
    frames_.pop_back();
    if (f.kind == Frame::Item && f.blocks > 1)
      for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (it->kind == Frame::List) {
          it->loose = true;
          break;
        }
    if (f.kind == Frame::List) cmark_node_set_list_tight(f.node, f.loose ? 0 : 1);
  }
  void push(Frame::Kind kind, cmark_node_type type, int listId = 0) {
    cmark_node* parent = frames_.empty() ? document_ : frames_.back().node;
    frames_.push_back({kind, appendNew(parent, type), listId});
  }
  void pushList(const TextBlock& b, bool innermost) {
    push(Frame::List, CMARK_NODE_LIST, innermost ? b.listId : -1);
    cmark_node* list = frames_.back().node;
    bool numbered = innermost && b.listKind == ListKind::Numbered;
    cmark_node_set_list_type(list, numbered ? CMARK_ORDERED_LIST : CMARK_BULLET_LIST);
    if (numbered) {
      cmark_node_set_list_delim(list, CMARK_PERIOD_DELIM);
      cmark_node_set_list_start(list, b.listStart);
    }
  }

  void place(const TextBlock& b) {
    int quotes = b.quoteDepth, lists = b.listLevel;
    for (;;) {
      if (frames_.empty()) break;
      if (count(Frame::List) > lists || count(Frame::Quote) > quotes) {
        pop();
        continue;
      }
      if (lists > 0 && count(Frame::List) == lists) {
        if (innermostList() != b.listId) {
          pop();
          continue;
        }
        // A new item: back to its list.
        if (b.kind == BlockKind::ListItem && frames_.back().kind != Frame::List) {
          pop();
          continue;
        }
      }
      break;
    }
    while (count(Frame::Quote) < quotes || count(Frame::List) < lists) {
      // Quotes first: a list is taken to sit inside the quotes it shares a block with.
      if (count(Frame::Quote) < quotes &&
          (count(Frame::List) == 0 || count(Frame::List) == lists)) {
        push(Frame::Quote, CMARK_NODE_BLOCK_QUOTE);
        continue;
      }
      if (!frames_.empty() && frames_.back().kind == Frame::List)
        push(Frame::Item, CMARK_NODE_ITEM);
      pushList(b, count(Frame::List) + 1 == lists);
      if (count(Frame::List) < lists) push(Frame::Item, CMARK_NODE_ITEM);
    }
    if (lists > 0 && frames_.back().kind == Frame::List) push(Frame::Item, CMARK_NODE_ITEM);
  }

  cmark_node* document_;
  std::vector<Frame> frames_;
};

// ---- the story ----

// One line of front matter, single-quoted as YAML quotes text (a quote is doubled).
std::string frontMatterLine(const char* key, const std::string& value) {
  std::string out = std::string(key) + ": '";
  for (char c : value) {
    if (c == '\'')
      out += "''";
    else if (c == '\n' || c == '\r')
      out += ' ';
    else
      out += c;
  }
  return out + "'\n";
}

class MarkdownStory {
 public:
  MarkdownStory() : document_(cmark_node_new(CMARK_NODE_DOCUMENT)) {}

  cmark_node* document() { return document_.get(); }

  // A chapter or part without a title still needs a heading line that is not a bare "#" (a
  // scene break): it holds a comment.
  void heading(int level, const std::string& title, bool part = false) {
    cmark_node* h = appendNew(document_.get(), CMARK_NODE_HEADING);
    cmark_node_set_heading_level(h, level);
    if (!title.empty()) appendLiteral(h, CMARK_NODE_TEXT, part ? title + " " : title);
    if (part)
      appendLiteral(h, CMARK_NODE_HTML_INLINE, "<!-- part -->");
    else if (title.empty())
      appendLiteral(h, CMARK_NODE_HTML_INLINE, "<!-- untitled -->");
  }

  // Renders what was gathered since the last break, then the break line.
  void sceneBreak() {
    flush();
    out_ += "* * *\n\n";
  }

  // The text, ending in one line end.
  std::string finish() {
    flush();
    while (out_.size() >= 2 && out_.compare(out_.size() - 2, 2, "\n\n") == 0) out_.pop_back();
    return std::move(out_);
  }

  std::string out_;

 private:
  void flush() {
    if (!cmark_node_first_child(document_.get())) return;
    char* text = cmark_render_commonmark(document_.get(), CMARK_OPT_DEFAULT, 0);
    out_ += text;
    out_ += '\n';
    free(text);
    document_.reset(cmark_node_new(CMARK_NODE_DOCUMENT));
  }

  gfm::NodePtr document_;
};

}  // namespace

std::string buildMarkdown(const StoryContent& content, const ExportOptions& options) {
  gfm::strikethroughExtension();
  MarkdownStory md;
  md.out_ = "---\n" + frontMatterLine("title", content.story.title);
  if (!options.authorName.empty()) md.out_ += frontMatterLine("author", options.authorName);
  md.out_ += "---\n\n";
  std::optional<std::string> part;
  for (const OutlineChapter& entry : outlineOf(content)) {
    if (entry.partTitle && entry.partTitle != part) md.heading(1, *entry.partTitle, true);
    part = entry.partTitle;
    md.heading(1, entry.chapter->title);
    for (const Scene* scene : entry.scenes) {
      if (!scene->title.empty()) md.heading(2, scene->title);
      SceneBlocks blocks(md.document());
      for (const TextBlock& b : readFormattedText(textOf(scene->content))) blocks.add(b);
      blocks.finish();
      md.sceneBreak();
    }
  }
  return md.finish();
}

}  // namespace velnor
