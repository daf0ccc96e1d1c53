/*
 * Checks the year grid of written words, 52 columns of seven days from a Sunday down to a
 * Saturday, and the totals beside it. `session()` stores closed sessions through the repository,
 * `now()` places the clock, and `heatmap()` builds the grid from both. Since `session()` moves the
 * clock as well, `now()` has to come after the last session. The grid and the totals cover
 * slightly different spans, so cells and totals are checked apart.
 */
#include "core/stats/heatmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/store/session_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using testing::at;

// Both instants are UTC midnights, so the division by 24 hours leaves no remainder.
int64_t dayNumber(const char* date) {
  return (parseIso(std::string(date) + "T00:00:00Z") - parseIso("1970-01-01T00:00:00Z")) /
         std::chrono::hours(24);
}

class HeatmapTest : public testing::StoreTest {
 protected:
  void session(const char* iso, int64_t words, const char* story = "story") {
    clock.set(at(iso));
    std::string id = ctx.sessions().createWritingSession("scene", story);
    ctx.sessions().endWritingSession(id, words);
  }
  // The offset goes back to UTC when it is left out, so a test in another zone must pass it again
  // here.
  void now(const char* iso, int offsetMinutes = 0) {
    clock.set(at(iso));
    clock.setOffsetMinutes(offsetMinutes);
  }
  WritingHeatmap heatmap(StatsScope story = "story") {
    return writingHeatmap(ctx.sessions(), clock, story);
  }
  // Returns -1 for a date outside the grid, which keeps it apart from a drawn day with 0 words.
  static int64_t wordsOn(const WritingHeatmap& h, const std::string& date) {
    auto it = std::find_if(h.cells.begin(), h.cells.end(), [&](auto& c) { return c.date == date; });
    return it == h.cells.end() ? -1 : it->words;
  }
};

TEST(HeatmapDates, FormatsDaysAndWeekdays) {
  EXPECT_EQ(formatLocalDate(0), "1970-01-01");
  // `weekdayOf` counts from Sunday as 0, unlike `weekdayOfDay`, where Monday is 0.
  EXPECT_EQ(weekdayOf(0), 4);  // a Thursday
  EXPECT_EQ(formatLocalDate(19792), "2024-03-10");
  EXPECT_EQ(weekdayOf(19792), 0);  // a Sunday
  EXPECT_EQ(formatLocalDate(-1), "1969-12-31");
  EXPECT_EQ(weekdayOf(-1), 3);
  EXPECT_EQ(formatLocalDate(19782), "2024-02-29");
}

TEST_F(HeatmapTest, TheGridEndsOnThisWeeksSaturdayAndStartsOnASunday) {
  struct Case {
    const char* now;
    const char* today;
    const char* first;
    const char* last;
    int futureDays;
  };
  // The last column holds the current week, and its days after today are marked future: on Sunday
  // the 10th those are the 11th to the 16th, six cells. On the day after Saturday the 16th the
  // whole grid moves on by a week.
  const Case cases[] = {
      {"2024-03-16T12:00:00.000Z", "2024-03-16", "2023-03-19", "2024-03-16", 0},  // a Saturday
      {"2024-03-10T12:00:00.000Z", "2024-03-10", "2023-03-19", "2024-03-16", 6},  // a Sunday
      {"2024-03-13T12:00:00.000Z", "2024-03-13", "2023-03-19", "2024-03-16", 3},  // a Wednesday
      {"2024-03-17T00:30:00.000Z", "2024-03-17", "2023-03-26", "2024-03-23", 6},  // next Sunday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    now(c.now);
    auto h = heatmap();
    ASSERT_EQ(h.cells.size(), 364u);
    EXPECT_EQ(h.today, c.today);
    EXPECT_EQ(h.cells.front().date, c.first);
    EXPECT_EQ(h.cells.back().date, c.last);
    EXPECT_EQ(std::count_if(h.cells.begin(), h.cells.end(), [](auto& x) { return x.future; }),
              c.futureDays);
    // Every column runs from a Sunday at the top to a Saturday at the bottom.
    EXPECT_EQ(weekdayOf(dayNumber(c.first)), 0);
    EXPECT_EQ(weekdayOf(dayNumber(c.last)), 6);
  }
}

