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

 private:
  SceneVersion insert(const std::string& sceneId, const OptText& content, OptInt wordCount,
                      const OptText& name);

  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

}  // namespace velnor
