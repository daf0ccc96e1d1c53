/*
 * Works out per-story totals of words, scenes, chapters and parts, along with the latest change
 * time, in two ways. storyFigures walks lists already in memory and lets the add overloads do the
 * counting, while storyFiguresFromDatabase has SQL group and sum the rows. Both first create an
 * entry for each live story asked for, then fill in only entries that exist, so a story without
 * rows still gets zeros and its own update time.
 */
#include "core/store/story_figures.h"

#include <algorithm>

#include "core/base/numbers.h"
#include "core/store/database.h"

namespace velnor {
namespace {

// Compares timestamps as text, which gives the later one only while they all share a format that
// sorts in time order.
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
  // A missing or negative count adds 0 and an oversized one adds kMaxWordCount, so one bad scene
  // cannot pull the total down or swamp it. Counts of -5, none and 1200 add up to 1200.
  words += std::clamp<int64_t>(scene.word_count.value_or(0), 0, kMaxWordCount);
  later(last_update, scene.updated_at);
}

Json StoryFigures::toJson() const {
  return Json{{"id", id},         {"words", words},
              {"scenes", scenes}, {"chapters", chapters},
              {"parts", parts},   {"last_update", last_update}};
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
  // One generic pass serves all three lists; the row's type selects the add overload.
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

std::unordered_map<std::string, StoryFigures> storyFiguresFromDatabase(
    Database& db, const std::vector<Story>& stories) {
  std::unordered_map<std::string, StoryFigures> out;
  for (const auto& s : stories) {
    if (s.deleted_at) continue;
    StoryFigures& f = out[s.id];
    f.id = s.id;
    f.last_update = s.updated_at;
  }
  // Each count bounded as `add` bounds it, so the figures match the ones memory gives later.
  struct Count {
    const char* sql;
    int64_t StoryFigures::*count;
  };
  // Each query returns story id, row count, words and latest change in that order, so one loop can
  // read them all. Parts and chapters have no words and return a plain 0. For scenes, the
  // two-argument MIN and MAX bound a single row before SUM adds it up, and the join leaves out
  // scenes whose chapter is deleted.
  const Count counts[] = {
      {"SELECT story_id, COUNT(*), 0, MAX(updated_at) FROM parts WHERE deleted_at IS NULL "
       "GROUP BY story_id",
       &StoryFigures::parts},
      {"SELECT story_id, COUNT(*), 0, MAX(updated_at) FROM chapters WHERE deleted_at IS NULL "
       "GROUP BY story_id",
       &StoryFigures::chapters},
      {"SELECT s.story_id, COUNT(*), "
       "SUM(MIN(MAX(COALESCE(s.word_count, 0), 0), 1000000000)), MAX(s.updated_at) "
       "FROM scenes s JOIN chapters c ON c.id = s.chapter_id AND c.deleted_at IS NULL "
       "WHERE s.deleted_at IS NULL GROUP BY s.story_id",
       &StoryFigures::scenes},
  };
  // The limit is written out as a number in the SQL above. Changing the constant stops the build
  // here until that number is changed as well.
  static_assert(kMaxWordCount == 1'000'000'000);
  for (const auto& c : counts) {
    auto q = db.query(c.sql);
    while (q.step()) {
      auto it = out.find(q.getText(0));
      if (it == out.end()) continue;
      // Grouping gives one row per story in each query, so the count is assigned through the
      // member pointer, while words are added up across the three queries.
      it->second.*c.count = q.getInt(1);
      it->second.words += q.isNull(2) ? 0 : q.getInt(2);
      if (!q.isNull(3)) later(it->second.last_update, q.getText(3));
    }
  }
  return out;
}

}  // namespace velnor
