// Plain text: paragraphs between blank lines, headings underlined with "=" or "-", scene-break
// lines. A file that begins with one "=" heading and has "-" headings after it (Velnor's own text
// export) takes the first as the story's title, the text before the first "-" heading as its
// synopsis, and a "[Title]" line that opens a scene as that scene's title.
#include <vector>

#include "core/import/builder.h"

namespace velnor::import {
namespace {

bool isUnderline(const std::string& line, char mark) {
  std::string t = trimmed(line);
  if (t.size() < 3) return false;
  for (char c : t)
    if (c != mark) return false;
  return true;
}

struct Line {
  std::string text;
  int heading = 0;  // 1 for "=", 2 for "-", on the heading's text line
  bool underline = false;
};

}  // namespace

void readText(std::string text, ImportedManuscript& out) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({std::move(line)});
    at = end + 1;
  }
  int equals = 0, dashes = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (trimmed(lines[i - 1].text).empty() || lines[i - 1].underline) continue;
    // A heading's text stands alone: a blank line (or the start) before it.
    if (i >= 2 && !trimmed(lines[i - 2].text).empty() && !lines[i - 2].underline) continue;
    for (auto [mark, level] : {std::pair{'=', 1}, std::pair{'-', 2}}) {
      if (!isUnderline(lines[i].text, mark)) continue;
      lines[i - 1].heading = level;
      lines[i].underline = true;
      (level == 1 ? equals : dashes)++;
    }
  }
  bool ownExport = false;
  for (const Line& l : lines) {
    if (l.heading == 0 && !trimmed(l.text).empty()) break;
    if (l.heading == 1) ownExport = equals == 1 && dashes > 0;
    if (l.heading) break;
  }

  // Without a single blank line between lines of text, every line is a paragraph of its own.
  bool blankLines = false;
  for (std::size_t i = 1; i + 1 < lines.size() && !blankLines; ++i)
    blankLines = trimmed(lines[i].text).empty() && !trimmed(lines[i - 1].text).empty();

  ManuscriptBuilder builder(out);
  std::string paragraph;
  bool seenChapter = false;
  std::string synopsis;
  auto flush = [&] {
    std::string p = trimmed(paragraph);
    paragraph.clear();
    if (p.empty()) return;
    if (isSceneBreakText(p)) return builder.sceneBreak(ownExport);
    if (ownExport && !seenChapter) {
      synopsis += (synopsis.empty() ? "" : "\n\n") + p;
      return;
    }
    if (ownExport && !builder.sceneOpen() && p.size() > 2 && p.front() == '[' && p.back() == ']' &&
        p.find('\n') == std::string::npos)
      return builder.sceneTitle(p.substr(1, p.size() - 2));
    InlineText inline_;
    inline_.text(p, 0);
    builder.body().paragraph(inline_);
  };
  for (const Line& l : lines) {
    if (l.underline) continue;
    if (l.heading) {
      flush();
      std::string title = trimmed(l.text);
      if (ownExport && l.heading == 1) {
        out.title = title;
      } else if ((ownExport ? 2 : 1) == l.heading) {
        builder.chapter(title);
        seenChapter = true;
      } else {
        builder.sceneTitle(title);
      }
      continue;
    }
    if (trimmed(l.text).empty()) {
      flush();
      continue;
    }
    // A scene-break line ends its paragraph even without blank lines around it.
    if (isSceneBreakText(l.text)) {
      flush();
      paragraph = l.text;
      flush();
      continue;
    }
    if (!paragraph.empty()) paragraph += '\n';
    paragraph += l.text;
    if (!blankLines) flush();
  }
  flush();
  if (!synopsis.empty()) out.synopsis = synopsis;
  builder.finish();
}

}  // namespace velnor::import
