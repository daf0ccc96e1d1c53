#include "core/stats/writing_stats.h"

#include <gtest/gtest.h>

#include "core/store/session_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using testing::at;

class WritingStatsTest : public testing::StoreTest {
 protected:
  // A session of `words` started at `iso` (UTC), for the story "story" unless named.
  void session(const char* iso, int64_t words, const char* story = "story") {
    clock.set(at(iso));
    std::string id = ctx.sessions().createWritingSession("scene", story);
    ctx.sessions().endWritingSession(id, words);
  }
  void now(const char* iso, int offsetMinutes) {
    clock.set(at(iso));
    clock.setOffsetMinutes(offsetMinutes);
  }
};

TEST_F(WritingStatsTest, TodaysWordsCountSessionsSinceLocalMidnight) {
  // New York in winter: UTC-5. Local midnight of 10 March is 05:00 UTC.
  clock.setOffsetMinutes(-300);
  session("2024-03-10T04:59:59.999Z", 100);  // 23:59 on the 9th, local
  session("2024-03-10T05:00:00.000Z", 20);   // exactly midnight
  session("2024-03-10T15:00:00.000Z", 300);
  session("2024-03-10T16:00:00.000Z", 999, "other story");
  now("2024-03-10T20:00:00.000Z", -300);
  EXPECT_EQ(ctx.stats().getWordsWrittenToday("story"), 320);
  EXPECT_EQ(ctx.stats().getWordsWrittenToday("nothing"), 0);
}

TEST_F(WritingStatsTest, ALateEveningSessionBelongsToItsLocalDateEverywhere) {
  struct Zone {
    const char* name;
    int offset;
    const char* lateSessionUtc;  // 23:30 local on 9 March
    const char* nextMorningUtc;  // 09:00 local on 10 March
  };
  const std::vector<Zone> zones = {
      {"Tokyo", 540, "2024-03-09T14:30:00.000Z", "2024-03-10T00:00:00.000Z"},
      {"London", 0, "2024-03-09T23:30:00.000Z", "2024-03-10T09:00:00.000Z"},
      {"Honolulu", -600, "2024-03-10T09:30:00.000Z", "2024-03-10T19:00:00.000Z"},
      {"Kathmandu", 345, "2024-03-09T17:45:00.000Z", "2024-03-10T03:15:00.000Z"},
  };
  for (const auto& z : zones) {
    ctx.database().execute("DELETE FROM writing_sessions");
    clock.setOffsetMinutes(z.offset);
    session(z.lateSessionUtc, 50);
    now(z.nextMorningUtc, z.offset);
    EXPECT_EQ(ctx.stats().getWordsWrittenToday("story"), 0) << z.name;
    EXPECT_EQ(ctx.stats().getWritingStreak("story"), 0) << z.name;
    session(z.nextMorningUtc, 10);
    EXPECT_EQ(ctx.stats().getWordsWrittenToday("story"), 10) << z.name;
    EXPECT_EQ(ctx.stats().getWritingStreak("story"), 2) << z.name;
  }
}

TEST_F(WritingStatsTest, AStreakCountsConsecutiveDaysEndingToday) {
  clock.setOffsetMinutes(60);  // Paris in winter
  session("2024-03-08T09:00:00.000Z", 10);
  session("2024-03-09T22:59:00.000Z", 10);  // 23:59 local on the 9th
  session("2024-03-10T08:00:00.000Z", 5);
  session("2024-03-10T09:00:00.000Z", 5);   // two sessions, one day
  session("2024-03-06T09:00:00.000Z", 10);  // after a gap: not counted
  now("2024-03-10T12:00:00.000Z", 60);
  EXPECT_EQ(ctx.stats().getWritingStreak("story"), 3);

  // The next day, before writing anything, the streak is 0.
  now("2024-03-11T08:00:00.000Z", 60);
  EXPECT_EQ(ctx.stats().getWritingStreak("story"), 0);
}

TEST_F(WritingStatsTest, ADayWithOnlyEmptySessionsEndsTheStreak) {
  session("2024-03-08T09:00:00.000Z", 10);
  session("2024-03-09T09:00:00.000Z", 0);
  session("2024-03-10T09:00:00.000Z", 10);
  now("2024-03-10T12:00:00.000Z", 0);
  EXPECT_EQ(ctx.stats().getWritingStreak("story"), 1);
}

TEST_F(WritingStatsTest, TheLibrarysFiguresCountEveryStory) {
  // Each day went to another story: no story has a streak beyond today, the library has three.
  session("2024-03-08T09:00:00.000Z", 10, "first");
  session("2024-03-09T09:00:00.000Z", 20, "second");
  session("2024-03-10T09:00:00.000Z", 30, "first");
  session("2024-03-10T10:00:00.000Z", 40, "third");
  now("2024-03-10T12:00:00.000Z", 0);
  EXPECT_EQ(ctx.stats().getWritingStreak(std::nullopt), 3);
  EXPECT_EQ(ctx.stats().getWordsWrittenToday(std::nullopt), 70);
  EXPECT_EQ(ctx.stats().getWritingStreak("first"), 1);
  EXPECT_EQ(ctx.stats().getWordsWrittenToday("first"), 30);
}

TEST(LocalDays, MidnightFollowsTheOffsetInForceAtMidnight) {
  // A clock whose offset changes at 2024-03-10T10:00Z (as a daylight-saving switch would).
  struct SwitchingClock : Clock {
    TimePoint t;
    TimePoint now() const override { return t; }
    int utcOffsetMinutes(TimePoint p) const override {
      return p < at("2024-03-10T10:00:00.000Z") ? -300 : -240;
    }
  } c;
  c.t = at("2024-03-10T20:00:00.000Z");  // 16:00 local, offset -4h
  EXPECT_EQ(formatIso(localMidnight(c, c.t)), "2024-03-10T05:00:00.000Z");  // offset -5h then
  EXPECT_EQ(localDay(c, at("1970-01-01T04:59:00.000Z")), -1);
}

}  // namespace
}  // namespace velnor
