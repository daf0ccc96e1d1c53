/*
 * Writes and reads the rows of `writing_sessions`. Opening inserts a row with no end time and
 * hands back its id, which the caller keeps to close the session later; closing fills in the words
 * and the end. The readers pick one of two fixed statements, depending on whether a starting bound
 * is given.
 */
#include "core/store/session_repository.h"

#include <algorithm>

#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/rows.h"

namespace velnor {

WritingSessionRepository::WritingSessionRepository(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

std::string WritingSessionRepository::createWritingSession(const std::string& sceneId,
                                                           const std::string& storyId) {
  std::string id = newId(random_);
  db_.execute(
      "INSERT INTO writing_sessions (id, scene_id, story_id, words_written, started_at)"
      " VALUES (?1, ?2, ?3, 0, ?4)",
      {id, sceneId, storyId, nowIso(clock_)});
  return id;
}

void WritingSessionRepository::endWritingSession(const std::string& sessionId,
                                                 int64_t wordsWritten) {
  // The test on `ended_at` makes the first close final: a second call matches no row, as does an
  // unknown id, and neither is reported.
  db_.execute(
      "UPDATE writing_sessions SET words_written = ?2, ended_at = ?3"
      " WHERE id = ?1 AND ended_at IS NULL",
      {sessionId, std::max<int64_t>(0, wordsWritten), nowIso(clock_)});
}

std::vector<WritingSession> WritingSessionRepository::getWritingSessionsForStory(
    const std::string& storyId, const std::optional<std::string>& since) {
  // The statement texts are built once, on the first call. The column list and `readAll` both go
  // by `WritingSession`, which keeps columns and fields in step.
  static const std::string base =
      "SELECT " + rows::columnList<WritingSession>() + " FROM writing_sessions WHERE story_id = ?1";
  static const std::string all = base + " ORDER BY started_at DESC";
  static const std::string bounded = base + " AND started_at >= ?2 ORDER BY started_at DESC";
  auto q = db_.query(since ? bounded : all);
  q.bind(1, storyId);
  // Only the bounded statement has a second parameter. `since` is compared with `started_at` in
  // SQL, so it needs the form `nowIso` writes.
  if (since) q.bind(2, *since);
  return rows::readAll<WritingSession>(q);
}

std::vector<WritingSession> WritingSessionRepository::getAllWritingSessions(
    const std::optional<std::string>& since) {
  // With no story to bind, `since` is parameter 1 here, not 2.
  static const std::string base =
      "SELECT " + rows::columnList<WritingSession>() + " FROM writing_sessions";
  static const std::string all = base + " ORDER BY started_at DESC";
  static const std::string bounded = base + " WHERE started_at >= ?1 ORDER BY started_at DESC";
  auto q = db_.query(since ? bounded : all);
  if (since) q.bind(1, *since);
  return rows::readAll<WritingSession>(q);
}

}  // namespace velnor
