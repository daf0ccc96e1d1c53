/*
 * Reads the system clock and converts instants to and from ISO text in UTC; only utcOffsetMinutes
 * consults the process's local time zone. Both text conversions work on whole seconds with the
 * milliseconds kept apart, because the C calendar functions know only seconds.
 */
#include "core/base/clock.h"

#include <cstdio>
#include <ctime>

#include "core/base/error.h"

namespace velnor {

TimePoint SystemClock::now() const {
  return std::chrono::system_clock::now();
}

int SystemClock::utcOffsetMinutes(TimePoint t) const {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

std::string formatIso(TimePoint t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  long long secs = ms / 1000;
  int millis = static_cast<int>(ms % 1000);
  // Division truncates towards zero, so one millisecond before 1970 gives secs 0 and millis -1;
  // borrowing a second makes that 999 and -1, printed as 23:59:59.999.
  if (millis < 0) {
    millis += 1000;
    secs -= 1;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm utc{};
  gmtime_r(&tt, &utc);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return buf;
}

TimePoint parseIso(const std::string& text) {
  int y, mo, d, h, mi, s, ms = 0;
  char z = 0;
  // Text without milliseconds stops the first pattern at the '.', after six fields, and is read by
  // the second.
  bool ok = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s,
                        &ms, &z) == 8 ||
            (ms = 0, std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi,
                                 &s, &z) == 7);
  if (!ok || z != 'Z') throw Error::format("Invalid timestamp: " + text);
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  // timegm takes the fields as UTC; mktime would apply the local zone.
  std::time_t secs = timegm(&utc);
  return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(ms);
}

}  // namespace velnor
