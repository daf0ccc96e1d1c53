#include "core/stats/writing_stats.h"

#include <chrono>
#include <set>

#include "core/base/error.h"
#include "core/store/session_repository.h"

namespace velnor {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t epochMs(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::vector<WritingSession> sessionsOf(WritingSessionRepository& sessions, const StatsScope& scope,
                                       const std::optional<std::string>& since) {
  return scope ? sessions.getWritingSessionsForStory(*scope, since)
               : sessions.getAllWritingSessions(since);
}

int64_t localDay(const Clock& clock, TimePoint t) {
  int64_t localMs = epochMs(t) + int64_t{clock.utcOffsetMinutes(t)} * 60'000;
  return floorDiv(localMs, kMsPerDay);
}

TimePoint localMidnight(const Clock& clock, TimePoint t) {
  int64_t midnightLocalMs = localDay(clock, t) * kMsPerDay;
  // The offset at midnight may differ from the offset now (a daylight-saving change during the
  // day), so settle it at the candidate instant itself.
  auto guess = TimePoint(
      std::chrono::milliseconds(midnightLocalMs - int64_t{clock.utcOffsetMinutes(t)} * 60'000));
  return TimePoint(
      std::chrono::milliseconds(midnightLocalMs - int64_t{clock.utcOffsetMinutes(guess)} * 60'000));
}

WritingStats::WritingStats(WritingSessionRepository& sessions, Clock& clock)
    : sessions_(sessions), clock_(clock) {}

int64_t WritingStats::getWordsWrittenToday(const StatsScope& scope) {
  std::string since = formatIso(localMidnight(clock_, clock_.now()));
  int64_t total = 0;
  for (const auto& s : sessionsOf(sessions_, scope, since)) {
    total += s.words_written.value_or(0);
  }
  return total;
}

int64_t WritingStats::getWritingStreak(const StatsScope& scope) {
  std::set<int64_t, std::greater<>> days;
  for (const auto& s : sessionsOf(sessions_, scope)) {
    if (s.words_written.value_or(0) <= 0) continue;
    try {
      days.insert(localDay(clock_, parseIso(s.started_at)));
    } catch (const Error&) {
      // A start time we cannot read belongs to no day.
    }
  }
  int64_t today = localDay(clock_, clock_.now());
  int64_t streak = 0;
  for (int64_t day : days) {
    if (day > today) continue;  // a session stamped in the future (a clock set wrong)
    if (day != today - streak) break;
    ++streak;
  }
  return streak;
}

}  // namespace velnor
