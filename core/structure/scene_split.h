#pragma once
// Splitting a scene in two and merging a scene with the next, and undoing either while the
// writer is still in the scene. Each runs in one transaction: it first takes a snapshot of every
// scene whose text it changes (the stored text, so the page saves what it holds before), then
// writes the rows as ordinary changes marked pending, brings the chapter totals up to date, and
// has the library in memory and the page follow. Scenes that move down to make room move by
// synced field updates (core/store/scene_positions.h), since a reorder does not sync.
//
// Errors: Error::notFound for a scene that is not here (or deleted), Error::invalidArgument for
// a merge without a next scene or an undo that does not match; database errors pass on with
// nothing written. Store thread only.
#include <cstdint>
#include <string>

namespace velnor {

class StoreContext;

// The scene keeps `before`; a new scene right after it in the same chapter gets `after`, the
// title `newTitle` and the scene's details (POV, location, mood, timeline, notes, status).
// Returns the new scene's id.
std::string splitScene(StoreContext& store, const std::string& sceneId, const std::string& before,
                       const std::string& after, const std::string& newTitle);

// Puts `whole` (the text before the split) back in the scene and soft-deletes the scene the
// split made.
void undoSplit(StoreContext& store, const std::string& sceneId, const std::string& newSceneId,
               const std::string& whole);

struct MergeResult {
  std::string mergedSceneId;  // the next scene, now soft-deleted
  std::string content;        // the scene's text after the merge
  int64_t wordCount = 0;
};
// Joins the next scene in story order (the next chapter's first when this one ends its
// chapter) to this one's text, and soft-deletes it.
MergeResult mergeWithNext(StoreContext& store, const std::string& sceneId);

// Puts `ownContent` (the scene's text before the merge) back and revives the merged scene with
// the text it kept.
void undoMerge(StoreContext& store, const std::string& sceneId, const std::string& mergedSceneId,
               const std::string& ownContent);

}  // namespace velnor
