/*
 * Saves, lists, prunes and restores scene snapshots as rows of scene_versions. The name column
 * alone tells the two sorts apart: NULL marks an ordinary snapshot that pruning may delete, text
 * marks a kept one. Both save methods go through insert, which supplies the id and time.
 * restoreVersion hands the old version back and leaves the scene itself for the caller to change.
 */
#include "core/store/snapshot_repository.h"

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/rows.h"

namespace velnor {

SnapshotRepository::SnapshotRepository(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

// Returns the values it wrote without reading the row back. The name is not checked here;
// saveKeptVersion refuses an empty one before calling.
SceneVersion SnapshotRepository::insert(const std::string& sceneId, const OptText& content,
                                        OptInt wordCount, const OptText& name) {
  SceneVersion v{newId(random_), sceneId, content, wordCount, nowIso(clock_), name};
  // A missing content, word count or name is stored as NULL, not as empty text or zero. Pruning
  // and getKeptVersions select by that NULL name.
  db_.execute(
      "INSERT INTO scene_versions (id, scene_id, content, word_count, saved_at, name)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {v.id, v.scene_id, v.content ? SqlValue(*v.content) : SqlValue(nullptr),
       v.word_count ? SqlValue(*v.word_count) : SqlValue(nullptr), v.saved_at,
       v.name ? SqlValue(*v.name) : SqlValue(nullptr)});
  return v;
}

SceneVersion SnapshotRepository::saveKeptVersion(const std::string& sceneId, const OptText& content,
                                                 OptInt wordCount, const std::string& name) {
  if (name.empty()) throw Error::invalidArgument("A kept snapshot needs a name");
  return insert(sceneId, content, wordCount, name);
}

SceneVersion SnapshotRepository::saveSceneVersion(const std::string& sceneId,
                                                  const OptText& content, OptInt wordCount) {
  SceneVersion v = insert(sceneId, content, wordCount, std::nullopt);
  // The new snapshot stays even if pruning fails; the surplus goes at the next save. Equal
  // timestamps (two saves in one millisecond) fall back to insertion order.
  db_.transaction([&] {
    // The ids are gathered first and the query ends with its block, so the deletes do not run
    // while the same table is still being read.
    std::vector<std::string> ids;
    {
      auto q = db_.query(
          "SELECT id FROM scene_versions WHERE scene_id = ?1 AND name IS NULL"
          " ORDER BY saved_at, rowid");
      q.bind(1, sceneId);
      while (q.step()) ids.push_back(q.getText(0));
    }
    // Deletes from the front, oldest first, until five remain: with seven ids, i = 0 and 1 pass
    // and i = 2 stops. Adding to i, rather than subtracting from the unsigned size, keeps a list
    // shorter than five from wrapping round.
    for (size_t i = 0; i + kKeptPerScene < ids.size(); ++i) {
      db_.execute("DELETE FROM scene_versions WHERE id = ?1", {ids[i]});
    }
  });
  return v;
}

std::vector<SceneVersion> SnapshotRepository::getSceneVersions(const std::string& sceneId) {
  static const std::string sql = "SELECT " + rows::columnList<SceneVersion>() +
                                 " FROM scene_versions WHERE scene_id = ?1"
                                 " ORDER BY saved_at DESC, rowid DESC";
  auto q = db_.query(sql);
  q.bind(1, sceneId);
  return rows::readAll<SceneVersion>(q);
}

std::vector<SceneVersion> SnapshotRepository::getKeptVersions() {
  static const std::string sql = "SELECT " + rows::columnList<SceneVersion>() +
                                 " FROM scene_versions WHERE name IS NOT NULL"
                                 " ORDER BY scene_id, saved_at, rowid";
  auto q = db_.query(sql);
  return rows::readAll<SceneVersion>(q);
}

void SnapshotRepository::removeKeptVersion(const std::string& versionId) {
  auto q = db_.query("SELECT name FROM scene_versions WHERE id = ?1");
  q.bind(1, versionId);
  if (!q.step()) throw Error::notFound("No snapshot " + versionId);
  if (!q.getOptText(0)) throw Error::invalidArgument("Only a named snapshot can be removed");
  db_.execute("DELETE FROM scene_versions WHERE id = ?1", {versionId});
}

SnapshotRepository::Restored SnapshotRepository::restoreVersion(const std::string& sceneId,
                                                                const std::string& versionId,
                                                                const std::string& currentContent,
                                                                int64_t currentWordCount) {
  // Both ids must match, so a snapshot of another scene counts as not found, and the throw comes
  // before anything is written.
  static const std::string sql = "SELECT " + rows::columnList<SceneVersion>() +
                                 " FROM scene_versions WHERE id = ?1 AND scene_id = ?2";
  auto q = db_.query(sql);
  q.bind(1, versionId);
  q.bind(2, sceneId);
  std::vector<SceneVersion> found = rows::readAll<SceneVersion>(q);
  if (found.empty()) throw Error::notFound("No snapshot " + versionId + " of this scene");
  SceneVersion version = std::move(found.front());
  // The fixed prefix means saveKeptVersion never gets an empty name here. Restoring a version
  // named Draft gives: Before restoring “Draft”.
  std::string name = version.name ? "Before restoring \u201c" + *version.name + "\u201d"
                                  : std::string("Before restoring a snapshot");
  SceneVersion before = saveKeptVersion(sceneId, currentContent, currentWordCount, name);
  return {std::move(version), std::move(before)};
}

}  // namespace velnor
