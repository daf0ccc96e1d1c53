// Scene blocks to XHTML. The formatted reading is flat (each block says how deep it sits in
// quotes and lists), so the elements around it are rebuilt with a stack of open containers.
#include "core/export/epub_xhtml.h"

#include <algorithm>

#include "core/text/text.h"

namespace velnor::epub {
namespace {

struct Container {
  enum Kind { Quote, List, Item } kind;
  int listId = 0;         // List: the reading's id of the list
  int nextNumber = 1;     // List: the number its next item gets unless told otherwise
  bool numbered = false;  // List: ol rather than ul
};

const char* alignClass(TextAlign align) {
  switch (align) {
    case TextAlign::Left:
      return "align-left";
    case TextAlign::Center:
      return "align-center";
    case TextAlign::Right:
      return "align-right";
    case TextAlign::Justify:
      return "align-justify";
    case TextAlign::None:
      break;
  }
  return nullptr;
}

std::string classAttribute(TextAlign align) {
  const char* name = alignClass(align);
  return name ? std::string(" class=\"") + name + "\"" : std::string();
}

// The block's alignment class and direction: right to left as it shows in the editor (set so,
// or following its first strong character), left to right only when set so.
std::string blockAttributes(const TextBlock& b) {
  std::string out = classAttribute(b.align);
  if (b.rightToLeft())
    out += " dir=\"rtl\"";
  else if (b.dir == TextDirection::Ltr)
    out += " dir=\"ltr\"";
  return out;
}

// Marks open and close in this order, so that a mark running on across runs (an italic phrase
// over a line break) stays one element.
constexpr struct {
  uint8_t mark;
  const char* tag;
} kMarkTags[] = {
    {kMarkBold, "strong"}, {kMarkItalic, "em"}, {kMarkUnderline, "u"}, {kMarkStrike, "s"}};

const char* tagOf(uint8_t mark) {
  for (const auto& m : kMarkTags)
    if (m.mark == mark) return m.tag;
  return "";
}

void appendRuns(std::string& out, const std::vector<TextRun>& runs) {
  std::vector<uint8_t> open;  // innermost last
  auto closeTo = [&](std::size_t size) {
    while (open.size() > size) {
      out += "</";
      out += tagOf(open.back());
      out += '>';
      open.pop_back();
    }
  };
  for (const TextRun& run : runs) {
    // Close from the first open mark this run lacks, then open what it adds.
    std::size_t keep = 0;
    while (keep < open.size() && (run.marks & open[keep])) ++keep;
    closeTo(keep);
    uint8_t have = 0;
    for (uint8_t m : open) have |= m;
    for (const auto& m : kMarkTags) {
      if ((run.marks & m.mark) && !(have & m.mark)) {
        out += '<';
        out += m.tag;
        out += '>';
        open.push_back(m.mark);
      }
    }
    if (run.lineBreak)
      out += "<br/>";
    else
      out += escapeXml(run.text);
  }
  closeTo(0);
}

class Writer {
 public:
  void block(const TextBlock& b) {
    if (b.blank()) return;
    bool textInItem = place(b);
    switch (b.kind) {
      case BlockKind::Rule:
        line("<hr" + classAttribute(b.align) + "/>");
        break;
      case BlockKind::Heading: {
        std::string tag = "h" + std::to_string(std::clamp(b.headingLevel, 1, 3) + 1);
        std::string text = "<" + tag + blockAttributes(b) + ">";
        appendRuns(text, b.runs);
        line(text + "</" + tag + ">");
        break;
      }
      case BlockKind::ListItem:
        if (textInItem) {
          appendRuns(out_, b.runs);
          break;
        }
        [[fallthrough]];
      case BlockKind::Paragraph: {
        std::string text = "<p" + blockAttributes(b) + ">";
        appendRuns(text, b.runs);
        line(text + "</p>");
        break;
      }
    }
  }

  std::string finish() {
    closeTo(0);
    return std::move(out_);
  }

