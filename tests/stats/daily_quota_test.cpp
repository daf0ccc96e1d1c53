/*
 * Checks the words per day a writer needs to reach a target by a deadline. A table drives the
 * `dailyQuota` rule on plain values, then `StoryQuotaTest` runs `storyQuota` and `storyHistory`
 * against a store with a settable clock. The tests pass the story's present word count in by hand,
 * while today's words come from closed sessions. `session()` leaves the clock where it put it, so
 * a test must set the time again unless it wants that moment. The last tests cover refused target
 * fields and the date functions beneath.
 */
#include "core/stats/daily_quota.h"

#include <gtest/gtest.h>

#include "core/base/calendar_date.h"
#include "core/base/error.h"
#include "core/store/key_value_repository.h"
#include "core/store/manuscript_repository.h"
#include "core/store/session_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using testing::at;

// Bit n of a mask stands for weekday n as `weekdayOfDay` counts it, Monday 0 to Sunday 6. 127 sets
// all seven bits, 31 sets bits 0 to 4, and `kWeekdays | 64` adds Sunday.
constexpr int64_t kEveryDay = 127;
constexpr int64_t kWeekdays = 31;  // Monday to Friday

// Dereferences without a check, so `iso` must be a real date; the table keeps its malformed dates
// in `deadline`, which is passed on as text.
int64_t day(const char* iso) {
  return *dayOfIsoDate(iso);
}

