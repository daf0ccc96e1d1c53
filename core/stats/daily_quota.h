#pragma once
// A story's deadline turned into a daily quota, and its words over time.
//
// The quota is fixed at the start of the writer's local day: the words the story still needed
// then (its target less its words at local midnight, which are its words now less those written
// today), shared evenly over the writing days left, today included, rounded up. A weekday the
// writer does not write on has no quota. Today's progress is the words written today.
//
// The history's daily figures come from this device's writing sessions (they are not synced);
// its running total is anchored at the story's words now and walked back by those figures, so
// words that arrived by import or pull do not bend it.
//
// Pure over their inputs, apart from the session reads (Error::database when they fail). Not
// thread-safe, like the repository they read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"

namespace velnor {

class KeyValueRepository;
class WritingSessionRepository;
struct Story;

struct QuotaInput {
  std::optional<int64_t> targetWords;  // none or 0: no target
  std::string deadline;                // ISO date; empty for none
  int64_t writingDays = 127;           // bit 0 Monday … bit 6 Sunday
  int64_t wordsNow = 0;
  int64_t wordsToday = 0;
  int64_t today = 0;  // the local day, as days since 1970-01-01
  // The story's words when the day began, when known; otherwise the words now less today's.
  std::optional<int64_t> wordsAtDayStart;
};

enum class QuotaState {
  None,          // no target or no deadline (or one that is not a date)
  Met,           // the story has reached its target
  PastDeadline,  // the deadline went by with words still to write
  RestDay,       // today is not a writing day
  Quota,         // today's quota stands
};

struct DailyQuota {
  QuotaState state = QuotaState::None;
  int64_t wordsPerDay = 0;      // today's quota; 0 unless state is Quota
  int64_t wordsToday = 0;       // today's progress
  int64_t writingDaysLeft = 0;  // from today to the deadline, both included
  int64_t wordsLeft = 0;        // the target less the words now, never below 0
};

DailyQuota dailyQuota(const QuotaInput& in);

// The quota of `story` now, with its words now given by the caller. The first call of a local
// day records the story's words at the day's start in `settings` (this device only), so words
// typed into a scene whose session is still open, or brought by a pull, do not move the quota
// later that day.
DailyQuota storyQuota(WritingSessionRepository& sessions, KeyValueRepository& settings,
                      const Clock& clock, const Story& story, int64_t wordsNow);

struct HistoryDay {
  std::string date;   // ISO date
  int64_t words = 0;  // written that day on this device
  int64_t total = 0;  // the story's words at the end of that day
};

// Every local day from the first day with a session to today, oldest first; just today when the
// story has no sessions.
std::vector<HistoryDay> storyHistory(WritingSessionRepository& sessions, const Clock& clock,
                                     const std::string& storyId, int64_t wordsNow);

const char* quotaStateName(QuotaState s);

}  // namespace velnor
