#include "core/store/story_figures.h"

#include <algorithm>

#include "core/base/numbers.h"

namespace velnor {
namespace {

void later(std::string& latest, const std::string& at) {
  if (at > latest) latest = at;
}

}  // namespace

void StoryFigures::add(const Part& part) {
  ++parts;
  later(last_update, part.updated_at);
}

void StoryFigures::add(const Chapter& chapter) {
  ++chapters;
  later(last_update, chapter.updated_at);
}

void StoryFigures::add(const Scene& scene) {
  ++scenes;
  words += std::clamp<int64_t>(scene.word_count.value_or(0), 0, kMaxWordCount);
  later(last_update, scene.updated_at);
}

Json StoryFigures::toJson() const {
  return Json{{"id", id},
              {"words", words},
              {"scenes", scenes},
              {"chapters", chapters},
              {"parts", parts},
              {"last_update", last_update}};
}

std::unordered_map<std::string, StoryFigures> storyFigures(
    const std::vector<Story>& stories, const std::vector<Part>& parts,
    const std::vector<Chapter>& chapters, const std::vector<Scene>& scenes,
    const std::unordered_set<std::string>* wanted) {
  std::unordered_map<std::string, StoryFigures> out;
  for (const auto& s : stories) {
    if (s.deleted_at || (wanted && !wanted->count(s.id))) continue;
    StoryFigures& f = out[s.id];
    f.id = s.id;
    f.last_update = s.updated_at;
  }
  auto into = [&](const auto& rows) {
    for (const auto& r : rows) {
      if (r.deleted_at) continue;
      auto it = out.find(r.story_id);
      if (it != out.end()) it->second.add(r);
    }
  };
  into(parts);
  into(chapters);
  into(scenes);
  return out;
}

}  // namespace velnor