TEST(DailyQuota, FollowsTheRuleInEveryCase) {
  struct Case {
    const char* what;
    const char* today;  // 2027-01-04 is a Monday
    const char* deadline;
    int64_t mask;
    std::optional<int64_t> target;
    int64_t wordsNow, wordsToday;
    QuotaState state;
    int64_t perDay, daysLeft, wordsLeft;
  };
  // `perDay` is (target - words at midnight) / writing days, rounded up, while `wordsLeft` is
  // taken from the words now. In the deadline-today row 400 - 100 = 300 at midnight, so 1000 - 300
  // = 700 falls on one day, and 1000 - 400 = 600 is left. Today and the deadline both count when
  // their bit is set: 10 to 15 January with Sunday added is six days, and 1000 / 6 gives 167.
  const std::vector<Case> cases = {
      {"ten days of every day", "2027-01-04", "2027-01-13", kEveryDay, 10000, 0, 0,
       QuotaState::Quota, 1000, 10, 10000},
      {"weekdays only over two weeks", "2027-01-04", "2027-01-17", kWeekdays, 10000, 4000, 0,
       QuotaState::Quota, 600, 10, 6000},
      {"rounded up", "2027-01-04", "2027-01-06", kEveryDay, 1000, 0, 0, QuotaState::Quota, 334, 3,
       1000},
      {"fixed at midnight: today's words do not shrink it", "2027-01-04", "2027-01-13", kEveryDay,
       10000, 600, 600, QuotaState::Quota, 1000, 10, 9400},
      {"words from before today lower it", "2027-01-04", "2027-01-13", kEveryDay, 10000, 5000, 0,
       QuotaState::Quota, 500, 10, 5000},
      {"deadline today takes what is left at midnight", "2027-01-04", "2027-01-04", kEveryDay, 1000,
       400, 100, QuotaState::Quota, 700, 1, 600},
      {"a Saturday with weekdays only has none", "2027-01-09", "2027-01-15", kWeekdays, 1000, 0, 0,
       QuotaState::RestDay, 0, 5, 1000},
      {"a Sunday written on", "2027-01-10", "2027-01-15", kWeekdays | 64, 1000, 0, 0,
       QuotaState::Quota, 167, 6, 1000},
      {"past deadline", "2027-01-04", "2027-01-03", kEveryDay, 1000, 500, 0,
       QuotaState::PastDeadline, 0, 0, 500},
      {"target met", "2027-01-04", "2027-01-13", kEveryDay, 1000, 1000, 200, QuotaState::Met, 0, 10,
       0},
      {"over target", "2027-01-04", "2027-01-13", kEveryDay, 1000, 1500, 0, QuotaState::Met, 0, 10,
       0},
      {"met after the deadline is still met", "2027-01-04", "2026-12-01", kEveryDay, 1000, 1200, 0,
       QuotaState::Met, 0, 0, 0},
      {"no deadline", "2027-01-04", "", kEveryDay, 1000, 0, 0, QuotaState::None, 0, 0, 0},
      {"no target", "2027-01-04", "2027-01-13", kEveryDay, std::nullopt, 0, 0, QuotaState::None, 0,
       0, 0},
      {"a deadline that is no date", "2027-01-04", "2027-02-30", kEveryDay, 1000, 0, 0,
       QuotaState::None, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DailyQuota q =
        dailyQuota({c.target, c.deadline, c.mask, c.wordsNow, c.wordsToday, day(c.today)});
    EXPECT_EQ(q.state, c.state);
    EXPECT_EQ(q.wordsPerDay, c.perDay);
    EXPECT_EQ(q.writingDaysLeft, c.daysLeft);
    EXPECT_EQ(q.wordsLeft, c.wordsLeft);
    EXPECT_EQ(q.wordsToday, c.wordsToday);
  }
}

class StoryQuotaTest : public testing::StoreTest {
 protected:
  // Reads the story back after the update, so the returned copy holds the target fields; the value
  // from `createStory` predates them.
  Story story(int64_t target, const char* deadline, int64_t mask) {
    Story s = ctx.manuscript().createStory("Novel");
    ctx.manuscript().updateStory(
        s.id, {{"target_words", target}, {"deadline", deadline}, {"writing_days", mask}});
    return *ctx.manuscript().getStory(s.id);
  }
  void session(const std::string& storyId, const char* iso, int64_t words) {
    clock.set(at(iso));
    ctx.sessions().endWritingSession(ctx.sessions().createWritingSession("scene", storyId), words);
  }
};

// Just after local midnight the day, its weekday and today's words are the local ones, whatever
// the UTC date says.
TEST_F(StoryQuotaTest, TheDayTurnsAtLocalMidnight) {
  struct Zone {
    const char* name;
    int offset;
    const char* lateSunday;   // 23:30 local, Sunday 3 January
    const char* earlyMonday;  // 00:30 local, Monday 4 January
  };
  const std::vector<Zone> zones = {
      {"Berlin", 60, "2027-01-03T22:30:00.000Z", "2027-01-03T23:30:00.000Z"},
      {"Los Angeles", -480, "2027-01-04T07:30:00.000Z", "2027-01-04T08:30:00.000Z"},
      {"Kathmandu", 345, "2027-01-03T17:45:00.000Z", "2027-01-03T18:45:00.000Z"},
  };
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.name);
    clock.setOffsetMinutes(z.offset);
    // Sunday is outside `kWeekdays`, so the late session must fall on a rest day; Monday to the
    // Friday deadline then gives five writing days.
    Story s = story(1000, "2027-01-08", kWeekdays);
    session(s.id, z.lateSunday, 300);
    clock.set(at(z.lateSunday));
    EXPECT_EQ(storyQuota(ctx.sessions(), ctx.keyValue(), clock, s, 300).state, QuotaState::RestDay);
    session(s.id, z.earlyMonday, 50);
    // The clock still stands at `earlyMonday`, where `session()` left it. In Berlin and Kathmandu
    // that instant is still Sunday in UTC, so a day taken from the UTC date would report a rest
    // day.
    DailyQuota q = storyQuota(ctx.sessions(), ctx.keyValue(), clock, s, 350);
    EXPECT_EQ(q.state, QuotaState::Quota);
    EXPECT_EQ(q.wordsToday, 50);
    EXPECT_EQ(q.writingDaysLeft, 5);
    EXPECT_EQ(q.wordsPerDay, 140);  // (1000 - 300) / 5
  }
}

// Words typed into a scene whose session is still open, or pulled from another device, raise the
// story's words without a closed session: the quota stays as the day began, and the next day
// starts from the words then.
TEST_F(StoryQuotaTest, TheQuotaHoldsAllDayWhateverArrivesAndMovesOnTheNextDay) {
  Story s = story(10000, "2027-01-13", kEveryDay);
  clock.set(at("2027-01-04T08:00:00.000Z"));
  EXPECT_EQ(storyQuota(ctx.sessions(), ctx.keyValue(), clock, s, 0).wordsPerDay, 1000);
  clock.set(at("2027-01-04T20:00:00.000Z"));
  // No session was closed, so going by sessions alone the 2,500 would count as written before
  // today and give 7,500 / 10 = 750. The quota stays at 1,000 because the morning call, made with
  // 0 words, came first.
  DailyQuota later = storyQuota(ctx.sessions(), ctx.keyValue(), clock, s, 2500);
  EXPECT_EQ(later.wordsPerDay, 1000);
  EXPECT_EQ(later.wordsLeft, 7500);
  clock.set(at("2027-01-05T08:00:00.000Z"));
  EXPECT_EQ(storyQuota(ctx.sessions(), ctx.keyValue(), clock, s, 2500).wordsPerDay,
            834);  // 7,500 / 9
}

