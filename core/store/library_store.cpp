/*
 * Keeps stories, parts, chapters and scenes in four vectors that mirror the database, and tells
 * the page what changed through events. An edit writes through the repository first, then changes
 * the vectors, then publishes; a write that throws therefore leaves memory as it was. Loads read
 * fresh lists, compare them with memory through addDifference, and only then replace memory. Rows
 * written outside the store come in by id through ListEdit and are either published in slices or
 * noted for publishHeldRows. Whether a scene carries its text is decided from the active ids at
 * the moment it is turned into JSON.
 */
#include "core/store/library_store.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/store/change_event.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/rows.h"
#include "core/store/story_figures.h"

namespace velnor {
namespace {

constexpr const char* kTopic = "library";

// A linear scan that returns the first match, or null. The pointer goes into the vector itself, so
// it holds only until the list grows, loses a row or is replaced.
template <class R>
R* findIn(std::vector<R>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == id; });
  return it == list.end() ? nullptr : &*it;
}

// The cast only lets both versions share one search: the list is read, not changed, and the result
// is const again.
template <class R>
const R* findIn(const std::vector<R>& list, const std::string& id) {
  return findIn(const_cast<std::vector<R>&>(list), id);
}

Json optJson(const OptText& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A reorder's new list: the listed rows that are in memory and belong to `parentId`, in the
// given order, each positioned at its index in the list (as in the database).
template <class R, class Parent>
std::vector<R> reordered(const std::vector<R>& list, const std::string& parentId,
                         const std::vector<std::string>& ids, Parent parentOf) {
  // Only rows of this parent are indexed, so an id from another story or chapter is skipped below
  // like an unknown one.
  std::unordered_map<std::string, const R*> byId;
  for (const auto& r : list) {
    if (parentOf(r) == parentId) byId.emplace(r.id, &r);
  }
  std::vector<R> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    auto it = byId.find(ids[i]);
    if (it == byId.end()) continue;
    R r = *it->second;
    // The position is the index in `ids`, not in `out`, so a skipped id leaves a gap: for x,
    // unknown, y the rows get positions 0 and 2. Closing the gap here would make memory differ
    // from the positions described above for the database.
    r.position = static_cast<int64_t>(i);
    out.push_back(std::move(r));
    byId.erase(it);  // an id listed twice keeps its first place
  }
  return out;
}

// Adds to `e` how the page's list `collection`, a copy of `before`, becomes `after`: rows gone
// removed, rows new or changed upserted, nothing when nothing changed. The page keeps a changed
// row in its place and appends new ones, so when the kept rows changed order, or a new row comes
// before a kept one, the collection is reset and sent whole instead, in memory's order.
template <class R, class ToJson>
void addDifference(ChangeEvent& e, const char* collection, const std::vector<R>& before,
                   const std::vector<R>& after, ToJson toJson) {
  // The keys view the id text inside `before`, so that list must stay unmoved until this function
  // returns. The callers replace memory only afterwards.
  std::unordered_map<std::string_view, size_t> at;
  for (size_t i = 0; i < before.size(); ++i) at.emplace(before[i].id, i);
  std::vector<const R*> was(after.size(), nullptr);
  bool inOrder = true;
  bool seenNew = false;
  std::optional<size_t> last;
  for (size_t i = 0; i < after.size() && inOrder; ++i) {
    auto it = at.find(after[i].id);
    if (it == at.end()) {
      seenNew = true;
      continue;
    }
    // Kept rows must have strictly rising old indexes, with no new row ahead of them. From A, B, C
    // to A, C, D the indexes are 0, 2, new: B is removed and D upserted. To C, A they are 2, 0,
    // and to A, D, C a new row precedes C: both are sent whole. An id repeated in `after` gives an
    // equal index and also counts as out of order.
    if (seenNew || (last && it->second <= *last)) inOrder = false;
    last = it->second;
    was[i] = &before[it->second];
  }
  if (!inOrder) {
    e.reset(collection);
    for (const auto& r : after) e.upsert(collection, toJson(r));
    return;
  }
  // Reached only when the order held, so the loop above ran to its end and `was` is filled for
  // each row that memory already had. A null entry below therefore means a new row.
  std::unordered_set<std::string_view> kept;
  for (const auto& r : after) kept.insert(r.id);
  for (const auto& r : before) {
    if (!kept.count(r.id)) e.remove(collection, r.id);
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (!was[i] || !(*was[i] == after[i])) e.upsert(collection, toJson(after[i]));
  }
}

// Gives the lists whose records go out whole a converter to pass as `toJson`; scenes need
// sceneForPage instead, because their text may have to be left out.
template <class R>
Json asJson(const R& record) {
  return Json(record);
}

