// No chosen version lost, with the client, engine and adapter against the real service on both
// engines: a choice made on one of three devices reaches the third as a conflict, a choice made
// against a cloud version that changed meanwhile is asked again with the new text, a resolve from
// an older version is refused, and the side not chosen stays in the version history.
#include <gtest/gtest.h>

#include <atomic>

#include "core/base/error.h"
#include "core/store/snapshot_repository.h"
#include "core/sync/client_version.h"
#include "core/sync/sync_client.h"
#include "server/throwaway_postgres.h"
#include "tests/sync/real_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

// One cluster for every PostgreSQL case of the run, a schema of its own per case.
std::string databaseFor(const std::string& engine) {
  if (engine == "sqlite") return "";
  static server::testing::ThrowawayPostgres cluster;
  static std::atomic<int> counter{0};
  return cluster.freshSchema("kept" + std::to_string(++counter));
}

struct KeptChoice : ::testing::TestWithParam<std::string> {
  Service service{databaseFor(GetParam())};
  Device a{std::make_shared<HookedTransport>(), service.url()};
  Device b{std::make_shared<HookedTransport>(), service.url()};
  Device c{std::make_shared<HookedTransport>(), service.url()};
  std::string email = "writer@example.com";
  std::string scene;

  // Three devices on one account, each holding the scene with "<p>start</p>".
  void SetUp() override {
    a.account->registerAccount(email, "correct horse battery", "");
    ASSERT_EQ(a.account->login(email, "correct horse battery")["view"], "verify");
    a.account->verifyEmailCode(service.codeFor(email));
    a.controller->authChanged();
    auto story = a.store.library().createStory("Harbour");
    auto chapter = a.store.library().createChapter(story.id, std::nullopt, "One");
    scene = a.store.library().createScene(chapter.id, story.id, "Dock").id;
    a.store.library().updateScene(scene, Json{{"content", "<p>start</p>"}});
    ASSERT_EQ(a.cycle().status, "success");
    for (Device* d : {&b, &c}) {
      ASSERT_EQ(d->account->login(email, "correct horse battery")["view"], "signedIn");
      d->controller->authChanged();
      ASSERT_EQ(text(*d), "<p>start</p>");
    }
  }
  std::string text(Device& d) {
    return d.scalar("SELECT content FROM scenes WHERE id = ?1", {scene});
  }
  void write(Device& d, const std::string& content) {
    d.tick();
    d.store.library().updateScene(scene, Json{{"content", content}});
  }
  // The cloud text of the device's open conflict on the scene.
  std::string shownCloudText(Device& d) {
    for (const auto& k : d.store.sync().conflicts())
      if (k.value("id", "") == scene) return k["serverVersion"].value("content", "");
    return "<no conflict>";
  }
  std::vector<std::string> kept(Device& d) {
    std::vector<std::string> out;
    for (const SceneVersion& v : d.store.snapshots().getSceneVersions(scene))
      if (v.name) out.push_back(*v.name + ": " + v.content.value_or(""));
    return out;
  }
};

TEST_P(KeptChoice, AVersionKeptOnOneDeviceIsAConflictOnEveryOtherThatHeldOne) {
  write(a, "<p>from a</p>");
  ASSERT_EQ(a.cycle().status, "success");
  write(b, "<p>from b</p>");
  write(c, "<p>from c</p>");
  ASSERT_EQ(b.cycle().status, "conflict");
  ASSERT_EQ(c.cycle().status, "conflict");

  b.clock.setOffsetMinutes(125);  // the writer's local time: two hours and five minutes east
  ASSERT_TRUE(b.controller->resolveConflict(scene, "local"));
  EXPECT_EQ(text(b), "<p>from b</p>");
  EXPECT_EQ(kept(b), std::vector<std::string>{
                         "Other device's version, 10 March 2024, 14:05: <p>from a</p>"});

  // C's next push meets B's choice as someone else's newer version: C is asked, with B's text.
  auto again = c.cycle();
  ASSERT_EQ(again.status, "conflict");
  EXPECT_EQ(shownCloudText(c), "<p>from b</p>");
  EXPECT_EQ(text(c), "<p>from c</p>");
  ASSERT_TRUE(c.controller->resolveConflict(scene, "server"));
  EXPECT_EQ(text(c), "<p>from b</p>");
  EXPECT_EQ(kept(c),
            std::vector<std::string>{"This device's version, 10 March 2024, 12:00: <p>from c</p>"});

  for (Device* d : {&a, &b, &c}) {
    ASSERT_EQ(d->cycle().status, "success");
    EXPECT_EQ(text(*d), "<p>from b</p>");
  }
}

TEST_P(KeptChoice, AChoiceMadeAgainstACloudVersionThatChangedIsAskedAgainWithTheNewText) {
  for (std::string winner : {"local", "server"}) {
    SCOPED_TRACE(winner);
    write(a, "<p>first from a</p>");
    ASSERT_EQ(a.cycle().status, "success");
    write(b, "<p>from b</p>");
    ASSERT_EQ(b.cycle().status, "conflict");
    EXPECT_EQ(shownCloudText(b), "<p>first from a</p>");
    // A writes again while B's dialog is open.
    write(a, "<p>second from a</p>");
    ASSERT_EQ(a.cycle().status, "success");

    const size_t keptBefore = kept(b).size();
    EXPECT_FALSE(b.controller->resolveConflict(scene, winner));
    EXPECT_EQ(shownCloudText(b), "<p>second from a</p>");
    EXPECT_EQ(text(b), "<p>from b</p>");
    EXPECT_EQ(kept(b).size(), keptBefore);
    ASSERT_EQ(c.cycle().status, "success");
    EXPECT_EQ(text(c), "<p>second from a</p>");

    // Asked again, the writer decides; the side not chosen is the text shown the second time.
    ASSERT_TRUE(b.controller->resolveConflict(scene, winner));
    std::string chosen = winner == "local" ? "<p>from b</p>" : "<p>second from a</p>";
    std::string other = winner == "local" ? "<p>second from a</p>" : "<p>from b</p>";
    EXPECT_EQ(text(b), chosen);
    ASSERT_EQ(kept(b).size(), keptBefore + 1);
    EXPECT_NE(kept(b)[0].find(": " + other), std::string::npos) << kept(b)[0];
    ASSERT_EQ(a.cycle().status, "success");
    EXPECT_EQ(text(a), chosen);
    ASSERT_EQ(b.cycle().status, "success");
  }
}

TEST_P(KeptChoice, AResolveFromAnOlderVersionIsRefusedAndChangesNothing) {
  write(a, "<p>from a</p>");
  ASSERT_EQ(a.cycle().status, "success");
  // As the version before this one sent it: no device, no cloud version.
  Json row{{"id", scene}, {"content", "<p>older</p>"}, {"updated_at", "2024-03-10T13:00:00.000Z"}};
  sync::SyncClient older(net::makeCurlTransport(), service.url(),
                         [&] { return b.store.sync().accessToken(); });
  try {
    older.request(
        "POST", "/sync/resolve",
        Json{{"resolutions",
              Json::array({Json{
                  {"id", scene}, {"table", "scenes"}, {"winner", "local"}, {"data", row}}})}});
    FAIL() << "the resolve was taken";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), sync::kUpdateToResolveText);
  }
  ASSERT_EQ(b.cycle().status, "success");
  EXPECT_EQ(text(b), "<p>from a</p>");
}

INSTANTIATE_TEST_SUITE_P(Engines, KeptChoice, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace velnor::testing
