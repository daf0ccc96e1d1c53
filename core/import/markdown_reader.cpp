// Markdown through cmark-gfm (CommonMark with GitHub's strike-through): its document tree
// becomes chapters, scenes and the editor's blocks.
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/export/gfm.h"
#include "core/import/builder.h"

namespace velnor::import {
namespace {

using gfm::NodeDeleter;

// The marker Velnor's Markdown export puts on a level-1 heading that names a part.
constexpr const char* kPartMarker = "<!-- part -->";

// Inline HTML a writer may use for a mark Markdown has no syntax for: the mark it opens or
// closes (`closing` set), or 0 for any other tag; `lineBreak` for <br>.
uint8_t inlineTagMark(const char* literal, bool& closing, bool& lineBreak) {
  std::string tag;
  for (const char* c = literal; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c)))
      tag += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  closing = tag.compare(0, 2, "</") == 0;
  std::string name = tag.substr(closing ? 2 : 1);
  if (!name.empty() && name.back() == '>') name.pop_back();
  if (!name.empty() && name.back() == '/') name.pop_back();
  lineBreak = !closing && name == "br";
  if (name == "u") return kUnderline;
  if (name == "em" || name == "i") return kItalic;
  if (name == "strong" || name == "b") return kBold;
  if (name == "s" || name == "del" || name == "strike") return kStrike;
  return 0;
}

bool isRuleHtml(const char* literal) {
  std::string tag;
  for (const char* c = literal; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c)))
      tag += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return tag == "<hr>" || tag == "<hr/>";
}

class MarkdownReader {
 public:
  MarkdownReader(const RestoreLimits& limits, ImportedManuscript& out)
      : limits_(limits), out_(out), builder_(out) {}

  void read(const std::string& text);

 private:
  void inlines(cmark_node* n, InlineText& text, uint8_t outer, int depth);
  std::string blockHtml(cmark_node* n, int depth);
  std::string plain(cmark_node* n);
  bool isPartHeading(cmark_node* heading);

  const RestoreLimits& limits_;
  ImportedManuscript& out_;
  ManuscriptBuilder builder_;
};

void MarkdownReader::inlines(cmark_node* n, InlineText& text, uint8_t outer, int depth) {
  checkDepth(depth, limits_);
  uint8_t tagged = 0;  // marks opened by inline HTML among these children
  for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
    uint8_t marks = outer | tagged;
    cmark_node_type type = cmark_node_get_type(c);
    if (type == CMARK_NODE_STRIKETHROUGH) {
      inlines(c, text, marks | kStrike, depth + 1);
      continue;
    }
    switch (type) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        text.text(cmark_node_get_literal(c), marks);
        break;
      case CMARK_NODE_SOFTBREAK:
        text.text(" ", marks);
        break;
      case CMARK_NODE_LINEBREAK:
        text.lineBreak(marks);
        break;
      case CMARK_NODE_EMPH:
        inlines(c, text, marks | kItalic, depth + 1);
        break;
      case CMARK_NODE_STRONG:
        inlines(c, text, marks | kBold, depth + 1);
        break;
      case CMARK_NODE_LINK:
        inlines(c, text, marks, depth + 1);
        break;
      case CMARK_NODE_IMAGE:
        ++out_.leftOut.images;
        break;
      case CMARK_NODE_HTML_INLINE: {
        bool closing = false, lineBreak = false;
        uint8_t mark = inlineTagMark(cmark_node_get_literal(c), closing, lineBreak);
        if (lineBreak) text.lineBreak(marks);
        tagged =
            closing ? static_cast<uint8_t>(tagged & ~mark) : static_cast<uint8_t>(tagged | mark);
        break;
      }
      default:  // other raw HTML is not the writer's text
        break;
    }
  }
}

// The text alone, to recognise a scene break; pictures are counted when the block is written.
std::string MarkdownReader::plain(cmark_node* n) {
  // blockHtml() sends an ordinary paragraph through inlines() a second time; without the restore,
  // one picture would count as two.
  LeftOut counted = out_.leftOut;
  InlineText text;
  inlines(n, text, 0, 1);
  out_.leftOut = counted;
  return trimmed(text.plain());
}

