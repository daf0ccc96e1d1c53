#pragma once
// Writing sessions: one stretch of work on one scene, opened when the editor shows the scene
// and closed with the words written when it leaves. They feed the statistics and are never
// synchronised. Not thread-safe; the database, clock and random source must outlive it.
#include <optional>
#include <string>
#include <vector>

#include "core/store/records.h"

namespace velnor {

class Clock;
class Database;
class RandomSource;

class WritingSessionRepository {
 public:
  WritingSessionRepository(Database& db, Clock& clock, RandomSource& random);

  // Opens a session started now with 0 words; returns its id.
  std::string createWritingSession(const std::string& sceneId, const std::string& storyId);
  // Closes an open session: stores the words (never below 0) and `ended_at` now. A session
  // already closed is left as it is.
  void endWritingSession(const std::string& sessionId, int64_t wordsWritten);
  // Newest `started_at` first; with `since`, only sessions started at or after it.
  std::vector<WritingSession> getWritingSessionsForStory(
      const std::string& storyId, const std::optional<std::string>& since = std::nullopt);
  // The same over every story's sessions, for the library's figures.
  std::vector<WritingSession> getAllWritingSessions(
      const std::optional<std::string>& since = std::nullopt);

 private:
  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

}  // namespace velnor