TEST_F(HeatmapTest, TodayIsTheBottomCellOfTheLastColumnOnASaturday) {
  now("2024-03-16T10:00:00.000Z");
  session("2024-03-16T09:00:00.000Z", 42);
  now("2024-03-16T10:00:00.000Z");
  auto h = heatmap();
  // Cells run column by column, so column 51, day 6 is index 363, the last of 364.
  EXPECT_EQ(h.cells[51 * 7 + 6].date, "2024-03-16");
  EXPECT_EQ(h.cells[51 * 7 + 6].words, 42);
  EXPECT_FALSE(h.cells[51 * 7 + 6].future);
}

TEST_F(HeatmapTest, SessionsAddUpPerLocalDay) {
  // Tokyo, UTC+9: 14:30 UTC on the 8th is 23:30 local on the 8th; 15:30 UTC is the 9th.
  clock.setOffsetMinutes(540);
  session("2024-03-08T14:30:00.000Z", 199);
  session("2024-03-08T15:30:00.000Z", 150);
  session("2024-03-09T01:00:00.000Z", 50);
  session("2024-03-09T02:00:00.000Z", 0);
  session("2024-03-09T03:00:00.000Z", 700, "other story");
  now("2024-03-10T03:00:00.000Z", 540);
  auto h = heatmap();
  EXPECT_EQ(wordsOn(h, "2024-03-08"), 199);
  // 150 + 50 + 0 = 200; the other story's 700 words stay out, so the total is 199 + 200.
  EXPECT_EQ(wordsOn(h, "2024-03-09"), 200);
  EXPECT_EQ(h.daysActive, 2);
  EXPECT_EQ(h.wordsTotal, 399);
}

TEST_F(HeatmapTest, ADayWithOnlyEmptySessionsIsNotActive) {
  session("2024-03-01T10:00:00.000Z", 0);
  now("2024-03-10T12:00:00.000Z");
  auto h = heatmap();
  EXPECT_EQ(h.daysActive, 0);
  EXPECT_EQ(wordsOn(h, "2024-03-01"), 0);
}

TEST_F(HeatmapTest, CountsTheLastYearOnly) {
  session("2023-03-10T11:59:59.999Z", 1000);  // a year and a moment ago
  session("2023-03-10T12:00:00.000Z", 300);   // exactly a year ago: counted, not drawn
  session("2024-03-10T08:00:00.000Z", 5);
  now("2024-03-10T12:00:00.000Z");
  auto h = heatmap();
  // 300 + 5: the day a year back adds to the total and to the active days although this grid
  // starts on 19 March 2023, so `wordsOn` finds no cell for it.
  EXPECT_EQ(h.wordsTotal, 305);
  EXPECT_EQ(h.daysActive, 2);
  EXPECT_EQ(wordsOn(h, "2023-03-10"), -1);
  EXPECT_EQ(wordsOn(h, "2024-03-10"), 5);
}

TEST_F(HeatmapTest, TheLibrarysHistoryAddsUpEveryStory) {
  session("2024-03-05T09:00:00.000Z", 100, "first");
  session("2024-03-05T18:00:00.000Z", 50, "second");
  session("2024-03-06T09:00:00.000Z", 25, "second");
  now("2024-03-06T12:00:00.000Z");
  // `std::nullopt` as the scope takes in every story; naming one leaves only its own sessions, 50
  // + 25 = 75 for the second.
  WritingHeatmap library = heatmap(std::nullopt);
  EXPECT_EQ(wordsOn(library, "2024-03-05"), 150);
  EXPECT_EQ(wordsOn(library, "2024-03-06"), 25);
  EXPECT_EQ(library.daysActive, 2);
  EXPECT_EQ(library.wordsTotal, 175);
  EXPECT_EQ(heatmap("second").wordsTotal, 75);
}

TEST_F(HeatmapTest, AStoryWithoutSessionsHasAnEmptyGrid) {
  now("2024-03-10T12:00:00.000Z");
  auto h = heatmap("nobody");
  EXPECT_EQ(h.wordsTotal, 0);
  EXPECT_EQ(h.daysActive, 0);
  EXPECT_TRUE(std::all_of(h.cells.begin(), h.cells.end(), [](auto& c) { return c.words == 0; }));
  auto j = toJson(h);
  EXPECT_EQ(j["cells"].size(), 364u);
  EXPECT_EQ(j["today"], "2024-03-10");
  EXPECT_EQ(j["cells"][0], (Json{{"date", "2023-03-19"}, {"words", 0}, {"future", false}}));
}

}  // namespace
}  // namespace velnor
