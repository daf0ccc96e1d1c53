/*
 * Turns a dragged item and a target into a short list of library operations and, on request, runs
 * them. Each plan builds a StoryStructure, a filtered and sorted view of the caller's records,
 * looks the dragged item up in it and passes both to the chapter or the scene planner. The
 * planners only read, and applyDrop executes their finished steps in order. The JSON functions at
 * the end convert items, targets and steps from and to their wire form.
 */
#include "core/structure/drop_rules.h"

#include <algorithm>
#include <set>

#include "core/base/error.h"
#include "core/store/library_store.h"

namespace velnor {
namespace {

// The result points into `records`, so that vector must outlive it and must not be changed
// meanwhile.
template <class R>
std::vector<const R*> liveOf(const std::vector<R>& records, const std::string& storyId) {
  std::vector<const R*> out;
  for (const auto& r : records)
    if (!r.deleted_at && r.story_id == storyId) out.push_back(&r);
  return out;
}

template <class R>
void byPosition(std::vector<const R*>& list) {
  // Stability is what keeps records with equal positions in load order; std::sort could swap them.
  std::stable_sort(list.begin(), list.end(),
                   [](const R* a, const R* b) { return a->position < b->position; });
}

template <class R>
std::vector<std::string> idsOf(const std::vector<const R*>& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const R* r : list) ids.push_back(r->id);
  return ids;
}

// Removes `moved` and inserts it at the index `onto` had before the removal.
std::vector<std::string> moveToPlaceOf(std::vector<std::string> order, const std::string& moved,
                                       const std::string& onto) {
  auto from = std::find(order.begin(), order.end(), moved);
  auto to = std::find(order.begin(), order.end(), onto);
  // If either id is missing, the order comes back unchanged.
  if (from == order.end() || to == order.end()) return order;
  // The index is taken before the erase. In A B C D, moving A onto C gives 2, and inserting at 2
  // in B C D yields B C A D; moving D onto B gives 1 and yields A D B C. The index is at most the
  // old size minus one, so it still fits the shortened list.
  auto target = to - order.begin();
  order.erase(from);
  order.insert(order.begin() + target, moved);
  return order;
}

// A view of one story for the length of one plan. It keeps pointers into the caller's records,
// which must stay alive and unchanged while it is used.
class StoryStructure {
 public:
  StoryStructure(const StructureRecords& records, const std::string& storyId)
      : storyId_(storyId), scenes_(liveOf(records.scenes, storyId)) {
    auto parts = liveOf(records.parts, storyId);
    byPosition(parts);
    // The part ids must be complete before the chapters are grouped, because partOf looks them up
    // through hasPart.
    for (const Part* p : parts) partIds_.push_back(p->id);
    auto chapters = liveOf(records.chapters, storyId);
    byPosition(chapters);
    // Unassigned first, then part by part: the order the tree shows.
    for (const Chapter* c : chapters)
      if (!partOf(*c)) chapterOrder_.push_back(c);
    // The chapters are already sorted, so each pass collects one part's chapters by position. With
    // parts P1, P2 and chapters a in P2, b unassigned, c in P1, the result is b, c, a.
    for (const auto& partId : partIds_)
      for (const Chapter* c : chapters)
        if (partOf(*c) == partId) chapterOrder_.push_back(c);
    byPosition(scenes_);
  }

  const std::string& storyId() const { return storyId_; }

  bool hasPart(const std::string& id) const {
    return std::find(partIds_.begin(), partIds_.end(), id) != partIds_.end();
  }

  // A chapter whose part is not one of the story's live parts is shown as unassigned.
  OptText partOf(const Chapter& c) const {
    if (c.part_id && hasPart(*c.part_id)) return c.part_id;
    return std::nullopt;
  }

  const Chapter* chapter(const std::string& id) const {
    for (const Chapter* c : chapterOrder_)
      if (c->id == id) return c;
    return nullptr;
  }

