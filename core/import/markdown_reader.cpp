// Markdown through cmark: its document tree becomes chapters, scenes and the editor's blocks.
#include <cmark.h>

#include <memory>

#include "core/import/builder.h"

namespace velnor::import {
namespace {

// Freeing the root frees the whole tree, so the node pointers used in read() are valid only while
// its doc lives.
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// read() walks the top level of cmark's tree. Headings of level 1 and 2 and scene breaks steer the
// builder; other blocks become HTML through blockHtml() and inlines() and go into the open scene's
// body. The builder keeps its state between blocks, so one reader serves one document.
class MarkdownReader {
 public:
  MarkdownReader(const RestoreLimits& limits, ImportedManuscript& out)
      : limits_(limits), out_(out), builder_(out) {}

  void read(const std::string& text);

 private:
  void inlines(cmark_node* n, InlineText& text, uint8_t marks, int depth);
  std::string blockHtml(cmark_node* n, int depth);
  std::string plain(cmark_node* n);

  const RestoreLimits& limits_;
  ImportedManuscript& out_;
  ManuscriptBuilder builder_;
};

// marks is passed by value, so formatting ends with its node: bold text inside an italic phrase
// gets both bits, and the text after the phrase gets neither.
void MarkdownReader::inlines(cmark_node* n, InlineText& text, uint8_t marks, int depth) {
  checkDepth(depth, limits_);
  for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
    switch (cmark_node_get_type(c)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        text.text(cmark_node_get_literal(c), marks);
        break;
      case CMARK_NODE_SOFTBREAK:
        // Without the space, the last word of one source line and the first of the next would run
        // together.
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
        // Keeps the link's words and drops its address.
        inlines(c, text, marks, depth + 1);
        break;
      case CMARK_NODE_IMAGE:
        ++out_.leftOut.images;
        break;
      default:  // raw HTML is not the writer's text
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
    // Headings get here only from inside a quote or list, where they become ordinary paragraphs;
    // read() handles the top-level ones itself.
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING: {
      InlineText text;
      inlines(n, text, 0, depth + 1);
      return "<p>" + text.html() + "</p>";
    }
    case CMARK_NODE_CODE_BLOCK: {
      InlineText text;
      std::string literal = cmark_node_get_literal(n);
      // cmark ends the literal with a newline, which would otherwise add an empty last line.
      if (!literal.empty() && literal.back() == '\n') literal.pop_back();
      std::size_t at = 0;
      for (;;) {
        std::size_t end = literal.find('\n', at);
        // On the last line end is npos, so end - at is far too long a count; substr() cuts it to
        // what is left.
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
      // A list starting at 3 keeps its number as an attribute; one starting at 1, the HTML
      // default, or at 0 gets none.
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
      // Inside a quote or list a rule stays a rule; read() ends scenes only at top-level ones.
      return "<hr>";
    default:  // raw HTML blocks
      return "";
  }
}

// Front matter: a first line "---", lines up to "---" or "...", and a "title:" among them.
std::string frontMatterTitle(std::string& text) {
  // The text is changed only once the closing line is found. Left in place, a closing "---" would
  // make cmark read the lines above it as a level-2 heading, and so as a scene title.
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
    if (line.compare(0, 6, "title:") == 0) {
      title = trimmed(line.substr(6));
      // Removes one matching pair of quotes. The length test keeps a lone quote mark from being
      // taken as both ends.
      if (title.size() >= 2 && (title.front() == '"' || title.front() == '\'') &&
          title.back() == title.front())
        title = title.substr(1, title.size() - 2);
    }
    at = end + 1;
  }
  return "";  // no closing line: not front matter
}

void MarkdownReader::read(const std::string& source) {
  std::string text = source;
  // CR LF and a lone CR both become LF. This has to come before frontMatterTitle(), which looks
  // for "---" followed directly by LF.
  for (std::size_t i = 0; (i = text.find('\r', i)) != std::string::npos;) {
    if (i + 1 < text.size() && text[i + 1] == '\n')
      text.erase(i, 1);
    else
      text[i] = '\n';
  }
  out_.title = frontMatterTitle(text);
  std::unique_ptr<cmark_node, NodeDeleter> doc(
      cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT));
  for (cmark_node* n = cmark_node_first_child(doc.get()); n; n = cmark_node_next(n)) {
    cmark_node_type type = cmark_node_get_type(n);
    if (type == CMARK_NODE_HEADING && cmark_node_get_heading_level(n) <= 2) {
      std::string title = plain(n);
      if (title.empty())
        builder_.sceneBreak();  // a lone "#" is a scene break, not a chapter without a name
      else if (cmark_node_get_heading_level(n) == 1)
        builder_.chapter(title);
      else
        builder_.sceneTitle(title);
      continue;
    }
    if (type == CMARK_NODE_THEMATIC_BREAK ||
        (type == CMARK_NODE_PARAGRAPH && isSceneBreakText(plain(n)))) {
      builder_.sceneBreak();
      continue;
    }
    // Skipped before body() is called, since body() opens a scene, and a chapter too if there is
    // none, even when nothing is added.
    if (type == CMARK_NODE_HTML_BLOCK) continue;
    if (type == CMARK_NODE_HEADING) {
      InlineText heading;
      inlines(n, heading, 0, 1);
      builder_.body().heading(heading);
      continue;
    }
    std::string html = blockHtml(n, 1);
    // A paragraph holding only a picture ends up here: blockHtml() has counted the picture, and no
    // scene is opened for it.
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