// One of the store's lists edited by id, the page's copy told of each change: a row replaced in
// its place, a new one added at the end, a gone one removed when the edit finishes.
template <class R, class ToJson>
class ListEdit {
 public:
  ListEdit(std::vector<R>& list, const char* collection, ToJson toJson)
      : list_(list), collection_(collection), toJson_(std::move(toJson)) {}

  // A row marked as gone is still in the list until finish, so the index alone would wrongly
  // report it as present.
  bool has(const std::string& id) {
    index();
    return at_.count(id) > 0 && !gone_.count(id);
  }
  void put(R row, ChangeEvent& e) {
    index();
    // Putting a row takes back an earlier drop. A scene dropped along with its old chapter thus
    // survives when it is then put under another one.
    gone_.erase(row.id);
    auto it = at_.find(row.id);
    if (it == at_.end()) {
      // Must be asked before push_back: afterwards the size and capacity no longer tell whether
      // the rows moved. If they did, views into short ids stored inside the string objects would
      // dangle.
      bool grows = list_.size() == list_.capacity();
      list_.push_back(std::move(row));
      if (grows)
        reindex();  // the keys point into the rows, which just moved
      else
        at_.emplace(list_.back().id, list_.size() - 1);
      e.upsert(collection_, toJson_(list_.back()));
    } else if (size_t i = it->second; !(list_[i] == row)) {
      at_.erase(it);  // its key points into the text being replaced
      list_[i] = std::move(row);
      at_.emplace(list_[i].id, i);
      e.upsert(collection_, toJson_(list_[i]));
    }
  }
  void drop(const std::string& id) {
    if (has(id)) gone_.insert(id);
  }
  template <class Pred>
  void dropIf(Pred pred) {
    for (const auto& r : list_)
      if (pred(r)) gone_.insert(r.id);
  }
  // Must be called once the edits are done, since drops only leave marks until then. The index is
  // cleared first because erase_if shifts rows and so breaks the views it holds; a later has or
  // put builds it again.
  void finish(ChangeEvent& e) {
    if (gone_.empty()) return;
    at_.clear();
    indexed_ = false;
    std::erase_if(list_, [&](const R& r) {
      if (!gone_.count(r.id)) return false;
      e.remove(collection_, r.id);
      return true;
    });
    gone_.clear();
  }

 private:
  void index() {
    if (!indexed_) reindex();
  }
  void reindex() {
    at_.clear();
    at_.reserve(list_.size());
    for (size_t i = 0; i < list_.size(); ++i) at_.emplace(list_[i].id, i);
    indexed_ = true;
  }

  std::vector<R>& list_;
  const char* collection_;
  ToJson toJson_;
  // By the rows' own id text (no copies of twenty thousand ids for each batch of a pull).
  std::unordered_map<std::string_view, size_t> at_;
  // Owned copies, unlike the keys of at_: these ids are looked up while erase_if is overwriting
  // the rows they came from.
  std::unordered_set<std::string> gone_;
  // The index is built at the first has or put, so an edit that touches no row never walks the
  // list.
  bool indexed_ = false;
};

// The time is set after the merge, so the repository's updatedAt wins even if the merged fields
// carry one. With `pending` false, as updatePart passes it, sync_status is not set here.
template <class R>
void markUpdated(R& record, const FieldUpdate& update, bool pending) {
  rows::merge(record, update.fields);
  record.updated_at = update.updatedAt;
  if (pending) record.sync_status = std::string("pending_push");
}

}  // namespace

LibraryStore::LibraryStore(ManuscriptRepository& repo, Database& db, EventSink& events)
    : repo_(repo), db_(db), events_(events) {}

// The pointer refers to the row in memory, so a caller must copy what it needs before calling a
// method that changes the list.
const Story* LibraryStore::findStory(const std::string& id) const {
  return findIn(stories_, id);
}
const Chapter* LibraryStore::findChapter(const std::string& id) const {
  return findIn(chapters_, id);
}
const Scene* LibraryStore::findScene(const std::string& id) const {
  return findIn(scenes_, id);
}

// Each collection is reset even when its list is empty, so a page holding old rows is told to
// clear them. Nothing is published; the caller gets the payload.
Json LibraryStore::snapshot() const {
  ChangeEvent e;
  for (const char* c : {"stories", "parts", "chapters", "scenes"}) e.reset(c);
  e.upsertAll("stories", stories_).upsertAll("parts", parts_).upsertAll("chapters", chapters_);
  for (const auto& s : scenes_) e.upsert("scenes", sceneForPage(s));
  e.set("activeStoryId", optJson(activeStoryId_))
      .set("activeChapterId", optJson(activeChapterId_))
      .set("activeSceneId", optJson(activeSceneId_));
  return e.payload();
}

