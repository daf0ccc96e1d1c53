#pragma once
// The content of one story as every writer walks it; internal to the exports.
#include <optional>
#include <string>
#include <vector>

#include "core/export/export.h"

namespace velnor {

struct OutlineChapter {
  const Chapter* chapter = nullptr;
  std::optional<std::string> partTitle;  // the part's title when the chapter has a held part
  std::vector<const Scene*> scenes;      // live scenes by position
};

// The story's chapters in export order with their scenes. Pointers into `content`.
std::vector<OutlineChapter> outlineOf(const StoryContent& content);

// The point-of-view character or location a scene names, when one with that id is held.
const Character* findCharacter(const StoryContent& content, const OptText& id);
const Location* findLocation(const StoryContent& content, const OptText& id);

// The text of a nullable column; empty when null.
inline std::string textOf(const OptText& value) {
  return value ? *value : std::string();
}

}  // namespace velnor
