// The library reloaded after rows were written behind the store's back (a sync pull): memory
// ends as after loadStories, but only what differs goes to the page, and scenes go in slices.
// A pull of thousands of scenes would otherwise become one event of many megabytes, which the
// window's thread has to pass on to the page in one piece.
#include <unordered_map>

#include "core/store/change_event.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"

namespace velnor {
namespace {

// Field by field, through the records' column walk.
template <class R>
bool same(const R& a, const R& b) {
  std::vector<const void*> fields;
  visitFields(a, [&](const char*, const auto& f) { fields.push_back(&f); });
  size_t i = 0;
  bool equal = true;
  visitFields(b, [&](const char*, const auto& f) {
    using T = std::remove_cvref_t<decltype(f)>;
    equal = equal && *static_cast<const T*>(fields[i]) == f;
    ++i;
  });
  return equal;
}

template <class R>
bool sameList(const std::vector<R>& a, const std::vector<R>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

}  // namespace

void LibraryStore::reloadChanged(size_t sliceBytes) {
  std::vector<Story> stories = repo_.getStories();
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  std::vector<Scene> scenes;
  for (const auto& s : stories) {
    for (auto& p : repo_.getParts(s.id)) parts.push_back(std::move(p));
    for (auto& c : repo_.getChapters(s.id)) chapters.push_back(std::move(c));
  }
  for (const auto& c : chapters)
    for (auto& s : repo_.getScenes(c.id)) scenes.push_back(std::move(s));

  // The short lists keep their order (the page shows stories as listed): sent whole on change.
  ChangeEvent first;
  if (!sameList(stories, stories_)) first.reset("stories").upsertAll("stories", stories);
  if (!sameList(parts, parts_)) first.reset("parts").upsertAll("parts", parts);
  if (!sameList(chapters, chapters_)) first.reset("chapters").upsertAll("chapters", chapters);

  std::unordered_map<std::string, const Scene*> before;
  for (const auto& s : scenes_) before.emplace(s.id, &s);
  std::vector<const Scene*> changed;
  for (const auto& s : scenes) {
    auto it = before.find(s.id);
    if (it == before.end() || !same(*it->second, s)) changed.push_back(&s);
    if (it != before.end()) before.erase(it);
  }
  for (const auto& [id, scene] : before) first.remove("scenes", id);

  ChangeEvent slice = std::move(first);
  size_t bytes = 0;
  for (const Scene* s : changed) {
    if (bytes >= sliceBytes) {
      slice.publish(events_, "library");
      slice = ChangeEvent();
      bytes = 0;
    }
    slice.upsert("scenes", *s);
    bytes += 256 + s->title.size() + (s->content ? s->content->size() : 0) +
             (s->notes ? s->notes->size() : 0);
  }
  slice.publish(events_, "library");

  stories_ = std::move(stories);
  parts_ = std::move(parts);
  chapters_ = std::move(chapters);
  scenes_ = std::move(scenes);
}

}  // namespace velnor
