/*
 * Picks and orders the chapters and scenes that the export writers print. orderedChapters filters
 * one story's live rows and groups them by part; outlineOf builds on it, giving each chapter its
 * part title and sorted scenes, so a writer can walk one list from start to end. Rows come back as
 * pointers into the caller's vectors, which must outlive the result and must not be resized or
 * reordered while it is in use. The sorts are stable, so rows with equal positions keep their
 * input order.
 */
#include <algorithm>
#include <unordered_map>

#include "core/export/export.h"
#include "core/export/outline.h"

namespace velnor {

// With part A at position 2, part B at position 1, and chapters c1 in A, c2 without a part and c3
// in B, the result is c2, c3, c1.
std::vector<const Chapter*> orderedChapters(const Story& story,
                                            const std::vector<Chapter>& chapters,
                                            const std::vector<Part>& parts) {
  std::vector<const Part*> liveParts;
  for (const Part& p : parts)
    if (p.story_id == story.id && !p.deleted_at) liveParts.push_back(&p);
  std::stable_sort(liveParts.begin(), liveParts.end(),
                   [](const Part* a, const Part* b) { return a->position < b->position; });

  std::vector<const Chapter*> unassigned;
  std::unordered_map<std::string, std::vector<const Chapter*>> byPart;
  for (const Chapter& c : chapters) {
    if (c.story_id != story.id || c.deleted_at) continue;
    if (!c.part_id || c.part_id->empty())
      unassigned.push_back(&c);
    else
      byPart[*c.part_id].push_back(&c);
  }
  auto byPosition = [](const Chapter* a, const Chapter* b) { return a->position < b->position; };
  std::stable_sort(unassigned.begin(), unassigned.end(), byPosition);
  std::vector<const Chapter*> ordered = std::move(unassigned);
  // A chapter whose part is not among the live parts (a deleted part) is left out.
  for (const Part* p : liveParts) {
    auto it = byPart.find(p->id);
    if (it == byPart.end()) continue;
    std::stable_sort(it->second.begin(), it->second.end(), byPosition);
    ordered.insert(ordered.end(), it->second.begin(), it->second.end());
    byPart.erase(it);  // two live parts cannot share an id, but never list a chapter twice
  }
  return ordered;
}

std::vector<const Scene*> scenesOfChapter(const Chapter& chapter,
                                          const std::vector<Scene>& scenes) {
  std::vector<const Scene*> out;
  for (const Scene& s : scenes)
    if (s.chapter_id == chapter.id && !s.deleted_at) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(),
                   [](const Scene* a, const Scene* b) { return a->position < b->position; });
  return out;
}

// Matches on id alone, so the title of a deleted part is returned too; orderedChapters, by
// contrast, looks at live parts only.
std::optional<std::string> partTitleOf(const Chapter& chapter, const std::vector<Part>& parts) {
  if (!chapter.part_id) return std::nullopt;
  for (const Part& p : parts)
    if (p.id == *chapter.part_id) return p.title;
  return std::nullopt;
}

// Groups all live scenes in one pass, where calling scenesOfChapter for each chapter would scan
// the whole scene list every time.
std::vector<OutlineChapter> outlineOf(const StoryContent& content) {
  std::unordered_map<std::string, std::vector<const Scene*>> scenesByChapter;
  for (const Scene& s : content.scenes)
    if (!s.deleted_at) scenesByChapter[s.chapter_id].push_back(&s);
  std::unordered_map<std::string, const Part*> partsById;
  // Deleted parts are indexed as well, but orderedChapters has already dropped the chapters that
  // belong to them, so their titles do not reach the outline.
  for (const Part& p : content.parts) partsById.emplace(p.id, &p);

  std::vector<OutlineChapter> outline;
  for (const Chapter* c : orderedChapters(content.story, content.chapters, content.parts)) {
    OutlineChapter entry;
    entry.chapter = c;
    if (c->part_id) {
      auto it = partsById.find(*c->part_id);
      if (it != partsById.end()) entry.partTitle = it->second->title;
    }
    auto it = scenesByChapter.find(c->id);
    if (it != scenesByChapter.end()) {
      // Moving the group out and erasing its key hands each group over once; a second chapter with
      // the same id would get no scenes.
      entry.scenes = std::move(it->second);
      std::stable_sort(entry.scenes.begin(), entry.scenes.end(),
                       [](const Scene* a, const Scene* b) { return a->position < b->position; });
      scenesByChapter.erase(it);
    }
    outline.push_back(std::move(entry));
  }
  return outline;
}

// Returns null for an unset, empty or unknown id, so callers must test the pointer before they use
// it.
const Character* findCharacter(const StoryContent& content, const OptText& id) {
  if (!id || id->empty()) return nullptr;
  for (const Character& c : content.characters)
    if (c.id == *id) return &c;
  return nullptr;
}

const Location* findLocation(const StoryContent& content, const OptText& id) {
  if (!id || id->empty()) return nullptr;
  for (const Location& l : content.locations)
    if (l.id == *id) return &l;
  return nullptr;
}

}  // namespace velnor
