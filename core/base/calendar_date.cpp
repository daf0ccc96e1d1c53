/*
 * Turns ISO date text into a signed count of days from 1970-01-01 and back, with std::chrono doing
 * the calendar arithmetic; the weekday comes from that count alone.
 */
#include "core/base/calendar_date.h"

#include <chrono>
#include <cstdio>

namespace velnor {

std::optional<int64_t> dayOfIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  }
  using namespace std::chrono;
  year_month_day date{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                      std::chrono::day{static_cast<unsigned>(parts[2])}};
  // Digits in the right places still let 2027-02-30 through; without ok(), sys_days would carry it
  // over into March.
  if (!date.ok()) return std::nullopt;
  return sys_days(date).time_since_epoch().count();
}

std::string isoDateOfDay(int64_t day) {
  using namespace std::chrono;
  year_month_day date{sys_days(days(day))};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return out;
}

int weekdayOfDay(int64_t day) {
  // 1970-01-01 was a Thursday.
  int64_t w = (day + 3) % 7;
  // % keeps the sign of its left side: day -4, a Sunday, gives -1, and adding 7 makes it 6.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace velnor
