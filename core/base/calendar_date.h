#pragma once
// Calendar dates as days since 1970-01-01 (the proleptic Gregorian calendar), read from and
// written as ISO dates ("2027-03-01"). Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velnor {

// The day of an ISO date "YYYY-MM-DD"; nothing for any other text or a date that does not exist
// ("2027-02-30").
std::optional<int64_t> dayOfIsoDate(std::string_view text);
// The ISO date of a day.
std::string isoDateOfDay(int64_t day);
// 0 for Monday … 6 for Sunday.
int weekdayOfDay(int64_t day);

}  // namespace velnor
