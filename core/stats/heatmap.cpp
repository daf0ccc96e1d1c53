/*
 * Sums a year of sessions into words per local day and lays them out as a grid of dated cells.
 * writingHeatmap asks for sessions from oneYearBefore onwards, gathers them in a map keyed by day
 * number, then looks up each day of the grid. Days stay integers until formatLocalDate writes
 * them.
 */
#include "core/stats/heatmap.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "core/base/error.h"
#include "core/stats/writing_stats.h"
#include "core/store/session_repository.h"

namespace velnor {
namespace {

struct CivilDate {
  int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// Howard Hinnant's civil calendar conversions (proleptic Gregorian).
CivilDate civilFromDays(int64_t z) {
  // Counts from 1 March of year 0, so a leap day comes last in its year. Day 0 becomes 719468: era
  // 4, yoe 369, doy 306, mp 10, which is 1 January; the year then goes from 1969 to 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The same instant of day one calendar year earlier (in UTC; 29 February becomes 1 March).
TimePoint oneYearBefore(TimePoint t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // Division truncates towards zero, so a time before 1970 may need one day less: -1 ms is day -1
  // with msOfDay 86399999.
  int64_t day = ms / 86'400'000 - (ms % 86'400'000 < 0);
  int64_t msOfDay = ms - day * 86'400'000;
  CivilDate c = civilFromDays(day);
  // Counting on from the first of the month lets a missing date run over: 1 February 2023 plus 28
  // days is 1 March.
  int64_t earlier = daysFromCivil(c.year - 1, c.month, 1) + (c.day - 1);
  return TimePoint(milliseconds(earlier * 86'400'000 + msOfDay));
}

}  // namespace

std::string formatLocalDate(int64_t day) {
  CivilDate c = civilFromDays(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month,
                c.day);
  return buf;
}

// The second modulo keeps days before 1970 in 0..6: day -5 gives -1, then 6, a Saturday.
int weekdayOf(int64_t day) {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(((day + 4) % 7 + 7) % 7);
}

WritingHeatmap writingHeatmap(WritingSessionRepository& sessions, const Clock& clock,
                              const StatsScope& scope) {
  TimePoint now = clock.now();
  std::map<int64_t, int64_t> wordsByDay;
  WritingHeatmap out;
  for (const auto& s : sessionsOf(sessions, scope, formatIso(oneYearBefore(now)))) {
    int64_t words = s.words_written.value_or(0);
    try {
      wordsByDay[localDay(clock, parseIso(s.started_at))] += words;
    } catch (const Error&) {
      continue;  // a start time we cannot read belongs to no day
    }
    // Includes days before the grid's first cell, so this can differ from the sum of the cells.
    out.wordsTotal += words;
  }
  for (const auto& [day, words] : wordsByDay)
    if (words > 0) ++out.daysActive;

  const int64_t today = localDay(clock, now);
  // On a Wednesday (3) the last day is today + 3, and 363 days before that Saturday is a Sunday,
  // so the cells start at row 0.
  const int64_t lastDay = today + (6 - weekdayOf(today));
  const int64_t firstDay = lastDay - (kHeatmapWeeks * kHeatmapDays - 1);
  out.today = formatLocalDate(today);
  out.cells.reserve(kHeatmapWeeks * kHeatmapDays);
  for (int64_t day = firstDay; day <= lastDay; ++day) {
    auto it = wordsByDay.find(day);
    out.cells.push_back(
        {formatLocalDate(day), it == wordsByDay.end() ? 0 : it->second, day > today});
  }
  return out;
}

Json toJson(const WritingHeatmap& heatmap) {
  Json cells = Json::array();
  for (const auto& c : heatmap.cells)
    cells.push_back(Json{{"date", c.date}, {"words", c.words}, {"future", c.future}});
  return Json{{"today", heatmap.today},
              {"days_active", heatmap.daysActive},
              {"words_total", heatmap.wordsTotal},
              {"cells", std::move(cells)}};
}

}  // namespace velnor
