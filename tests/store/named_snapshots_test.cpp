// Named snapshots: kept until the writer removes them, and the restore that keeps the text it
// replaces first.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/store/manuscript_repository.h"
#include "core/store/snapshot_repository.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

class NamedSnapshotTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    Story s = ctx.manuscript().createStory("S");
    Chapter c = ctx.manuscript().createChapter(s.id, std::nullopt, "C");
    scene = ctx.manuscript().createScene(c.id, s.id).id;
    other = ctx.manuscript().createScene(c.id, s.id).id;
  }
  std::string scene, other;
};

TEST_F(NamedSnapshotTest, ANamedSnapshotOutlivesThePruningUntilItIsRemoved) {
  auto& snaps = ctx.snapshots();
  SceneVersion draft = snaps.saveKeptVersion(scene, std::string("<p>good</p>"), 1, "Good draft");
  for (int i = 0; i < 8; ++i) {
    tick(1000);
    snaps.saveSceneVersion(scene, std::string("<p>auto</p>"), 1);
  }
  auto versions = snaps.getSceneVersions(scene);
  ASSERT_EQ(versions.size(), 6u);  // five ordinary and the named one
  EXPECT_EQ(versions.back().name, "Good draft");

  EXPECT_THROW(snaps.removeKeptVersion(versions.front().id), Error);  // an ordinary one
  EXPECT_THROW(snaps.removeKeptVersion("missing"), Error);
  snaps.removeKeptVersion(draft.id);
  versions = snaps.getSceneVersions(scene);
  EXPECT_EQ(versions.size(), 5u);
  for (const SceneVersion& v : versions) EXPECT_FALSE(v.name);
}

TEST_F(NamedSnapshotTest, RestoringKeepsTheCurrentTextAsANamedSnapshotFirst) {
  auto& snaps = ctx.snapshots();
  SceneVersion draft = snaps.saveKeptVersion(scene, std::string("<p>good</p>"), 1, "Good draft");
  tick(1000);
  auto restored = snaps.restoreVersion(scene, draft.id, "<p>what I have now</p>", 4);
  EXPECT_EQ(restored.version.content, "<p>good</p>");
  EXPECT_EQ(restored.before.content, "<p>what I have now</p>");
  EXPECT_EQ(restored.before.word_count, 4);
  EXPECT_EQ(restored.before.name, "Before restoring \u201cGood draft\u201d");
  auto versions = snaps.getSceneVersions(scene);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions.front().id, restored.before.id);  // newest first: the restore undoes itself

  // An ordinary snapshot's restore is kept alike; another scene's version is refused untouched.
  SceneVersion plain = snaps.saveSceneVersion(scene, std::string("<p>auto</p>"), 1);
  EXPECT_EQ(snaps.restoreVersion(scene, plain.id, "<p>x</p>", 1).before.name,
            "Before restoring a snapshot");
  EXPECT_THROW(snaps.restoreVersion(other, draft.id, "<p>y</p>", 1), Error);
  EXPECT_TRUE(snaps.getSceneVersions(other).empty());
}

}  // namespace
}  // namespace velnor
