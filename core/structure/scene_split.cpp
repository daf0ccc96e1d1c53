/*
 * Splits a scene in two, joins a scene to the one after it, and undoes either. Each operation
 * checks its scenes, snapshots the text it is about to replace, writes the new text and sums the
 * chapter totals again inside one database transaction, then has the library reload the touched
 * rows. The undo calls do not work out the earlier text: the caller passes it in, so it must have
 * kept the whole text of a split or the first scene's own text of a merge.
 */
#include "core/structure/scene_split.h"

#include <algorithm>
#include <vector>

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/scene_positions.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// Refuses a scene that is missing or already deleted. The callers use it ahead of their writes, so
// the error ends the operation before anything is changed.
Scene liveScene(ManuscriptRepository& repo, const std::string& id) {
  std::optional<Scene> scene = repo.getScene(id);
  if (!scene || scene->deleted_at) throw Error::notFound("The scene is no longer here");
  return *scene;
}

void snapshot(StoreContext& store, const Scene& scene) {
  store.snapshots().saveSceneVersion(scene.id, scene.content, scene.word_count);
}

int64_t wordsOf(const std::string& html) {
  return static_cast<int64_t>(countWords(html));
}

// Text and count go into one update, so the stored count cannot lag behind the text.
void setText(ManuscriptRepository& repo, const std::string& id, const std::string& html) {
  repo.updateScene(id, Json{{"content", html}, {"word_count", wordsOf(html)}});
}

}  // namespace

std::string splitScene(StoreContext& store, const std::string& sceneId, const std::string& before,
                       const std::string& after, const std::string& newTitle) {
  ManuscriptRepository& repo = store.manuscript();
  std::string id;
  LibraryStore::RowIds changed;
  store.database().transaction([&] {
    const Scene scene = liveScene(repo, sceneId);
    snapshot(store, scene);
    // Loaded before the insert, so the new scene is not in the list given to moveScenesAfter. With
    // the split scene at position 2 that call gets 3, a place one of these siblings may already
    // hold.
    std::vector<Scene> siblings = repo.getScenes(scene.chapter_id);
    ManuscriptRepository::NewScene added;
    added.chapterId = scene.chapter_id;
    added.storyId = scene.story_id;
    added.title = newTitle;
    added.position = scene.position + 1;
    added.content = after;
    added.wordCount = wordsOf(after);
    added.povCharacterId = scene.pov_character_id;
    added.locationId = scene.location_id;
    added.timelineDate = scene.timeline_date;
    id = repo.insertScene(added);
    // The insert is given no status, mood or notes, so a second update copies them; an unset mood
    // or note is left out.
    Json details{{"status", scene.status}};
    if (scene.mood) details["mood"] = *scene.mood;
    if (scene.notes) details["notes"] = *scene.notes;
    repo.updateScene(id, details);
    setText(repo, sceneId, before);
    changed.scenes = moveScenesAfter(repo, siblings, sceneId, *added.position);
    repo.recalcChapterWordCount(scene.chapter_id);
    changed.chapters.push_back(scene.chapter_id);
  });
  // Appended only now, because the assignment from moveScenesAfter replaces the whole list.
  changed.scenes.push_back(sceneId);
  changed.scenes.push_back(id);
  store.library().reloadRows(changed);
  return id;
}

void undoSplit(StoreContext& store, const std::string& sceneId, const std::string& newSceneId,
               const std::string& whole) {
  ManuscriptRepository& repo = store.manuscript();
  LibraryStore::RowIds changed;
  store.database().transaction([&] {
    const Scene scene = liveScene(repo, sceneId);
    const Scene made = liveScene(repo, newSceneId);
    // Only one chapter's total is summed again here, so both scenes must still share it.
    if (made.chapter_id != scene.chapter_id)
      throw Error::invalidArgument("The scenes are no longer in one chapter");
    snapshot(store, scene);
    setText(repo, sceneId, whole);
    repo.deleteScene(newSceneId);
    repo.recalcChapterWordCount(scene.chapter_id);
    changed.chapters.push_back(scene.chapter_id);
  });
  changed.scenes = {sceneId, newSceneId};
  store.library().reloadRows(changed);
}

MergeResult mergeWithNext(StoreContext& store, const std::string& sceneId) {
  ManuscriptRepository& repo = store.manuscript();
  MergeResult result;
  LibraryStore::RowIds changed;
  store.database().transaction([&] {
    const Scene scene = liveScene(repo, sceneId);
    // The list covers the story rather than the chapter, so the next scene may belong to another
    // chapter; both totals are then summed again.
    std::vector<Scene> story = repo.getScenesOfStory(scene.story_id);
    auto at =
        std::find_if(story.begin(), story.end(), [&](const Scene& s) { return s.id == sceneId; });
    if (at == story.end() || at + 1 == story.end())
      throw Error::invalidArgument("This is the story's last scene: there is no next scene");
    const Scene next = *(at + 1);
    snapshot(store, scene);
    snapshot(store, next);
    result.mergedSceneId = next.id;
    // A missing text counts as empty. The words are counted over the joined text, not added up
    // from the two stored counts.
    result.content = scene.content.value_or("") + next.content.value_or("");
    result.wordCount = wordsOf(result.content);
    repo.updateScene(sceneId, Json{{"content", result.content}, {"word_count", result.wordCount}});
    repo.deleteScene(next.id);
    repo.recalcChapterWordCount(scene.chapter_id);
    changed.chapters.push_back(scene.chapter_id);
    if (next.chapter_id != scene.chapter_id) {
      repo.recalcChapterWordCount(next.chapter_id);
      changed.chapters.push_back(next.chapter_id);
    }
  });
  changed.scenes = {sceneId, result.mergedSceneId};
  store.library().reloadRows(changed);
  return result;
}

void undoMerge(StoreContext& store, const std::string& sceneId, const std::string& mergedSceneId,
               const std::string& ownContent) {
  ManuscriptRepository& repo = store.manuscript();
  LibraryStore::RowIds changed;
  store.database().transaction([&] {
    const Scene scene = liveScene(repo, sceneId);
    // liveScene would not do here: the merged scene has to be a deleted one, and of the same
    // story.
    std::optional<Scene> merged = repo.getScene(mergedSceneId);
    if (!merged || !merged->deleted_at || merged->story_id != scene.story_id)
      throw Error::invalidArgument("The merged scene cannot be brought back");
    snapshot(store, scene);
    setText(repo, sceneId, ownContent);
    repo.reviveScene(mergedSceneId);
    repo.recalcChapterWordCount(scene.chapter_id);
    changed.chapters.push_back(scene.chapter_id);
    if (merged->chapter_id != scene.chapter_id) {
      repo.recalcChapterWordCount(merged->chapter_id);
      changed.chapters.push_back(merged->chapter_id);
    }
  });
  changed.scenes = {sceneId, mergedSceneId};
  store.library().reloadRows(changed);
}

}  // namespace velnor
