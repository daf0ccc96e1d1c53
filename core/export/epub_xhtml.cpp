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
        std::string text = "<" + tag + classAttribute(b.align) + ">";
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
        std::string text = "<p" + classAttribute(b.align) + ">";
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
    // The lists kept: the open ones up to the block's own list when it is open, else those
    // outside it.
    int listsKept = 0;
    {
      int position = 0;
      for (const Container& c : stack_) {
        if (c.kind != Container::List) continue;
        ++position;
        if (c.listId == b.listId) listsKept = position;
      }
      if (level == 0) listsKept = 0;
      if (listsKept == 0 && level > 0) listsKept = std::min(level - 1, position);
    }
    const bool newList = level > 0 && !ownListOpen(b.listId, listsKept);
    const bool newItem = b.kind == BlockKind::ListItem || newList;

    // Keep the longest run of containers from the bottom that the block still stands in.
    std::size_t keep = 0;
    int quotesSeen = 0, listsSeen = 0;
    for (; keep < stack_.size(); ++keep) {
      const Container& c = stack_[keep];
      bool kept = false;
      if (c.kind == Container::Quote) {
        kept = quotesSeen < quotes;
        if (kept) ++quotesSeen;
      } else if (c.kind == Container::List) {
        kept = listsSeen < listsKept;
        if (kept) ++listsSeen;
      } else {
        // An item stays open unless its own list gets a new item.
        kept = !(newItem && !newList && listsSeen == listsKept);
      }
      if (!kept) break;
    }
    closeTo(keep);

    if (level > 0) {
      if (newList) {
        openQuotes(quotes - countOf(Container::Quote));
        std::string tag = b.listKind == ListKind::Numbered ? "ol" : "ul";
        std::string open = "<" + tag;
        if (b.listKind == ListKind::Numbered) {
          if (b.listStart != 1) open += " start=\"" + std::to_string(b.listStart) + "\"";
          if (b.listType) open += std::string(" type=\"") + b.listType + "\"";
        }
        line(open + ">");
        stack_.push_back({Container::List, b.listId, b.listStart, tag == "ol"});
      }
      if (stack_.back().kind == Container::List) {
        Container& list = stack_.back();
        std::string open = "<li";
        if (b.kind == BlockKind::ListItem) {
          if (b.listKind == ListKind::Numbered && b.itemNumber != list.nextNumber)
            open += " value=\"" + std::to_string(b.itemNumber) + "\"";
          list.nextNumber = b.itemNumber + 1;
          open += classAttribute(b.align);
        } else {
          ++list.nextNumber;
        }
        line(open + ">");
        stack_.push_back({Container::Item});
        int more = quotes - countOf(Container::Quote);
        openQuotes(more);
        return b.kind == BlockKind::ListItem && more <= 0;
      }
    }
    openQuotes(quotes - countOf(Container::Quote));
    return false;
  }

  bool ownListOpen(int listId, int listsKept) const {
    int position = 0;
    for (const Container& c : stack_) {
      if (c.kind != Container::List) continue;
      if (++position == listsKept) return c.listId == listId;
    }
    return false;
  }

  int countOf(Container::Kind kind) const {
    return static_cast<int>(std::count_if(stack_.begin(), stack_.end(),
                                          [&](const Container& c) { return c.kind == kind; }));
  }

  void openQuotes(int n) {
    for (int i = 0; i < n; ++i) {
      line("<blockquote>");
      stack_.push_back({Container::Quote});
    }
  }

  void closeTo(std::size_t size) {
    while (stack_.size() > size) {
      switch (stack_.back().kind) {
        case Container::Quote:
          line("</blockquote>");
          break;
        case Container::List:
          line(stack_.back().numbered ? "</ol>" : "</ul>");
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
  std::string out_;
};

}  // namespace

std::string sceneXhtml(const std::vector<TextBlock>& blocks) {
  Writer writer;
  for (const TextBlock& b : blocks) writer.block(b);
  return writer.finish();
}

}  // namespace velnor::epub
