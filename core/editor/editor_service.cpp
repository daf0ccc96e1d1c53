/*
 * Checks the editor's input and passes it to the store, holding only the last snapshot time and
 * the open sessions' baselines in memory. Saves and sessions are independent: a save leaves the
 * baselines alone, and closing a session does not save the scene. Baselines go with the service,
 * so a session must be closed on the instance that opened it.
 */
#include "core/editor/editor_service.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/store/library_store.h"
#include "core/store/session_repository.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"

namespace velnor {

EditorService::EditorService(StoreContext& store)
    : store_(store), lastSnapshot_(store.clock().now()) {}

void EditorService::viewOpened() {
  lastSnapshot_ = store_.clock().now();
}

EditorService::SaveResult EditorService::saveScene(const std::string& sceneId,
                                                   const std::string& content, int64_t wordCount) {
  // All checks come before the first write, so refused input leaves the scene unchanged.
  if (sceneId.empty()) throw Error::invalidArgument("No scene to save");
  if (wordCount < 0) throw Error::invalidArgument("A word count cannot be negative");
  if (wordCount > kMaxWordCount)
    throw Error::invalidArgument("A word count cannot be more than " +
                                 std::to_string(kMaxWordCount));
  LibraryStore& library = store_.library();
  library.updateScene(sceneId, Json{{"content", content}, {"word_count", wordCount}});
  SaveResult result;
  result.chapterWordCount = library.updateSceneWordCount(sceneId, wordCount);

  TimePoint now = store_.clock().now();
  if (now - lastSnapshot_ >= kSnapshotInterval) {
    store_.snapshots().saveSceneVersion(sceneId, content, wordCount);
    // Set only once the snapshot is stored, so after a failure the next save tries again.
    lastSnapshot_ = now;
    result.snapshotTaken = true;
  }
  return result;
}

std::string EditorService::openSession(const std::string& sceneId, const std::string& storyId,
                                       int64_t baselineWordCount) {
  if (sceneId.empty() || storyId.empty())
    throw Error::invalidArgument("A writing session needs a scene and its story");
  std::string id = store_.sessions().createWritingSession(sceneId, storyId);
  // A negative baseline counts as 0; otherwise -5 and a final count of 10 would record 15 words.
  baselines_[id] = std::max<int64_t>(0, baselineWordCount);
  return id;
}

int64_t EditorService::closeSession(const std::string& sessionId, int64_t wordCount) {
  auto it = baselines_.find(sessionId);
  if (it == baselines_.end()) throw Error::notFound("No open writing session: " + sessionId);
  // Baseline 1200 and count 1500 record 300; count 900 records 0, not -300.
  int64_t words = std::max<int64_t>(0, wordCount - it->second);
  store_.sessions().endWritingSession(sessionId, words);
  // Erased after the database call, so a close that throws can be repeated.
  baselines_.erase(it);
  return words;
}

}  // namespace velnor
