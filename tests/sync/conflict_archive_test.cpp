// What a settled conflict keeps of the side not chosen: kept snapshots that the five-snapshot
// pruning passes by, the conflict archive of other records with its 90 days, and the names.
#include "core/sync/conflict_archive.h"

#include <gtest/gtest.h>

#include "core/store/snapshot_repository.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// Checks where the losing side of a conflict is kept: a scene's version becomes a named snapshot,
// while other records go to the archive. The archive here works on the device's own database and
// clock, so it lists what the sync code wrote through the store, and advancing the clock ages its
// entries. It is declared after the device because its initialiser uses it.
struct ConflictArchiveTest : ::testing::Test {
  Device d{nullptr};
  sync::ConflictArchive archive{d.store.database(), d.clock, d.store.random()};
  std::string chapter, story;

  // A scene to hold snapshots (they name their scene).
  std::string newScene() {
    // The story and chapter are made on the first call only; later calls add further scenes to
    // that chapter.
    if (story.empty()) {
      story = d.store.library().createStory("Harbour").id;
      chapter = d.store.library().createChapter(story, std::nullopt, "One").id;
    }
    return d.store.library().createScene(chapter, story, "Dock").id;
  }
};

TEST_F(ConflictArchiveTest, AKeptSnapshotOutlivesThePruningOfOrdinaryOnes) {
  auto& snapshots = d.store.snapshots();
  std::string scene = newScene();
  snapshots.saveKeptVersion(scene, std::string("<p>other</p>"), 1, "Other device's version");
  for (int i = 0; i < 7; ++i) {
    // Moves the clock on so that each version has a later time than the one before.
    d.tick();
    snapshots.saveSceneVersion(scene, "<p>" + std::to_string(i) + "</p>", 1);
  }
  auto versions = snapshots.getSceneVersions(scene);
  // Seven ordinary versions are pruned to five, and the kept one comes on top: 5 + 1 = 6. Newest
  // first, indexes 0 to 4 hold 6, 5, 4, 3 and 2, and the kept one, saved before them all, is last.
  ASSERT_EQ(versions.size(), 6u);
  EXPECT_EQ(versions.front().content, "<p>6</p>");
  EXPECT_EQ(versions.back().name, "Other device's version");
  EXPECT_EQ(versions.back().content, "<p>other</p>");
  EXPECT_EQ(versions[4].content, "<p>2</p>");  // the five newest ordinary ones
}

TEST_F(ConflictArchiveTest, EntriesAreKeptNinetyDays) {
  // The local version comes first and the cloud's second. The entry takes its title from the local
  // one, hence "Mara" and not "Mara Vell" below.
  archive.add("characters", "c1", Json{{"name", "Mara"}}, Json{{"name", "Mara Vell"}});
  d.clock.advance(std::chrono::hours(24 * 89));
  auto young = archive.add("world_notes", "w1", Json{{"title", "Tides"}}, Json{{"title", "T"}});
  auto listed = archive.list();
  // At 89 days the first entry is still listed, after the newer one.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, young.id);
  EXPECT_EQ(listed[1].kind, "character");
  EXPECT_EQ(listed[1].title, "Mara");
  d.clock.advance(std::chrono::hours(24 * 2));  // the first is 91 days old now
  listed = archive.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].kind, "world note");
  auto entry = archive.read(young.id);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->localVersion, (Json{{"title", "Tides"}}));
  EXPECT_EQ(entry->cloudVersion, (Json{{"title", "T"}}));
  EXPECT_FALSE(archive.read(listed[0].id + "x"));
}

TEST_F(ConflictArchiveTest, TheSideNotChosenGoesToTheHistoryForAScene) {
  struct Case {
    std::string table, winner;
    std::string snapshot;  // "name: content" of the kept snapshot, for a scene
    std::string title;     // of the archive entry, otherwise
  } cases[] = {
      {"scenes", "local", "Other device's version, 10 March 2024, 12:00: <p>cloud</p>", ""},
      {"scenes", "server", "This device's version, 10 March 2024, 12:00: <p>here</p>", ""},
      {"characters", "server", "", "Ann here"},
      {"stories", "local", "", "Ann here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " " + c.winner);
    // Snapshots belong to a scene, so that case needs a real one; for the archive a made-up id
    // will do.
    std::string id = c.table == "scenes" ? newScene() : "r-" + c.table + c.winner;
    Json local{{"content", "<p>here</p>"}, {"word_count", 1}, {"name", "Ann here"}};
    Json cloud{{"content", "<p>cloud</p>"}, {"word_count", 1}, {"name", "Ann cloud"}};
    // The side that did not win is kept: when "local" wins for a scene, the snapshot holds the
    // cloud's text under the other device's name.
    sync::keepVersionNotChosen(d.store, {id, c.table, c.winner, local, cloud});
    auto versions = d.store.snapshots().getSceneVersions(id);
    if (c.snapshot.empty()) {
      EXPECT_TRUE(versions.empty());
      auto listed = archive.list();
      ASSERT_FALSE(listed.empty());
      EXPECT_EQ(listed[0].recordId, id);
      EXPECT_EQ(listed[0].title, c.title);
      // The archive entry holds both sides, so the cloud's version can be read back whichever side
      // won.
      EXPECT_EQ(archive.read(listed[0].id)->cloudVersion, cloud);
    } else {
      ASSERT_EQ(versions.size(), 1u);
      EXPECT_EQ(versions[0].name.value_or("") + ": " + versions[0].content.value_or(""),
                c.snapshot);
    }
  }
}

// The name uses local time, which can change the day or the year: 14:05 UTC on 2 January less 15
// hours is 23:05 on 1 January, and 23:30 on 31 December plus 90 minutes is 01:00 in the new year.
// Seconds are dropped, not rounded, so 14:05:59 gives 14:05.
TEST(KeptVersionName, IsTheWritersLocalDayAndTime) {
  struct Case {
    const char* utc;
    int offsetMinutes;
    std::string name;
  } cases[] = {
      {"2027-01-02T14:05:59.000Z", 0, "Other device's version, 2 January 2027, 14:05"},
      {"2027-01-02T14:05:00.000Z", -15 * 60, "Other device's version, 1 January 2027, 23:05"},
      {"2026-12-31T23:30:00.000Z", 90, "Other device's version, 1 January 2027, 01:00"},
  };
  for (const Case& c : cases) {
    FakeClock clock(at(c.utc), c.offsetMinutes);
    EXPECT_EQ(sync::keptVersionName(true, clock), c.name) << c.utc;
  }
}

}  // namespace
}  // namespace velnor::testing