bool MarkdownReader::isPartHeading(cmark_node* heading) {
  for (cmark_node* c = cmark_node_first_child(heading); c; c = cmark_node_next(c))
    if (cmark_node_get_type(c) == CMARK_NODE_HTML_INLINE &&
        std::strcmp(cmark_node_get_literal(c), kPartMarker) == 0)
      return true;
  return false;
}

// A block inside a scene, with whatever it holds.
std::string MarkdownReader::blockHtml(cmark_node* n, int depth) {
  checkDepth(depth, limits_);
  std::string inner;
  auto children = [&] {
    std::string html;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
      html += blockHtml(c, depth + 1);
    return html;
  };
  switch (cmark_node_get_type(n)) {
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING: {
      InlineText text;
      inlines(n, text, 0, depth + 1);
      int level =
          cmark_node_get_type(n) == CMARK_NODE_HEADING ? cmark_node_get_heading_level(n) : 0;
      if (level >= 4) {
        std::string tag = "h" + std::to_string(level - 3);
        return "<" + tag + ">" + text.html() + "</" + tag + ">";
      }
      return "<p>" + text.html() + "</p>";
    }
    case CMARK_NODE_CODE_BLOCK: {
      InlineText text;
      std::string literal = cmark_node_get_literal(n);
      if (!literal.empty() && literal.back() == '\n') literal.pop_back();
      std::size_t at = 0;
      for (;;) {
        std::size_t end = literal.find('\n', at);
        text.text(literal.substr(at, end - at), 0);
        if (end == std::string::npos) break;
        text.lineBreak(0);
        at = end + 1;
      }
      return "<p>" + text.html() + "</p>";
    }
    case CMARK_NODE_BLOCK_QUOTE:
      inner = children();
      return inner.empty() ? "" : "<blockquote>" + inner + "</blockquote>";
    case CMARK_NODE_LIST: {
      inner = children();
      if (inner.empty()) return "";
      if (cmark_node_get_list_type(n) == CMARK_BULLET_LIST) return "<ul>" + inner + "</ul>";
      int start = cmark_node_get_list_start(n);
      return (start != 1 && start > 0 ? "<ol start=\"" + std::to_string(start) + "\">"
                                      : std::string("<ol>")) +
             inner + "</ol>";
    }
    case CMARK_NODE_ITEM: {
      inner = children();
      // An item begins with a paragraph in the editor.
      if (inner.compare(0, 3, "<p>") != 0 && inner.compare(0, 3, "<p ") != 0)
        inner = "<p></p>" + inner;
      return "<li>" + inner + "</li>";
    }
    case CMARK_NODE_THEMATIC_BREAK:
      return "<hr>";
    case CMARK_NODE_HTML_BLOCK:
      return isRuleHtml(cmark_node_get_literal(n)) ? "<hr>" : "";
    default:
      return "";
  }
}

// A front-matter value on one line: plain, or quoted as YAML quotes it ('it''s', "say \"hi\"").
std::string frontMatterValue(std::string_view raw) {
  std::string value = trimmed(raw);
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
      value.back() != value.front())
    return value;
  char quote = value.front();
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    char c = value[i];
    if (quote == '\'' && c == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) {
      out += '\'';
      ++i;
    } else if (quote == '"' && c == '\\' && i + 2 < value.size() &&
               (value[i + 1] == '"' || value[i + 1] == '\\')) {
      out += value[++i];
    } else {
      out += c;
    }
  }
  return out;
}

// Front matter: a first line "---", lines up to "---" or "...", and a "title:" among them.
std::string frontMatterTitle(std::string& text) {
  if (text.compare(0, 4, "---\n") != 0) return "";
  std::size_t at = 4;
  std::string title;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line == "---" || line == "...") {
      text.erase(0, std::min(end + 1, text.size()));
      return title;
    }
    if (line.compare(0, 6, "title:") == 0) title = frontMatterValue(line.substr(6));
    at = end + 1;
  }
  return "";  // no closing line: not front matter
}

// Every line end ("\r\n", "\r") as "\n", in one pass.
std::string withLineFeeds(const std::string& source) {
  std::string text;
  text.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\r') {
      text += source[i];
    } else {
      text += '\n';
      if (i + 1 < source.size() && source[i + 1] == '\n') ++i;
    }
  }
  return text;
}