TEST_F(StoryQuotaTest, HistoryIsAnchoredAtTheWordsNowAndWalkedBack) {
  Story s = story(5000, "2027-02-01", kEveryDay);
  session(s.id, "2027-01-01T10:00:00.000Z", 400);
  session(s.id, "2027-01-03T09:00:00.000Z", 100);
  session(s.id, "2027-01-03T15:00:00.000Z", 250);
  session("other", "2027-01-02T10:00:00.000Z", 999);
  clock.set(at("2027-01-04T12:00:00.000Z"));
  // 3,000 words now, though the sessions account for 750 of them: the rest came by import.
  auto days = storyHistory(ctx.sessions(), clock, s.id, 3000);
  ASSERT_EQ(days.size(), 4u);
  // Totals run back from 3,000: nothing on the 4th and 350 on the 3rd, so the 1st and 2nd end at
  // 3,000 - 350 = 2,650. A day without sessions still gets an entry, and the other story's 999
  // words do not show.
  const std::vector<std::tuple<std::string, int64_t, int64_t>> expected = {
      {"2027-01-01", 400, 2650},
      {"2027-01-02", 0, 2650},
      {"2027-01-03", 350, 3000},
      {"2027-01-04", 0, 3000}};
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(days[i].date, std::get<0>(expected[i]));
    EXPECT_EQ(days[i].words, std::get<1>(expected[i]));
    EXPECT_EQ(days[i].total, std::get<2>(expected[i]));
  }
  EXPECT_EQ(storyHistory(ctx.sessions(), clock, "none", 10).size(), 1u);
}

TEST_F(StoryQuotaTest, TargetFieldsOutOfShapeAreRefusedAndNothingIsWritten) {
  Story s = story(1000, "2027-03-01", kEveryDay);
  // A mask must name at least one day and fit in seven bits, so 0 and 128 are the nearest refused
  // values on either side.
  const std::vector<Json> bad = {
      {{"deadline", "1 March 2027"}}, {{"deadline", "2027-13-01"}}, {{"writing_days", 0}},
      {{"writing_days", 128}},        {{"target_words", -5}},
  };
  for (const Json& fields : bad) {
    SCOPED_TRACE(fields.dump());
    EXPECT_THROW(ctx.manuscript().updateStory(s.id, fields), Error);
  }
  EXPECT_EQ(*ctx.manuscript().getStory(s.id), s);
  Chapter c = ctx.manuscript().createChapter(s.id, std::nullopt, "One");
  EXPECT_THROW(ctx.manuscript().updateChapter(c.id, {{"target_words", -1}}), Error);
  ctx.manuscript().updateChapter(c.id, {{"target_words", 4000}});
  EXPECT_EQ(ctx.manuscript().getChapter(c.id)->target_words, 4000);
  // An empty deadline is accepted and clears the date, unlike other text that is no date.
  ctx.manuscript().updateStory(s.id, {{"deadline", ""}});
  EXPECT_EQ(ctx.manuscript().getStory(s.id)->deadline, "");
}

TEST(CalendarDate, ReadsAndWritesIsoDates) {
  EXPECT_EQ(dayOfIsoDate("1970-01-01"), 0);
  EXPECT_EQ(dayOfIsoDate("2024-02-29"), 19782);
  for (const char* bad : {"2023-02-29", "2027-1-01", "2027/01/01", "", "20270101xx"})
    EXPECT_EQ(dayOfIsoDate(bad), std::nullopt) << bad;
  EXPECT_EQ(isoDateOfDay(19782), "2024-02-29");
  // Days before 1970 are negative and must round down, both for the date and for the weekday
  // below.
  EXPECT_EQ(isoDateOfDay(-1), "1969-12-31");
  EXPECT_EQ(weekdayOfDay(*dayOfIsoDate("2027-01-04")), 0);  // a Monday
  EXPECT_EQ(weekdayOfDay(*dayOfIsoDate("2027-01-03")), 6);  // a Sunday
  EXPECT_EQ(weekdayOfDay(-1), 2);                           // a Wednesday
}

}  // namespace
}  // namespace velnor