 private:
  // Opens and closes containers so that `b` stands where the reading put it. Returns true when
  // the block is a list item's first block written straight into its fresh li.
  bool place(const TextBlock& b) {
    const int quotes = std::max(0, b.quoteDepth);
    const int level = std::max(0, b.listLevel);
    const int listsOpen = static_cast<int>(lists_.size());
    // The lists kept: those up to the block's own list when it is open, else those outside it.
    const bool ownOpen =
        level > 0 && level <= listsOpen && stack_[lists_[level - 1]].listId == b.listId;
    const int listsKept = ownOpen ? level : std::min(std::max(0, level - 1), listsOpen);
    const bool newList = level > 0 && !ownOpen;

    // Keep the containers below the first one the block no longer stands in: a quote beyond its
    // depth, a list beyond those kept, or the open item of its own list when a new item begins.
    // Positions are tracked per kind so that deep nesting costs nothing per block.
    std::size_t keep = stack_.size();
    if (quotes < static_cast<int>(quotes_.size())) keep = std::min(keep, quotes_[quotes]);
    if (listsKept < listsOpen) keep = std::min(keep, lists_[listsKept]);
    if (ownOpen && b.kind == BlockKind::ListItem) {
      std::size_t item = lists_[level - 1] + 1;
      if (item < stack_.size()) keep = std::min(keep, item);
    }
    closeTo(keep);

    if (level > 0) {
      if (newList) {
        openQuotes(quotes - static_cast<int>(quotes_.size()));
        bool numbered = b.listKind == ListKind::Numbered;
        std::string open = numbered ? "<ol" : "<ul";
        if (numbered) {
          if (b.listStart != 1) open += " start=\"" + std::to_string(b.listStart) + "\"";
          if (b.listType) open += std::string(" type=\"") + b.listType + "\"";
        }
        line(open + ">");
        push({Container::List, b.listId, b.listStart, numbered});
      }
      if (stack_.back().kind == Container::List) {
        Container& list = stack_.back();
        std::string open = "<li";
        if (b.kind == BlockKind::ListItem) {
          if (list.numbered && b.itemNumber != list.nextNumber)
            open += " value=\"" + std::to_string(b.itemNumber) + "\"";
          list.nextNumber = b.itemNumber + 1;
          open += blockAttributes(b);
        } else {
          ++list.nextNumber;
        }
        line(open + ">");
        push({Container::Item});
        int more = quotes - static_cast<int>(quotes_.size());
        openQuotes(more);
        return b.kind == BlockKind::ListItem && more <= 0;
      }
    }
    openQuotes(quotes - static_cast<int>(quotes_.size()));
    return false;
  }

  void push(Container c) {
    if (c.kind == Container::Quote) quotes_.push_back(stack_.size());
    if (c.kind == Container::List) lists_.push_back(stack_.size());
    stack_.push_back(c);
  }

  void openQuotes(int n) {
    for (int i = 0; i < n; ++i) {
      line("<blockquote>");
      push({Container::Quote});
    }
  }

  void closeTo(std::size_t size) {
    while (stack_.size() > size) {
      switch (stack_.back().kind) {
        case Container::Quote:
          line("</blockquote>");
          quotes_.pop_back();
          break;
        case Container::List:
          line(stack_.back().numbered ? "</ol>" : "</ul>");
          lists_.pop_back();
          break;
        case Container::Item:
          out_ += "</li>";
          break;
      }
      stack_.pop_back();
    }
  }

  void line(const std::string& text) {
    if (!out_.empty()) out_ += '\n';
    out_ += text;
  }

  std::vector<Container> stack_;
  std::vector<std::size_t> quotes_;  // positions in stack_ of the open quotes, outermost first
  std::vector<std::size_t> lists_;   // and of the open lists
  std::string out_;
};

}  // namespace

std::string sceneXhtml(const std::vector<TextBlock>& blocks) {
  Writer writer;
  for (const TextBlock& b : blocks) writer.block(b);
  return writer.finish();
}

}  // namespace velnor::epub
