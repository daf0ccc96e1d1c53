#pragma once
// Snapshots of a scene's text (its version history). At most five ordinary ones are kept per
// scene: saving a sixth removes the oldest. A kept snapshot has a name and is never pruned.
// Snapshots are never synchronised and outlive a deleted scene.
// Not thread-safe; the database, clock and random source must outlive the repository.
#include <string>
#include <vector>

#include "core/store/records.h"

namespace velnor {

class Clock;
class Database;
class RandomSource;

class SnapshotRepository {
 public:
  static constexpr int kKeptPerScene = 5;

  SnapshotRepository(Database& db, Clock& clock, RandomSource& random);

  // Stores a snapshot stamped now, then prunes the scene's oldest beyond five. Returns it.
  SceneVersion saveSceneVersion(const std::string& sceneId, const OptText& content,
                                OptInt wordCount);
  // Stores a kept snapshot stamped now under `name` (not empty); the pruning passes it by.
  SceneVersion saveKeptVersion(const std::string& sceneId, const OptText& content, OptInt wordCount,
                               const std::string& name);
  // Newest first, kept ones among them.
  std::vector<SceneVersion> getSceneVersions(const std::string& sceneId);
  // Every kept snapshot of every scene, by scene and then oldest first (for backups).
  std::vector<SceneVersion> getKeptVersions();
  // Removes a kept snapshot. Error::notFound when `versionId` names none; Error::invalidArgument
  // for an ordinary one (those go by the pruning alone).
  void removeKeptVersion(const std::string& versionId);

  // Brings back an earlier version of a scene: first keeps the scene's current text (as the
  // editor holds it: `currentContent`, `currentWordCount`) as a kept snapshot named "Before
  // restoring …", so the restore itself can be undone from the history, then returns the
  // version to put in place. Error::notFound when `versionId` is not a snapshot of `sceneId`.
  struct Restored {
    SceneVersion version;  // the one to put in place
    SceneVersion before;   // the kept snapshot of the text it replaces
  };
  Restored restoreVersion(const std::string& sceneId, const std::string& versionId,
                          const std::string& currentContent, int64_t currentWordCount);

 private:
  SceneVersion insert(const std::string& sceneId, const OptText& content, OptInt wordCount,
                      const OptText& name);

  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

}  // namespace velnor
