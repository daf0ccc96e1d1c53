#pragma once
// Writing figures from the writing sessions, on the writer's local calendar days: a session
// belongs to the local date on which it started. The clock supplies both "now" and the time
// zone, so tests can stand anywhere in time and on the globe.
//
// Each query throws Error::database when the sessions cannot be read.
// Not thread-safe; the repository and clock must outlive the object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"

namespace velnor {

class WritingSessionRepository;
struct WritingSession;

// Whose sessions a figure counts: one story's, or every story's when empty (the library).
using StatsScope = std::optional<std::string>;

// The sessions of `scope`, newest first; with `since`, only those started at or after it.
std::vector<WritingSession> sessionsOf(WritingSessionRepository& sessions, const StatsScope& scope,
                                       const std::optional<std::string>& since = std::nullopt);

// Days since 1970-01-01 of the local calendar date of `t`.
int64_t localDay(const Clock& clock, TimePoint t);
// The UTC instant of the local midnight that starts the local date of `t`.
TimePoint localMidnight(const Clock& clock, TimePoint t);

class WritingStats {
 public:
  WritingStats(WritingSessionRepository& sessions, Clock& clock);

  // Words of the scope's sessions started since local midnight today.
  int64_t getWordsWrittenToday(const StatsScope& scope);
  // Consecutive local days with words, ending today; 0 when nothing was written today. Across
  // stories a day counts once, whichever stories it went to.
  int64_t getWritingStreak(const StatsScope& scope);

 private:
  WritingSessionRepository& sessions_;
  Clock& clock_;
};

}  // namespace velnor
