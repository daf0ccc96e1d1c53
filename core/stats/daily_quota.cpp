/*
 * Turns a story's target, deadline and sessions into today's quota, and its sessions into a
 * running history. storyQuota gathers the inputs, finding or recording the day's starting word
 * count in the settings, then leaves the arithmetic to dailyQuota, which touches no storage.
 * storyHistory stands apart and only reads.
 */
#include "core/stats/daily_quota.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>

#include "core/base/calendar_date.h"
#include "core/base/error.h"
#include "core/stats/writing_stats.h"
#include "core/store/key_value_repository.h"
#include "core/store/records.h"
#include "core/store/session_repository.h"

namespace velnor {
namespace {

// Writing days in [from, to], both included: whole weeks by count, the rest one by one.
int64_t writingDaysBetween(int64_t from, int64_t to, int64_t mask) {
  if (to < from) return 0;
  int64_t span = to - from + 1;
  // Each whole week holds every chosen weekday once, so only the leftover days are tested. Ten
  // days from a Monday with mask 31 (Monday to Friday) give 1 * 5, plus 3 for Monday to Wednesday:
  // 8.
  int64_t count = span / 7 * std::popcount(static_cast<uint64_t>(mask & 127));
  for (int64_t d = from + span / 7 * 7; d <= to; ++d)
    if (mask & (int64_t{1} << weekdayOfDay(d))) ++count;
  return count;
}

}  // namespace

DailyQuota dailyQuota(const QuotaInput& in) {
  DailyQuota q;
  q.wordsToday = in.wordsToday;
  int64_t target = in.targetWords.value_or(0);
  std::optional<int64_t> deadline = dayOfIsoDate(in.deadline);
  if (target <= 0 || !deadline) return q;
  q.wordsLeft = std::max<int64_t>(0, target - in.wordsNow);
  // A mask with no weekday set counts as all seven; otherwise every day would be a rest day.
  int64_t mask = (in.writingDays & 127) ? (in.writingDays & 127) : 127;
  q.writingDaysLeft = writingDaysBetween(in.today, *deadline, mask);
  // The order settles overlaps: a met target wins over a passed deadline. The last branch runs
  // only when today is a writing day no later than the deadline, so writingDaysLeft is at least 1
  // there and can divide.
  if (q.wordsLeft == 0) {
    q.state = QuotaState::Met;
  } else if (*deadline < in.today) {
    q.state = QuotaState::PastDeadline;
  } else if (!(mask & (int64_t{1} << weekdayOfDay(in.today)))) {
    q.state = QuotaState::RestDay;
  } else {
    q.state = QuotaState::Quota;
    int64_t atMidnight =
        std::max<int64_t>(0, in.wordsAtDayStart.value_or(in.wordsNow - in.wordsToday));
    int64_t needed = std::max<int64_t>(0, target - atMidnight);
    // Rounds up: 2000 words over 3 days is 2002 / 3 = 667. A story that began the day at its
    // target and was then cut gives 0.
    q.wordsPerDay = (needed + q.writingDaysLeft - 1) / q.writingDaysLeft;
  }
  return q;
}

DailyQuota storyQuota(WritingSessionRepository& sessions, KeyValueRepository& settings,
                      const Clock& clock, const Story& story, int64_t wordsNow) {
  TimePoint now = clock.now();
  QuotaInput in;
  in.targetWords = story.target_words;
  in.deadline = story.deadline;
  in.writingDays = story.writing_days;
  in.wordsNow = wordsNow;
  in.today = localDay(clock, now);
  for (const auto& s :
       sessions.getWritingSessionsForStory(story.id, formatIso(localMidnight(clock, now))))
    in.wordsToday += s.words_written.value_or(0);
  // "<local day> <words>": the day's start as first seen, kept for the rest of that day.
  const std::string key = "quota_day_start:" + story.id;
  if (auto kept = settings.getSetting(key)) {
    long long day = 0, words = 0;
    // A record from another day, or one that does not parse, is passed over and then overwritten
    // below.
    if (std::sscanf(kept->c_str(), "%lld %lld", &day, &words) == 2 && day == in.today)
      in.wordsAtDayStart = words;
  }
  if (!in.wordsAtDayStart) {
    in.wordsAtDayStart = std::max<int64_t>(0, wordsNow - in.wordsToday);
    settings.setSetting(key, std::to_string(in.today) + " " + std::to_string(*in.wordsAtDayStart));
  }
  return dailyQuota(in);
}

std::vector<HistoryDay> storyHistory(WritingSessionRepository& sessions, const Clock& clock,
                                     const std::string& storyId, int64_t wordsNow) {
  int64_t today = localDay(clock, clock.now());
  std::map<int64_t, int64_t> byDay;
  for (const auto& s : sessions.getWritingSessionsForStory(storyId, std::nullopt)) {
    try {
      int64_t day = localDay(clock, parseIso(s.started_at));
      if (day <= today) byDay[day] += s.words_written.value_or(0);
    } catch (const Error&) {
      // A start time we cannot read belongs to no day.
    }
  }
  int64_t first = byDay.empty() ? today : std::min(today, byDay.begin()->first);
  std::vector<HistoryDay> out(static_cast<size_t>(today - first + 1));
  int64_t total = wordsNow;
  // A day's words come off only after its total is stored: 1000 now, with 200 today and 300
  // yesterday, gives 1000, then 800, then 500 for the day before.
  for (int64_t day = today; day >= first; --day) {
    HistoryDay& h = out[static_cast<size_t>(day - first)];
    auto it = byDay.find(day);
    h.date = isoDateOfDay(day);
    h.words = it == byDay.end() ? 0 : it->second;
    h.total = total;
    total -= h.words;
  }
  return out;
}

const char* quotaStateName(QuotaState s) {
  switch (s) {
    case QuotaState::Met:
      return "met";
    case QuotaState::PastDeadline:
      return "past_deadline";
    case QuotaState::RestDay:
      return "rest_day";
    case QuotaState::Quota:
      return "quota";
    case QuotaState::None:
      break;
  }
  return "none";
}

}  // namespace velnor