// The Markdown library keeps every "![" that is never closed and walks them all at each link
// after it, so a paragraph with thousands of both takes quadratic time. No manuscript has a
// thousand pictures in one paragraph: past that, a paragraph's "![" are read as text.
constexpr std::size_t kMaxImageOpenersInParagraph = 1000;

void defuseImageOpeners(std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    std::size_t openers = 0;
    for (std::size_t i = start; i + 1 < end; ++i)
      if (text[i] == '!' && text[i + 1] == '[') ++openers;
    if (openers > kMaxImageOpenersInParagraph) {
      std::string block;
      block.reserve(end - start + openers);
      for (std::size_t i = start; i < end; ++i) {
        block += text[i];
        if (text[i] == '!' && i + 1 < end && text[i + 1] == '[') block += '\\';
      }
      text.replace(start, end - start, block);
      end = start + block.size();
    }
    start = end + 2;
  }
}

void MarkdownReader::read(const std::string& source) {
  std::string text = withLineFeeds(source);
  defuseImageOpeners(text);
  out_.title = frontMatterTitle(text);
  int options = CMARK_OPT_DEFAULT | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(options),
                                                                     &cmark_parser_free);
  cmark_parser_attach_syntax_extension(parser.get(), gfm::strikethroughExtension());
  cmark_parser_feed(parser.get(), text.data(), text.size());
  std::unique_ptr<cmark_node, NodeDeleter> doc(cmark_parser_finish(parser.get()));
  // A paragraph that begins with a backslash ("\\* \\* \\*", "\\#") is text the writer typed,
  // escaped so that it is not read as a break.
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  auto escaped = [&](cmark_node* n) {
    int line = cmark_node_get_start_line(n), column = cmark_node_get_start_column(n);
    if (line < 1 || column < 1 || static_cast<std::size_t>(line) > lineStarts.size()) return false;
    std::size_t at = lineStarts[line - 1] + column - 1;
    return at < text.size() && text[at] == '\\';
  };
  std::optional<std::string> part;  // chapters after a part heading belong to that part
  for (cmark_node* n = cmark_node_first_child(doc.get()); n; n = cmark_node_next(n)) {
    cmark_node_type type = cmark_node_get_type(n);
    if (type == CMARK_NODE_HEADING && cmark_node_get_heading_level(n) <= 2) {
      std::string title = plain(n);
      if (title.empty() && !cmark_node_first_child(n)) {
        // A lone "#" is a scene break, not a chapter without a name.
        builder_.sceneBreak(!out_.chapters.empty());
      } else if (cmark_node_get_heading_level(n) == 1) {
        // A heading holding only a comment is a chapter (or part) without a name.
        if (isPartHeading(n)) {
          part = title;
          continue;
        }
        if (part) builder_.part(*part);
        builder_.chapter(title);
      } else {
        builder_.sceneTitle(title);
      }
      continue;
    }
    // A break where no scene is open stands for an empty scene: Velnor writes one after every
    // scene, so two in a row have an empty scene between them. Before the first heading there
    // is no chapter for it yet, and a break there is only decoration.
    if (type == CMARK_NODE_THEMATIC_BREAK ||
        (type == CMARK_NODE_PARAGRAPH && isSceneBreakText(plain(n)) && !escaped(n))) {
      builder_.sceneBreak(!out_.chapters.empty());
      continue;
    }
    if (type == CMARK_NODE_HTML_BLOCK) {
      // "<hr>" is a rule inside the scene, as Velnor writes one; other raw HTML is left out.
      if (isRuleHtml(cmark_node_get_literal(n))) builder_.body().rule();
      continue;
    }
    if (type == CMARK_NODE_HEADING) {
      // "###" and "######" are the smallest heading; "####" and "#####" the larger two.
      int level = cmark_node_get_heading_level(n);
      InlineText heading;
      inlines(n, heading, 0, 1);
      builder_.body().heading(heading, level <= 3 ? 3 : level - 3);
      continue;
    }
    std::string html = blockHtml(n, 1);
    if (html == "<p></p>") continue;
    builder_.body().raw(html);
  }
  builder_.finish();
}

}  // namespace

void readMarkdown(std::string text, const RestoreLimits& limits, ImportedManuscript& out) {
  MarkdownReader(limits, out).read(text);
}

}  // namespace velnor::import