  // A live scene whose chapter is deleted or belongs to another story is not found, so it can be
  // neither dragged nor dropped onto.
  const Scene* scene(const std::string& id) const {
    for (const Scene* s : scenes_)
      if (s->id == id && chapter(s->chapter_id)) return s;
    return nullptr;
  }

  std::vector<std::string> chapterOrder() const { return idsOf(chapterOrder_); }

  std::vector<std::string> sceneOrder(const std::string& chapterId) const {
    std::vector<std::string> ids;
    for (const Scene* s : scenes_)
      if (s->chapter_id == chapterId) ids.push_back(s->id);
    return ids;
  }

 private:
  std::string storyId_;
  std::vector<std::string> partIds_;
  std::vector<const Chapter*> chapterOrder_;
  std::vector<const Scene*> scenes_;
};

std::vector<DropStep> planChapterDrop(const StoryStructure& s, const Chapter& dragged,
                                      const DropTarget& target) {
  std::vector<DropStep> steps;
  if (target.kind == DropKind::PartArea) {
    // An unassigned chapter has an empty partOf, which differs from every part id, so it passes
    // this test and moves in. No reorder step follows, since only the part changes.
    if (!s.hasPart(target.id) || s.partOf(dragged) == target.id) return {};
    steps.push_back({DropStep::Op::SetChapterPart, dragged.id, target.id, {}});
    return steps;
  }
  if (target.kind != DropKind::Chapter || target.id == dragged.id) return {};
  const Chapter* onto = s.chapter(target.id);
  if (!onto) return {};
  // This is the part as shown, so it is empty when the target's stored part is no longer live; the
  // step below then unassigns the dragged chapter.
  OptText targetPart = s.partOf(*onto);
  if (s.partOf(dragged) != targetPart)
    steps.push_back({DropStep::Op::SetChapterPart, dragged.id, targetPart, {}});
  // The list covers all chapters of the story, in the order shown before the part change. With X
  // unassigned and A, B in a part, dropping X on B first sets the part and then sends A, B, X.
  steps.push_back({DropStep::Op::ReorderChapters, s.storyId(), std::nullopt,
                   moveToPlaceOf(s.chapterOrder(), dragged.id, onto->id)});
  return steps;
}

std::vector<DropStep> planSceneDrop(const StoryStructure& s, const Scene& dragged,
                                    const DropTarget& target) {
  const std::string& from = dragged.chapter_id;
  // Shared by the cases where the scene changes chapter. The chapter it leaves gets no reorder
  // step, because taking one scene out does not alter the relative order of the rest.
  auto moveInto = [&](const std::string& chapterId, std::vector<std::string> order) {
    return std::vector<DropStep>{
        {DropStep::Op::SetSceneChapter, dragged.id, chapterId, {}},
        {DropStep::Op::ReorderScenes, chapterId, std::nullopt, std::move(order)}};
  };
  switch (target.kind) {
    case DropKind::PartArea:
      return {};
    case DropKind::Chapter:
    case DropKind::ChapterArea: {
      if (!s.chapter(target.id) || target.id == from) return {};
      // The scene goes to the front: a chapter with s1, s2 becomes dragged, s1, s2. For an empty
      // chapter the loop adds nothing and the scene stands alone.
      std::vector<std::string> order{dragged.id};
      for (auto& id : s.sceneOrder(target.id)) order.push_back(std::move(id));
      return moveInto(target.id, std::move(order));
    }
    case DropKind::Scene: {
      if (target.id == dragged.id) return {};
      const Scene* onto = s.scene(target.id);
      if (!onto) return {};
      if (onto->chapter_id == from)
        return {{DropStep::Op::ReorderScenes, from, std::nullopt,
                 moveToPlaceOf(s.sceneOrder(from), dragged.id, onto->id)}};
      auto order = s.sceneOrder(onto->chapter_id);
      // The scene lands after the target: dropping on y in x, y, z gives x, y, dragged, z. The
      // search finds its id because `onto` comes from the same scene list, so the +1 stays in
      // range.
      order.insert(std::find(order.begin(), order.end(), onto->id) + 1, dragged.id);
      return moveInto(onto->chapter_id, std::move(order));
    }
  }
  return {};
}

}  // namespace

