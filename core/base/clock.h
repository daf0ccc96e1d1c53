#pragma once
// The wall clock and the writer's time zone, behind an interface so tests can move time.
// Implementations must be safe to call from any thread.
#include <chrono>
#include <string>

namespace velnor {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // Offset of the writer's local time from UTC at instant `t`, in minutes (east positive).
  virtual int utcOffsetMinutes(TimePoint t) const = 0;
};

// The real clock and the process's local time zone.
class SystemClock : public Clock {
 public:
  TimePoint now() const override;
  int utcOffsetMinutes(TimePoint t) const override;
  static SystemClock& instance();
};

// A clock that stands still until moved; for tests.
class FakeClock : public Clock {
 public:
  explicit FakeClock(TimePoint start, int offsetMinutes = 0)
      : now_(start), offset_(offsetMinutes) {}
  TimePoint now() const override { return now_; }
  int utcOffsetMinutes(TimePoint) const override { return offset_; }
  void advance(std::chrono::milliseconds d) { now_ += d; }
  void set(TimePoint t) { now_ = t; }
  void setOffsetMinutes(int m) { offset_ = m; }

 private:
  TimePoint now_;
  int offset_;
};

// ISO-8601 UTC text with milliseconds and a trailing Z, 24 characters; text order is time order.
std::string formatIso(TimePoint t);
// Parses the form above (also without milliseconds); throws Error::format on anything else.
TimePoint parseIso(const std::string& text);

}  // namespace velnor
