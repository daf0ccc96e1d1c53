#pragma once
// The figures a story's card and the library's dashboard show, worked out in the core from the
// library's memory so the page never needs every scene of every story: words (live scenes'
// counts, each bounded as in a chapter's stored total), scenes, chapters and parts counted live,
// and the latest `updated_at` of the story and its live rows ("last_update").
//
// One record per story, `{id: <story id>, words, scenes, chapters, parts, last_update}`. A new
// figure is a member of `StoryFigures`, counted in one of its `add` functions and written in
// `toJson`; nothing else needs to change for it to reach the page.
//
// `storyFigures` is a plain function over values (any thread); `storyFiguresFromDatabase` runs on
// the database's thread.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

struct StoryFigures {
  std::string id;
  int64_t words = 0;
  int64_t scenes = 0;
  int64_t chapters = 0;
  int64_t parts = 0;
  std::string last_update;

  void add(const Part& part);
  void add(const Chapter& chapter);
  void add(const Scene& scene);
  Json toJson() const;
  bool operator==(const StoryFigures&) const = default;
};

// The figures of the stories in `wanted` (every story in `stories` when it is null), in one pass
// over each list. Rows of other stories, and deleted rows, are passed over.
std::unordered_map<std::string, StoryFigures> storyFigures(
    const std::vector<Story>& stories, const std::vector<Part>& parts,
    const std::vector<Chapter>& chapters, const std::vector<Scene>& scenes,
    const std::unordered_set<std::string>* wanted = nullptr);

class Database;

// The same figures counted by the database, without reading the rows into memory (the first
// start, before the library is in memory): for the stories listed, live rows of live chapters.
// Throws the database's error.
std::unordered_map<std::string, StoryFigures> storyFiguresFromDatabase(
    Database& db, const std::vector<Story>& stories);

}  // namespace velnor