std::vector<DropStep> planDrop(const StructureRecords& records, const std::string& storyId,
                               const DraggedItem& dragged, const DropTarget& target) {
  StoryStructure s(records, storyId);
  if (dragged.kind == DragKind::Chapter) {
    const Chapter* c = s.chapter(dragged.id);
    return c ? planChapterDrop(s, *c, target) : std::vector<DropStep>{};
  }
  const Scene* scene = s.scene(dragged.id);
  return scene ? planSceneDrop(s, *scene, target) : std::vector<DropStep>{};
}

std::vector<DropStep> applyDrop(LibraryStore& library, const DraggedItem& dragged,
                                const DropTarget& target) {
  if (!library.activeStoryId()) return {};
  // The plan is finished before the first update. The steps own copies of their ids, so updates
  // may change the library's records without leaving a step with a dangling pointer.
  auto steps = planDrop({library.parts(), library.chapters(), library.scenes()},
                        *library.activeStoryId(), dragged, target);
  for (const auto& step : steps) {
    switch (step.op) {
      case DropStep::Op::SetChapterPart:
        // An empty parent is sent as an explicit null, not left out, so that the update names the
        // field it clears.
        library.updateChapter(step.id,
                              Json{{"part_id", step.parent ? Json(*step.parent) : Json()}});
        break;
      case DropStep::Op::ReorderChapters:
        library.reorderChapters(step.id, step.order);
        break;
      case DropStep::Op::SetSceneChapter:
        // The parent can be dereferenced because planSceneDrop fills it in each step of this kind.
        library.updateScene(step.id, Json{{"chapter_id", *step.parent}});
        break;
      case DropStep::Op::ReorderScenes:
        library.reorderScenes(step.id, step.order);
        break;
    }
  }
  return steps;
}

namespace {

std::string requireText(const Json& j, const char* key, const char* what) {
  // On a value that is not an object, find returns end(), so the is_object test may follow it.
  auto it = j.find(key);
  if (!j.is_object() || it == j.end() || !it->is_string() || it->get<std::string>().empty())
    throw Error::invalidArgument(std::string("Missing ") + key + " of the " + what);
  return it->get<std::string>();
}

}  // namespace

DraggedItem draggedItemFromJson(const Json& j) {
  std::string kind = requireText(j, "kind", "dragged item");
  std::string id = requireText(j, "id", "dragged item");
  if (kind == "chapter") return {DragKind::Chapter, id};
  if (kind == "scene") return {DragKind::Scene, id};
  throw Error::invalidArgument("Only chapters and scenes can be dragged, not: " + kind);
}

DropTarget dropTargetFromJson(const Json& j) {
  std::string kind = requireText(j, "kind", "drop target");
  std::string id = requireText(j, "id", "drop target");
  if (kind == "chapter") return {DropKind::Chapter, id};
  if (kind == "scene") return {DropKind::Scene, id};
  if (kind == "chapter-area") return {DropKind::ChapterArea, id};
  if (kind == "part-area") return {DropKind::PartArea, id};
  throw Error::invalidArgument("Unknown drop target: " + kind);
}

Json toJson(const DropStep& step) {
  // Indexed by the enum's value, so the names must stay in the order in which DropStep::Op
  // declares its enumerators.
  static const char* names[] = {"setChapterPart", "reorderChapters", "setSceneChapter",
                                "reorderScenes"};
  Json j{{"op", names[static_cast<int>(step.op)]}, {"id", step.id}};
  // A step carries either "parent", null for an unassigned chapter, or "order", never both.
  if (step.op == DropStep::Op::SetChapterPart || step.op == DropStep::Op::SetSceneChapter)
    j["parent"] = step.parent ? Json(*step.parent) : Json();
  else
    j["order"] = step.order;
  return j;
}

}  // namespace velnor
