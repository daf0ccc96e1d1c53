/*
 * Builds a scene's HTML in two layers: one object gathers marked runs of text for a single block,
 * the other wraps the rendered block in tags and appends it to one growing string. An open quote
 * and a stack of open lists carry over between block calls, so neighbouring quoted paragraphs or
 * list items share a wrapper, and a block of another kind first closes what it cannot continue. A
 * quote and a list are never open together. After the last block, finish() writes the closing tags
 * still owed and moves the string out.
 */
#include "core/import/scene_html.h"

namespace velnor::import {
namespace {

// The fixed nesting order, outermost first. html() compares open tags position by position, so
// equal mark sets must give equal sequences.
constexpr uint8_t kMarkOrder[] = {kBold, kItalic, kUnderline, kStrike};

const char* tagOf(uint8_t mark) {
  switch (mark) {
    case kBold:
      return "strong";
    case kItalic:
      return "em";
    case kUnderline:
      return "u";
    default:
      return "s";
  }
}

bool isSourceSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall under the
    // control-character test below.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      out += "&nbsp;";
      // The no-break space is two bytes in UTF-8, C2 A0; the second is skipped here.
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      // Control characters carry nothing a writer meant; the editor cannot type them either.
    } else {
      out += static_cast<char>(c);
    }
  }
}

// The attribute the editor writes for a block's alignment.
const char* alignAttribute(TextAlign align) {
  switch (align) {
    case TextAlign::Left:
      return " style=\"text-align: left\"";
    case TextAlign::Center:
      return " style=\"text-align: center\"";
    case TextAlign::Right:
      return " style=\"text-align: right\"";
    case TextAlign::Justify:
      return " style=\"text-align: justify\"";
    default:
      return "";
  }
}

}  // namespace

void InlineText::text(std::string_view text, uint8_t marks) {
  if (text.empty()) return;
  if (!runs_.empty() && !runs_.back().lineBreak && runs_.back().marks == marks)
    runs_.back().text += text;
  else
    runs_.push_back({std::string(text), marks, false});
}

void InlineText::lineBreak(uint8_t marks) {
  runs_.push_back({"", marks, true});
}

// Line breaks alone count as empty, since their runs hold no text; a no-break space counts as
// content.
bool InlineText::empty() const {
  for (const Run& r : runs_)
    for (char c : r.text)
      if (!isSourceSpace(c)) return false;
  return true;
}

std::string InlineText::plain() const {
  std::string out;
  for (const Run& r : runs_) out += r.lineBreak ? std::string("\n") : r.text;
  return out;
}

std::string InlineText::html() {
  // White space first, as the editor's reader collapses and strips it.
  std::vector<Run> kept;
  // Both flags outlive a run, so "a " followed by " b" under other marks still yields one space,
  // kept in the first run.
  bool atStart = true, afterSpace = false;
  for (Run& r : runs_) {
    if (r.lineBreak) {
      kept.push_back(r);
      atStart = true;
      afterSpace = false;
      continue;
    }
    std::string text;
    for (char c : r.text) {
      if (isSourceSpace(c)) {
        if (atStart || afterSpace) continue;
        text += ' ';
        afterSpace = true;
      } else {
        text += c;
        atStart = afterSpace = false;
      }
    }
    // A run collapsed to nothing is dropped, or it would leave an empty pair of mark tags.
    if (!text.empty()) kept.push_back({std::move(text), r.marks, false});
  }
  // A line break or a space at the end of a block shows nothing and would not survive a reload.
  while (!kept.empty()) {
    // Loops because each removal can expose more: for "a ", " ", break, the break goes, then the
    // blank run, then the space after "a".
    Run& last = kept.back();
    if (last.lineBreak) {
      kept.pop_back();
      continue;
    }
    while (!last.text.empty() && last.text.back() == ' ') last.text.pop_back();
    if (last.text.empty()) {
      kept.pop_back();
      continue;
    }
    break;
  }

  std::string out;
  std::vector<uint8_t> open;
  for (const Run& r : kept) {
    std::vector<uint8_t> marks;
    for (uint8_t m : kMarkOrder)
      if (r.marks & m) marks.push_back(m);
    // Length of the shared outer prefix. From bold to bold+italic it is 1, so only <em> opens;
    // from there to italic alone it is 0, so both close and <em> opens again.
    std::size_t keep = 0;
    while (keep < open.size() && keep < marks.size() && open[keep] == marks[keep]) ++keep;
    while (open.size() > keep) {
      out += "</";
      out += tagOf(open.back());
      out += '>';
      open.pop_back();
    }
    for (std::size_t i = keep; i < marks.size(); ++i) {
      out += '<';
      out += tagOf(marks[i]);
      out += '>';
      open.push_back(marks[i]);
    }
    if (r.lineBreak)
      out += "<br>";
    else
      appendEscaped(out, r.text);
  }
  while (!open.empty()) {
    out += "</";
    out += tagOf(open.back());
    out += '>';
    open.pop_back();
  }
  return out;
}

