#pragma once
// The writing history heatmap of one story: a year of writing sessions summed per local
// calendar day, laid out as 52 week columns of 7 days. Columns run Sunday (row 0) to Saturday
// (row 6); the last column is this week, so the grid ends on this week's Saturday and the days
// after today are marked as future.
//
// The figures count every session started at or after this moment one year ago, a few days
// more than the grid shows. Throws Error::database when the sessions cannot be read.
// Not thread-safe; the repository and clock must outlive the call.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/stats/writing_stats.h"

namespace velnor {

class WritingSessionRepository;

inline constexpr int kHeatmapWeeks = 52;
inline constexpr int kHeatmapDays = 7;

struct HeatmapCell {
  std::string date;  // local calendar date, YYYY-MM-DD
  int64_t words = 0;
  bool future = false;
};

struct WritingHeatmap {
  std::string today;               // YYYY-MM-DD
  std::vector<HeatmapCell> cells;  // column by column: cell (c, r) is cells[c * 7 + r]
  int64_t daysActive = 0;          // days with more than 0 words
  int64_t wordsTotal = 0;
};

// `scope` names one story, or is empty for the whole library's history.
WritingHeatmap writingHeatmap(WritingSessionRepository& sessions, const Clock& clock,
                              const StatsScope& scope);

// Day number (days since 1970-01-01) as YYYY-MM-DD, and its weekday with Sunday as 0.
std::string formatLocalDate(int64_t day);
int weekdayOf(int64_t day);

// {"today", "days_active", "words_total", "cells": [{"date", "words", "future"}, ...]}
Json toJson(const WritingHeatmap& heatmap);

}  // namespace velnor