// Either condition is enough: the active scene keeps its text even when it belongs to a story that
// is not active. With neither id set, no scene carries text.
bool LibraryStore::sendsContent(const Scene& scene) const {
  return (activeStoryId_ && scene.story_id == *activeStoryId_) ||
         (activeSceneId_ && scene.id == *activeSceneId_);
}

// The key is taken out, not set to null, so the page can tell a text that was left out from a
// scene whose content is null.
Json LibraryStore::sceneForPage(const Scene& scene) const {
  Json j = scene;
  if (!sendsContent(scene)) j.erase("content");
  return j;
}

// Relies on changeActive having stored the new id already: the same loop then sends the old
// story's scenes without text and the new one's with it.
void LibraryStore::resendStoryScenes(const OptText& storyId, ChangeEvent& e) const {
  if (!storyId) return;
  for (const auto& s : scenes_) {
    if (s.story_id == *storyId) e.upsert("scenes", sceneForPage(s));
  }
}

void LibraryStore::resendScene(const OptText& sceneId, ChangeEvent& e) const {
  if (!sceneId) return;
  const Scene* s = findScene(*sceneId);
  // The active story's scenes carry their text either way.
  if (s && !(activeStoryId_ && s->story_id == *activeStoryId_))
    e.upsert("scenes", sceneForPage(*s));
}

