// Snapshots, writing sessions and the key-value tables.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/key_value_repository.h"
#include "core/store/manuscript_repository.h"
#include "core/store/session_repository.h"
#include "core/store/snapshot_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Gives each test two empty scenes in one chapter. Only their ids are kept, as snapshots are saved
// and listed by scene id.
class SnapshotTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    Story s = ctx.manuscript().createStory("S");
    Chapter c = ctx.manuscript().createChapter(s.id, std::nullopt, "C");
    scene = ctx.manuscript().createScene(c.id, s.id).id;
    other = ctx.manuscript().createScene(c.id, s.id).id;
  }
  std::string scene, other;
};

TEST_F(SnapshotTest, TheSixthSnapshotPrunesTheOldestAndSparesOtherScenes) {
  auto& snaps = ctx.snapshots();
  // Saved first, so this is the oldest snapshot of all; pruning that ignored the scene would
  // remove it.
  snaps.saveSceneVersion(other, std::string("<p>other</p>"), 1);
  for (int i = 1; i <= 6; ++i) {
    // One second per save gives distinct times, the sixth landing on 12:00:06.
    tick(1000);
    snaps.saveSceneVersion(scene, "<p>v" + std::to_string(i) + "</p>", i);
  }
  auto versions = snaps.getSceneVersions(scene);
  // Five snapshots are kept per scene, so the sixth save drops v1 and leaves v6 down to v2.
  ASSERT_EQ(versions.size(), 5u);
  EXPECT_EQ(versions.front().content, "<p>v6</p>");  // newest first
  EXPECT_EQ(versions.back().content, "<p>v2</p>");
  EXPECT_EQ(versions.front().word_count, 6);
  EXPECT_EQ(versions.front().saved_at, "2024-03-10T12:00:06.000Z");
  EXPECT_EQ(snaps.getSceneVersions(other).size(), 1u);
}

// The clock stands still, so all seven share one saved_at and time alone cannot order them. Saving
// order has to break the tie: 1 and 2 go, 7 to 3 stay.
TEST_F(SnapshotTest, SnapshotsSavedInTheSameMillisecondPruneInSavingOrder) {
  for (int i = 1; i <= 7; ++i) ctx.snapshots().saveSceneVersion(scene, std::to_string(i), i);
  auto versions = ctx.snapshots().getSceneVersions(scene);
  ASSERT_EQ(versions.size(), 5u);
  EXPECT_EQ(versions.front().content, "7");
  EXPECT_EQ(versions.back().content, "3");
}

TEST_F(SnapshotTest, ASceneWithoutSnapshotsHasAnEmptyHistory) {
  EXPECT_TRUE(ctx.snapshots().getSceneVersions(scene).empty());
  // Reading a scene without snapshots gives an empty list, but saving for an id with no scene
  // throws.
  EXPECT_THROW(ctx.snapshots().saveSceneVersion("missing", std::nullopt, std::nullopt), Error);
}

// Deleting a scene leaves its history readable under the same id.
TEST_F(SnapshotTest, SnapshotsOfADeletedSceneStay) {
  ctx.snapshots().saveSceneVersion(scene, std::string("kept"), 1);
  ctx.manuscript().deleteScene(scene);
  EXPECT_EQ(ctx.snapshots().getSceneVersions(scene).size(), 1u);
}

using SessionTest = testing::StoreTest;

TEST_F(SessionTest, ASessionOpensWithNoWordsAndClosesOnceWithNeverNegativeWords) {
  auto& sessions = ctx.sessions();
  // Neither id has a row behind it: a session can be stored without its scene or story existing.
  std::string id = sessions.createWritingSession("scene", "story");
  auto open = sessions.getWritingSessionsForStory("story");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].words_written, 0);
  EXPECT_EQ(open[0].started_at, "2024-03-10T12:00:00.000Z");
  EXPECT_EQ(open[0].ended_at, std::nullopt);

  tick(60'000);
  // A negative count is stored as 0.
  sessions.endWritingSession(id, -12);
  auto closed = sessions.getWritingSessionsForStory("story");
  EXPECT_EQ(closed[0].words_written, 0);
  EXPECT_EQ(closed[0].ended_at, "2024-03-10T12:01:00.000Z");

  tick();
  sessions.endWritingSession(id, 300);  // a closed session is not changed again
  EXPECT_EQ(sessions.getWritingSessionsForStory("story")[0].words_written, 0);

  std::string second = sessions.createWritingSession("scene", "story");
  sessions.endWritingSession(second, 250);
  // Sessions come newest first, so index 0 is the second one, started after the tick above.
  EXPECT_EQ(sessions.getWritingSessionsForStory("story")[0].words_written, 250);
}

// The lower bound is inclusive: "b" starts exactly on it and is returned, while "a", one second
// earlier, is not.
TEST_F(SessionTest, ALowerBoundEqualToAStartIncludesThatSession) {
  auto& sessions = ctx.sessions();
  sessions.createWritingSession("a", "story");
  tick(1000);
  // Formatted from the same clock that stamps started_at, so the boundary equals the start of "b"
  // exactly.
  std::string boundary = formatIso(clock.now());
  sessions.createWritingSession("b", "story");
  tick(1000);
  sessions.createWritingSession("c", "story");
  // Starts within the range but in another story, so it must be absent from both results.
  sessions.createWritingSession("x", "other story");
  auto since = sessions.getWritingSessionsForStory("story", boundary);
  ASSERT_EQ(since.size(), 2u);
  EXPECT_EQ(since[0].scene_id, "c");
  EXPECT_EQ(since[1].scene_id, "b");
  EXPECT_EQ(sessions.getWritingSessionsForStory("story").size(), 3u);
}

using KeyValueTest = testing::StoreTest;

TEST_F(KeyValueTest, AMissingKeyReadsAsNothingAndASecondWriteReplacesTheFirst) {
  auto& kv = ctx.keyValue();
  EXPECT_EQ(kv.getSetting("sync_device_id"), std::nullopt);
  kv.setSetting("sync_device_id", "first");
  kv.setSetting("sync_device_id", "second");
  EXPECT_EQ(kv.getSetting("sync_device_id"), "second");
  // One row after two writes shows that the second replaced the first instead of adding to it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 1);
  kv.deleteSetting("sync_device_id");
  EXPECT_EQ(kv.getSetting("sync_device_id"), std::nullopt);

  kv.setMeta("last_pulled_at", "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(kv.getMeta("last_pulled_at"), "2024-01-01T00:00:00.000Z");
  // Settings and meta values are separate key spaces, so a key written to one is not found in the
  // other.
  EXPECT_EQ(kv.getSetting("last_pulled_at"), std::nullopt);
}

}  // namespace
}  // namespace velnor