void SceneHtml::openQuote(bool quoted) {
  if (quoted == inQuote_) return;
  html_ += quoted ? "<blockquote>" : "</blockquote>";
  inQuote_ = quoted;
}

void SceneHtml::paragraph(InlineText& text, bool quoted, TextAlign align) {
  endLists();
  openQuote(quoted);
  html_ += "<p";
  html_ += alignAttribute(align);
  html_ += ">" + text.html() + "</p>";
}

void SceneHtml::heading(InlineText& text, int level, TextAlign align) {
  endLists();
  openQuote(false);
  const char* tag = level <= 1 ? "h1" : level == 2 ? "h2" : "h3";
  html_ += std::string("<") + tag + alignAttribute(align) + ">" + text.html() + "</" + tag + ">";
}

void SceneHtml::listItem(InlineText& text, int level, ListKind kind, int start, char type,
                         TextAlign align) {
  openQuote(false);
  if (level < 0) level = 0;
  // With one list open, level 3 becomes 1, so at most one list opens per item.
  if (static_cast<std::size_t>(level) > lists_.size()) level = static_cast<int>(lists_.size());
  auto closeTop = [this] {
    if (lists_.back().itemOpen) html_ += "</li>";
    html_ += lists_.back().kind == ListKind::Bullet ? "</ul>" : "</ol>";
    lists_.pop_back();
  };
  while (lists_.size() > static_cast<std::size_t>(level) + 1) closeTop();
  // A list of the other kind at the same level is closed, and the block below opens its
  // replacement.
  if (lists_.size() == static_cast<std::size_t>(level) + 1 && lists_.back().kind != kind)
    closeTop();
  // The parent's <li> is still open here, so a nested list lands inside it, after its paragraph.
  if (lists_.size() == static_cast<std::size_t>(level)) {
    if (kind == ListKind::Bullet) {
      html_ += "<ul>";
    } else {
      html_ += "<ol";
      // Start and type are read only when a list opens; later items cannot change them. 1 is
      // HTML's default and needs no attribute.
      if (start != 1 && start > 0 && start < 1'000'000'000)
        html_ += " start=\"" + std::to_string(start) + "\"";
      if (type == 'a' || type == 'A' || type == 'i' || type == 'I')
        html_ += std::string(" type=\"") + type + "\"";
      html_ += ">";
    }
    lists_.push_back({kind, false});
  }
  if (lists_.back().itemOpen) html_ += "</li>";
  html_ += "<li><p";
  html_ += alignAttribute(align);
  html_ += ">" + text.html() + "</p>";
  // The <li> stays open for a deeper list; the next item at this level or the list's closing ends
  // it.
  lists_.back().itemOpen = true;
}

void SceneHtml::rule() {
  endLists();
  openQuote(false);
  html_ += "<hr>";
}

void SceneHtml::raw(const std::string& html) {
  endLists();
  openQuote(false);
  html_ += html;
}

void SceneHtml::endLists() {
  while (!lists_.empty()) {
    if (lists_.back().itemOpen) html_ += "</li>";
    html_ += lists_.back().kind == ListKind::Bullet ? "</ul>" : "</ol>";
    lists_.pop_back();
  }
}

std::string SceneHtml::finish() {
  endLists();
  openQuote(false);
  if (html_.empty()) return "<p></p>";
  return std::move(html_);
}

}  // namespace velnor::import