// Memory is already replaced when this returns, so the event must be published by the caller; a
// later comparison would find no difference and the page would miss the change.
ChangeEvent LibraryStore::reloadAll() {
  std::vector<Story> stories = repo_.getStories();
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  for (const auto& s : stories) {
    auto p = repo_.getParts(s.id);
    parts.insert(parts.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
  }
  for (const auto& s : stories) {
    auto c = repo_.getChapters(s.id);
    chapters.insert(chapters.end(), std::make_move_iterator(c.begin()),
                    std::make_move_iterator(c.end()));
  }
  std::vector<Scene> scenes;
  for (const auto& c : chapters) {
    auto sc = repo_.getScenes(c.id);
    scenes.insert(scenes.end(), std::make_move_iterator(sc.begin()),
                  std::make_move_iterator(sc.end()));
  }
  ChangeEvent e;
  auto forPage = [this](const Scene& s) { return sceneForPage(s); };
  // The comparisons need the old lists, so all four come before the moves below.
  addDifference(e, "stories", stories_, stories, asJson<Story>);
  addDifference(e, "parts", parts_, parts, asJson<Part>);
  addDifference(e, "chapters", chapters_, chapters, asJson<Chapter>);
  addDifference(e, "scenes", scenes_, scenes, forPage);
  stories_ = std::move(stories);
  parts_ = std::move(parts);
  chapters_ = std::move(chapters);
  scenes_ = std::move(scenes);
  return e;
}

void LibraryStore::loadStories() {
  reloadAll().publish(events_, kTopic);
  loaded_ = true;
}

// Leaves loaded_ false, so it can run again until loadStories has finished. That load then finds
// the stories already in memory and sends them again only if they changed in between.
bool LibraryStore::loadStoryList() {
  if (loaded_) return false;
  std::vector<Story> stories = repo_.getStories();
  ChangeEvent e;
  addDifference(e, "stories", stories_, stories, asJson<Story>);
  stories_ = std::move(stories);
  // The figures are asked for the stories just stored, so stories_ must be replaced first.
  for (auto& [id, f] : storyFiguresFromDatabase(db_, stories_)) e.upsert("figures", f.toJson());
  e.publish(events_, kTopic);
  return true;
}

// A pull of thousands of scenes would otherwise be one event of many megabytes, which the window's
// thread has to pass on to the page in one piece.
void LibraryStore::publishInSlices(ChangeEvent slice, size_t sliceBytes) {
  // Scenes are taken out while everything else, such as stories, chapters and removals, stays in
  // `slice` and leaves with the first event. Without scenes there is just that one event.
  Json scenes = slice.takeUpserts("scenes");
  size_t bytes = 0;
  for (auto& scene : scenes) {
    // Checked before adding, so an event may pass the limit by its last scene, and a scene larger
    // than the limit still goes out whole. With a limit of 262144 and scenes counted as 100256
    // each, the sum is 200512 after two, so a third joins and the fourth opens a new event.
    if (bytes >= sliceBytes) {
      slice.publish(events_, kTopic);
      slice = ChangeEvent();
      bytes = 0;
    }
    for (const char* text : {"title", "content", "notes"}) {
      auto it = scene.find(text);
      if (it != scene.end() && it->is_string()) bytes += it->get_ref<const std::string&>().size();
    }
    // A flat share for each scene, so scenes without any text fill an event too: at a limit of
    // 262144, 1024 of them do.
    bytes += 256;
    slice.upsert("scenes", std::move(scene));
  }
  slice.publish(events_, kTopic);
}

void LibraryStore::reloadRows(const RowIds& ids, size_t sliceBytes) {
  ChangeEvent e;
  // While held only the ids are noted; the records are written when they go out.
  auto forPage = [this](const Scene& s) { return holding_ ? Json{{"id", s.id}} : sceneForPage(s); };
  // Room for the scenes that may come, made before any row is indexed: a list that grows while
  // edited is moved and indexed again. At least doubled when it grows, so a pull read in many
  // batches moves the whole list a few times, not once per batch.
  if (size_t needed = scenes_.size() + ids.scenes.size(); needed > scenes_.capacity())
    scenes_.reserve(std::max(needed, scenes_.capacity() * 2));
  ListEdit parts(parts_, "parts", asJson<Part>);
  ListEdit chapters(chapters_, "chapters", asJson<Chapter>);
  ListEdit scenes(scenes_, "scenes", forPage);
  std::unordered_set<std::string> chaptersLeft;

  // Stories are few and the sidebar shows them in memory's order: read them all, as a load does.
  std::unordered_set<std::string> storiesLeft, storiesCame;
  if (!ids.stories.empty()) {
    std::vector<Story> stories = repo_.getStories();
    std::unordered_set<std::string> before, after;
    for (const auto& s : stories_) before.insert(s.id);
    for (const auto& s : stories) after.insert(s.id);
    for (const auto& id : before)
      if (!after.count(id)) storiesLeft.insert(id);
    for (const auto& id : after)
      if (!before.count(id)) storiesCame.insert(id);
    addDifference(e, "stories", stories_, stories, asJson<Story>);
    stories_ = std::move(stories);
  }
  // Taken after stories_ was replaced, so parts and chapters of a story that just left fail the
  // check below. When no story ids were given, the stories already in memory decide.
  std::unordered_set<std::string> live;
  for (const auto& s : stories_) live.insert(s.id);

  // A chapter comes with its scenes and goes with them, as a load reads scenes by chapter.
  auto chapterCame = [&](Chapter c) {
    std::string id = c.id;
    chapters.put(std::move(c), e);
    for (auto& s : repo_.getScenes(id)) scenes.put(std::move(s), e);
  };
  // The id is noted before the drop, because has answers false afterwards. A chapter memory never
  // held is not noted, so it causes no pass over the scenes.
  auto chapterLeft = [&](const std::string& id) {
    if (chapters.has(id)) chaptersLeft.insert(id);
    chapters.drop(id);
  };
  if (!storiesLeft.empty()) {
    parts.dropIf([&](const Part& p) { return storiesLeft.count(p.story_id) > 0; });
    // Looping over chapters_ while dropping works because a drop only marks the row; the list
    // itself does not change until finish.
    for (const auto& c : chapters_)
      if (storiesLeft.count(c.story_id)) chapterLeft(c.id);
  }
  // A story new to memory is read with its whole structure, since its parts and chapters need not
  // be among the ids given.
  for (const auto& id : storiesCame) {
    for (auto& p : repo_.getParts(id)) parts.put(std::move(p), e);
    for (auto& c : repo_.getChapters(id)) chapterCame(std::move(c));
  }

  for (const auto& id : ids.parts) {
    auto p = repo_.getPart(id);
    if (p && !p->deleted_at && live.count(p->story_id))
      parts.put(std::move(*p), e);
    else
      parts.drop(id);
  }
  // A chapter memory already has is replaced alone, and its changed scenes are expected among
  // ids.scenes. Only a chapter new to memory brings all its scenes with it.
  for (const auto& id : ids.chapters) {
    auto c = repo_.getChapter(id);
    if (!c || c->deleted_at || !live.count(c->story_id))
      chapterLeft(id);
    else if (chapters.has(id))
      chapters.put(std::move(*c), e);
    else
      chapterCame(std::move(*c));
  }
  // Must come before the asked scenes are followed. A scene moved from a leaving chapter to a
  // remaining one still has its old chapter_id in memory and is marked here; its put below takes
  // the mark back.
  if (!chaptersLeft.empty())
    scenes.dropIf([&](const Scene& s) { return chaptersLeft.count(s.chapter_id) > 0; });
  // The scenes are read in one go, then followed in the order asked.
  std::unordered_map<std::string, Scene> found;
  for (auto& s : repo_.getScenesById(ids.scenes)) {
    std::string id = s.id;
    found.emplace(std::move(id), std::move(s));
  }
  // The skip matters beyond saving work: the first visit may move the record out of `found`, so a
  // second one would read an emptied scene.
  std::unordered_set<std::string_view> done;
  for (const auto& id : ids.scenes) {
    if (!done.insert(id).second) continue;  // asked twice: the row is already followed
    auto s = found.find(id);
    if (s != found.end() && !s->second.deleted_at && chapters.has(s->second.chapter_id))
      scenes.put(std::move(s->second), e);
    else
      scenes.drop(id);
  }

  // Removals enter the event only here, so finishing must precede both publishing and noting the
  // held rows.
  parts.finish(e);
  chapters.finish(e);
  scenes.finish(e);
  if (!holding_) {
    publishInSlices(std::move(e), sliceBytes);
    return;
  }
  // While held, the event serves only as a list of what changed: upserts give their id field,
  // removals are plain ids. Only stories can be reset here, because ListEdit never resets a
  // collection.
  const Json& payload = e.payload();
  if (auto reset = payload.find("reset"); reset != payload.end())
    for (const auto& c : *reset) heldStoriesReset_ = heldStoriesReset_ || c == "stories";
  for (const char* kind : {"upsert", "remove"}) {
    auto lists = payload.find(kind);
    if (lists == payload.end()) continue;
    for (const auto& [collection, list] : lists->items())
      for (const auto& item : list)
        heldRows_.emplace_back(collection,
                               item.is_object() ? item.value("id", "") : item.get<std::string>());
  }
}

// Letting go publishes nothing by itself: rows already noted stay in heldRows_ until
// publishHeldRows takes them.
void LibraryStore::holdReloadedRows(bool hold) {
  holding_ = hold;
}

// Meant to be called until it returns 0: with 250 rows held and `maxRows` 100 it returns 150, 50,
// then 0. A pending reset of the stories goes out with the first call, even when no row is held.
size_t LibraryStore::publishHeldRows(size_t maxRows, size_t sliceBytes) {
  if (heldRows_.empty() && !heldStoriesReset_) return 0;
  ChangeEvent e;
  const bool storiesWhole = heldStoriesReset_;
  if (storiesWhole) e.reset("stories").upsertAll("stories", stories_);
  heldStoriesReset_ = false;
  size_t count = std::min(maxRows, heldRows_.size());
  // Ids noted several times within this batch collapse into one. The views point into heldRows_,
  // so its front may be erased only after the last follow.
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> wanted;
  for (size_t i = 0; i < count; ++i) wanted[heldRows_[i].first].insert(heldRows_[i].second);
  // Each wanted row as memory holds it now, found in one pass over each list.
  auto follow = [&](const char* collection, const auto& list, auto toJson) {
    auto it = wanted.find(collection);
    if (it == wanted.end()) return;
    auto& ids = it->second;
    // Found ids are struck off as they are sent, so what remains in the set is no longer in memory
    // and goes out as a removal.
    for (const auto& r : list)
      if (ids.erase(r.id)) e.upsert(collection, toJson(r));
    for (const auto& id : ids) e.remove(collection, std::string(id));
  };
  if (!storiesWhole) follow("stories", stories_, asJson<Story>);
  follow("parts", parts_, asJson<Part>);
  follow("chapters", chapters_, asJson<Chapter>);
  follow("scenes", scenes_, [this](const Scene& s) { return sceneForPage(s); });
  heldRows_.erase(heldRows_.begin(), heldRows_.begin() + static_cast<std::ptrdiff_t>(count));
  publishInSlices(std::move(e), sliceBytes);
  return heldRows_.size();
}

void LibraryStore::loadStructure(const std::string& storyId) {
  std::vector<Part> parts = repo_.getParts(storyId);
  std::vector<Chapter> chapters = repo_.getChapters(storyId);
  std::vector<Scene> scenes;
  for (const auto& c : chapters) {
    auto sc = repo_.getScenes(c.id);
    scenes.insert(scenes.end(), std::make_move_iterator(sc.begin()),
                  std::make_move_iterator(sc.end()));
  }
  // The other stories' rows stay (the library's figures are worked out from memory), and the
  // story's own go where its first one was, so an unchanged story publishes nothing.
  auto others = [&](const auto& list, auto fresh) {
    using R = typename std::decay_t<decltype(list)>::value_type;
    // Rows of other stories are copied, not moved, because addDifference still needs the old list.
    // For a1, s1, s2, b1 and fresh rows s1, s3 the result is a1, s1, s3, b1; as s3 now precedes
    // the kept b1, that collection is sent whole.
    std::vector<R> out;
    out.reserve(list.size() + fresh.size());
    bool placed = false;
    auto place = [&] {
      out.insert(out.end(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
      placed = true;
    };
    for (const auto& r : list) {
      if (r.story_id != storyId)
        out.push_back(r);
      else if (!placed)
        place();
    }
    // The story had no row in memory, so its rows go to the end.
    if (!placed) place();
    return out;
  };
  std::vector<Part> allParts = others(parts_, std::move(parts));
  std::vector<Chapter> allChapters = others(chapters_, std::move(chapters));
  std::vector<Scene> allScenes = others(scenes_, std::move(scenes));
  ChangeEvent e;
  auto forPage = [this](const Scene& s) { return sceneForPage(s); };
  addDifference(e, "parts", parts_, allParts, asJson<Part>);
  addDifference(e, "chapters", chapters_, allChapters, asJson<Chapter>);
  addDifference(e, "scenes", scenes_, allScenes, forPage);
  parts_ = std::move(allParts);
  chapters_ = std::move(allChapters);
  scenes_ = std::move(allScenes);
  e.publish(events_, kTopic);
}

// ---- Stories ----

Story LibraryStore::createStory(const std::string& title, const OptText& genre,
                                const OptText& synopsis) {
  Story story = repo_.createStory(title, genre, synopsis);
  stories_.insert(stories_.begin(), story);
  ChangeEvent().upsert("stories", story).publish(events_, kTopic);
  return story;
}

// An empty result from the repository ends the call with nothing changed or published. A story
// that is not in memory is still written to the database, but no event follows.
void LibraryStore::updateStory(const std::string& id, const Json& fields) {
  auto update = repo_.updateStory(id, fields);
  if (!update) return;
  if (Story* s = findIn(stories_, id)) {
    markUpdated(*s, *update, true);
    ChangeEvent().upsert("stories", *s).publish(events_, kTopic);
  }
}

void LibraryStore::deleteStory(const std::string& id) {
  repo_.deleteStory(id);
  auto it = std::find_if(stories_.begin(), stories_.end(), [&](auto& s) { return s.id == id; });
  if (it == stories_.end()) return;
  stories_.erase(it);
  ChangeEvent().remove("stories", id).publish(events_, kTopic);
}

void LibraryStore::archiveStory(const std::string& id, bool archived) {
  std::string at = repo_.archiveStory(id, archived);
  if (Story* s = findIn(stories_, id)) {
    s->archived = archived;
    s->updated_at = at;
    ChangeEvent().upsert("stories", *s).publish(events_, kTopic);
  }
}

// ---- Parts ----

Part LibraryStore::createPart(const std::string& storyId, const OptText& title) {
  Part part = repo_.createPart(storyId, title);
  parts_.push_back(part);
  ChangeEvent().upsert("parts", part).publish(events_, kTopic);
  return part;
}

void LibraryStore::updatePart(const std::string& id, const Json& fields) {
  auto update = repo_.updatePart(id, fields);
  if (!update) return;
  if (Part* p = findIn(parts_, id)) {
    markUpdated(*p, *update, false);
    ChangeEvent().upsert("parts", *p).publish(events_, kTopic);
  }
}

void LibraryStore::deletePart(const std::string& id) {
  std::string at = repo_.deletePart(id);
  ChangeEvent e;
  auto it = std::find_if(parts_.begin(), parts_.end(), [&](auto& p) { return p.id == id; });
  if (it != parts_.end()) {
    parts_.erase(it);
    e.remove("parts", id);
  }
  // Chapters outlive their part: they only lose part_id. They go out in the same event as the
  // removal, so the page need not show chapters pointing to a part that is gone.
  for (auto& c : chapters_) {
    if (c.part_id == id && !c.deleted_at) {
      c.part_id.reset();
      c.updated_at = at;
      c.sync_status = std::string("pending_push");
      e.upsert("chapters", c);
    }
  }
  e.publish(events_, kTopic);
}

void LibraryStore::reorderParts(const std::string& storyId, const std::vector<std::string>& ids) {
  repo_.reorderParts(storyId, ids);
  // The copies must be made before the erase removes their originals. The story's rows then move
  // behind all others: a1, b1, a2 reordered as a2, a1 becomes b1, a2, a1, which is why the whole
  // list is reset.
  std::vector<Part> listed =
      reordered(parts_, storyId, ids, [](const Part& p) { return p.story_id; });
  std::erase_if(parts_, [&](const Part& p) { return p.story_id == storyId; });
  parts_.insert(parts_.end(), listed.begin(), listed.end());
  ChangeEvent().reset("parts").upsertAll("parts", parts_).publish(events_, kTopic);
}

// ---- Chapters ----

Chapter LibraryStore::createChapter(const std::string& storyId, const OptText& partId,
                                    const OptText& title) {
  Chapter chapter = repo_.createChapter(storyId, partId, title);
  chapters_.push_back(chapter);
  ChangeEvent().upsert("chapters", chapter).publish(events_, kTopic);
  return chapter;
}

void LibraryStore::updateChapter(const std::string& id, const Json& fields) {
  auto update = repo_.updateChapter(id, fields);
  if (!update) return;
  if (Chapter* c = findIn(chapters_, id)) {
    markUpdated(*c, *update, true);
    ChangeEvent().upsert("chapters", *c).publish(events_, kTopic);
  }
}

void LibraryStore::deleteChapter(const std::string& id) {
  repo_.deleteChapter(id);
  ChangeEvent e;
  auto it = std::find_if(chapters_.begin(), chapters_.end(), [&](auto& c) { return c.id == id; });
  if (it != chapters_.end()) {
    chapters_.erase(it);
    e.remove("chapters", id);
  }
  // The scenes leave memory and the page together with their chapter, in one event.
  std::erase_if(scenes_, [&](const Scene& s) {
    if (s.chapter_id != id) return false;
    e.remove("scenes", s.id);
    return true;
  });
  e.publish(events_, kTopic);
}

void LibraryStore::reorderChapters(const std::string& storyId,
                                   const std::vector<std::string>& ids) {
  repo_.reorderChapters(storyId, ids);
  std::vector<Chapter> listed =
      reordered(chapters_, storyId, ids, [](const Chapter& c) { return c.story_id; });
  std::erase_if(chapters_, [&](const Chapter& c) { return c.story_id == storyId; });
  chapters_.insert(chapters_.end(), listed.begin(), listed.end());
  ChangeEvent().reset("chapters").upsertAll("chapters", chapters_).publish(events_, kTopic);
}

// ---- Scenes ----

Scene LibraryStore::createScene(const std::string& chapterId, const std::string& storyId,
                                const std::string& title) {
  Scene scene = repo_.createScene(chapterId, storyId, title);
  scenes_.push_back(scene);
  ChangeEvent().upsert("scenes", sceneForPage(scene)).publish(events_, kTopic);
  return scene;
}

void LibraryStore::updateScene(const std::string& id, const Json& fields) {
  // Read before the write: for a scene that is not in memory the answer comes from the database,
  // which would already name the new chapter afterwards.
  std::string from = chapterOfScene(id);
  auto to = fields.find("chapter_id");
  // Naming the chapter the scene is already in is no move. A real move changes two totals, so both
  // the old and the new chapter are recounted.
  bool moves = to != fields.end() && to->is_string() && to->get<std::string>() != from;
  bool recounts = moves || fields.contains("word_count");
  // The scene and the totals of the chapters it touches change together.
  auto update = db_.transaction([&] {
    auto u = repo_.updateScene(id, fields);
    if (u && recounts) {
      if (!from.empty()) repo_.recalcChapterWordCount(from);
      if (moves) repo_.recalcChapterWordCount(to->get<std::string>());
    }
    return u;
  });
  if (!update) return;
  ChangeEvent e;
  if (Scene* s = findIn(scenes_, id)) {
    markUpdated(*s, *update, true);
    e.upsert("scenes", sceneForPage(*s));
  }
  // The totals are summed from scenes_, so this must follow the merge above; earlier, a moved
  // scene would still count in its old chapter.
  if (recounts) {
    refreshChapterTotal(from, e);
    if (moves) refreshChapterTotal(to->get<std::string>(), e);
  }
  e.publish(events_, kTopic);
}

void LibraryStore::deleteScene(const std::string& id) {
  // Looked up before the delete, while the scene can still be found; its chapter is needed for
  // both recounts.
  std::string chapterId = chapterOfScene(id);
  db_.transaction([&] {
    repo_.deleteScene(id);
    if (!chapterId.empty()) repo_.recalcChapterWordCount(chapterId);
  });
  ChangeEvent e;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.id == id; });
  if (it != scenes_.end()) {
    scenes_.erase(it);
    e.remove("scenes", id);
  }
  refreshChapterTotal(chapterId, e);
  e.publish(events_, kTopic);
}

// Memory is asked first and the database only for a scene memory does not hold. An empty string
// means neither knows it, and callers then skip the stored recount.
std::string LibraryStore::chapterOfScene(const std::string& sceneId) {
  if (const Scene* s = findIn(scenes_, sceneId)) return s->chapter_id;
  if (auto stored = repo_.getScene(sceneId)) return stored->chapter_id;
  return {};
}

// An empty or unknown chapter id adds nothing to the event. Missing counts are taken as 0 and
// negative ones raised to 0: counts of 500, none and -3 give 500. Only word_count changes, not
// updated_at or sync_status.
void LibraryStore::refreshChapterTotal(const std::string& chapterId, ChangeEvent& e) {
  Chapter* c = chapterId.empty() ? nullptr : findIn(chapters_, chapterId);
  if (!c) return;
  int64_t sum = 0;
  for (const auto& s : scenes_) {
    // Each count is bounded as in the stored total, so no stored value can overflow the sum.
    if (s.chapter_id == chapterId && !s.deleted_at)
      sum += std::clamp<int64_t>(s.word_count.value_or(0), 0, kMaxWordCount);
  }
  c->word_count = sum;
  e.upsert("chapters", *c);
}

void LibraryStore::reorderScenes(const std::string& chapterId,
                                 const std::vector<std::string>& ids) {
  repo_.reorderScenes(chapterId, ids);
  std::vector<Scene> listed =
      reordered(scenes_, chapterId, ids, [](const Scene& s) { return s.chapter_id; });
  // No reset here, unlike for parts and chapters: only this chapter's scenes are sent, as a reset
  // would mean sending every scene again. With s1, s2, s3 in memory and s3, s1 listed, s3 gets
  // position 0, s1 position 1, and s2 is removed from memory and page.
  ChangeEvent e;
  std::erase_if(scenes_, [&](const Scene& s) {
    if (s.chapter_id != chapterId) return false;
    bool kept = std::any_of(listed.begin(), listed.end(), [&](auto& l) { return l.id == s.id; });
    if (!kept) e.remove("scenes", s.id);
    return true;
  });
  scenes_.insert(scenes_.end(), listed.begin(), listed.end());
  for (const auto& s : listed) e.upsert("scenes", sceneForPage(s));
  e.publish(events_, kTopic);
}

// ---- Active ids ----

void LibraryStore::setActiveStory(const OptText& id) {
  changeActive(activeStoryId_, "activeStoryId", id, &LibraryStore::resendStoryScenes);
}

// Nothing is resent, because the active chapter has no part in deciding which scenes carry text.
void LibraryStore::setActiveChapter(const OptText& id) {
  activeChapterId_ = id;
  ChangeEvent().set("activeChapterId", optJson(id)).publish(events_, kTopic);
}

void LibraryStore::setActiveScene(const OptText& id) {
  changeActive(activeSceneId_, "activeSceneId", id, &LibraryStore::resendScene);
}

void LibraryStore::changeActive(OptText& field, const char* name, const OptText& id,
                                Resend resend) {
  // The field must change before anything is resent, since sendsContent reads it. Setting the same
  // id again publishes only the field and spares sending the scenes.
  OptText left = std::exchange(field, id);
  ChangeEvent e;
  e.set(name, optJson(id));
  if (left != id) {
    (this->*resend)(left, e);
    (this->*resend)(id, e);
  }
  e.publish(events_, kTopic);
}

// ---- Word counts ----

int64_t LibraryStore::updateSceneWordCount(const std::string& sceneId, int64_t words) {
  // Checked before any write, so a refused count leaves both database and memory untouched. Both 0
  // and kMaxWordCount itself are accepted.
  if (words < 0 || words > kMaxWordCount)
    throw Error::invalidArgument("A word count must be between 0 and " +
                                 std::to_string(kMaxWordCount));
  std::string chapterId = chapterOfScene(sceneId);
  // Both writes in one transaction: the stored total never disagrees with the scenes.
  auto update = db_.transaction([&] {
    auto u = repo_.updateScene(sceneId, Json{{"word_count", words}});
    if (!chapterId.empty()) repo_.recalcChapterWordCount(chapterId);
    return u;
  });

  ChangeEvent e;
  // The row must be merged before the sums below, which read the scene's new count from memory.
  if (Scene* s = findIn(scenes_, sceneId); s && update) {
    markUpdated(*s, *update, true);
    e.upsert("scenes", sceneForPage(*s));
  }
  int64_t sum = 0;
  for (const auto& s : scenes_) {
    // Each count is bounded as in the stored total, so no stored value can overflow the sum.
    if (s.chapter_id == chapterId && !s.deleted_at)
      sum += std::clamp<int64_t>(s.word_count.value_or(0), 0, kMaxWordCount);
  }
  refreshChapterTotal(chapterId, e);
  e.publish(events_, kTopic);
  return sum;
}

}  // namespace velnor
