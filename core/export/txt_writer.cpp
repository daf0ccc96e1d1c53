#include <string>

#include "core/export/export.h"
#include "core/export/outline.h"

namespace velnor {

std::string buildTxt(const StoryContent& content) {
  const Story& story = content.story;
  std::string out;
  // Underlines are as long as the page measures the title: one mark per UTF-16 unit.
  out += story.title + "\n" + std::string(utf16Length(story.title), '=') + "\n\n";
  if (story.synopsis && !story.synopsis->empty()) out += *story.synopsis + "\n\n";
  for (const OutlineChapter& entry : outlineOf(content)) {
    const std::string& title = entry.chapter->title;
    out += "\n" + title + "\n" + std::string(utf16Length(title), '-') + "\n\n";
    for (const Scene* scene : entry.scenes) {
      if (!scene->title.empty()) out += "[" + scene->title + "]\n\n";
      if (scene->content && !scene->content->empty())
        out += htmlToPlainText(*scene->content) + "\n\n";
      out += "* * *\n\n";
    }
  }
  return out;
}

}  // namespace velnor
